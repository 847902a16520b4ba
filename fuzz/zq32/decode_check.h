// Shared driver of the decoder fuzz targets.
//
// Input layout: 4 bytes original size (little endian, taken modulo 64 KiB so
// a run stays fast), then the packed stream.  The packed size is the
// stream's length; a few bytes of "next member" follow it in the stream the
// decoder reads and must never be consumed.
//
// What must hold for any input: the decoder writes at most the original
// size, and less only when it reports the member damaged; the CRC it returns
// is the CRC of what it wrote; malformed tables are reported as damage; it
// never reads past the packed size.  A damaged stream that simply ends short
// is the codec's normal answer to bad input, not a fault.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codec.h"
#include "crc.h"

// Present when a sanitizer runtime is linked in.
extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

namespace fuzz {

// An output stream that only counts and checksums what is written.
struct Sink {
  uint64_t bytes = 0;
  uint16_t crc = 0;
};

inline ssize_t sink_write(void* cookie, const char* buf, size_t n) {
  Sink* s = static_cast<Sink*>(cookie);
  s->bytes += n;
  for (size_t i = 0; i < n; i++) s->crc = crc16_byte(s->crc, uint8_t(buf[i]));
  return ssize_t(n);
}

// Reports a broken invariant and aborts, so both libFuzzer and the replay
// test see it.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  // libFuzzer runs with the target's stderr closed; the sanitizers' report
  // channel stays open.
  if (__sanitizer_report_error_summary) __sanitizer_report_error_summary(what);
  std::abort();
}

using Decoder = DecodeResult (*)(FILE*, FILE*, uint32_t, uint32_t);

// A decoder that also takes a progress stream, run without one.
template <auto Decode>
DecodeResult without_progress(FILE* in, FILE* out, uint32_t packed, uint32_t orig) {
  return Decode(in, out, packed, orig, nullptr);
}

inline int run_decoder(Decoder decode, const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t orig = (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                   uint32_t(data[3]) << 24) % (1u << 16);
  std::vector<unsigned char> file(data + 4, data + size);
  uint32_t packed = uint32_t(file.size());
  file.insert(file.end(), 16, 0xEE);
  FILE* in = fmemopen(file.data(), file.size(), "rb");
  Sink sink;
  cookie_io_functions_t io{};
  io.write = sink_write;
  FILE* out = fopencookie(&sink, "wb", io);
  DecodeResult r = decode(in, out, packed, orig);
  long at = std::ftell(in);
  std::fclose(out);
  std::fclose(in);
  if (sink.bytes > orig) broken("wrote more than the original size");
  if (sink.bytes < orig && !r.damaged) broken("short output not reported as damage");
  if (r.crc != sink.crc) broken("returned CRC is not the CRC of the output");
  if (r.bad_table && !r.damaged) broken("bad table not reported as damage");
  if (r.write_error) broken("write error on a sink that never fails");
  if (at > long(packed)) broken("read past the packed size");
  return 0;
}

}  // namespace fuzz
