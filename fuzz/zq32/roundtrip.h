// Shared driver of the pack-then-unpack fuzz targets: whatever the file
// holds, a member zq32 packed (and did not give up on) unpacks to the same
// bytes with the same CRC, without damage.  When packing stops because it
// cannot win, the sizes it reports describe the part it read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec.h"
#include "crc.h"
#include "decode_check.h"

namespace fuzz {

using Encoder = EncodeResult (*)(FILE*, FILE*, FILE*);

inline uint16_t crc_of(const unsigned char* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; i++) crc = crc16_byte(crc, p[i]);
  return crc;
}

inline int run_roundtrip(Encoder encode, Decoder decode, const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;  // larger files teach nothing new, only slower
  std::vector<unsigned char> src_bytes(data, data + size);
  src_bytes.push_back(0);  // fmemopen needs room; the stream is `size` long
  FILE* src = fmemopen(src_bytes.data(), size ? size : 1, "rb");
  if (size == 0) std::fgetc(src);  // an empty file: start at its end
  char* packed_buf = nullptr;
  size_t packed_len = 0;
  FILE* arc = open_memstream(&packed_buf, &packed_len);
  EncodeResult e = encode(src, arc, nullptr);
  std::fclose(arc);
  std::fclose(src);
  if (e.write_error) broken("write error on a memory stream");
  if (e.packed_size != packed_len) broken("packed size differs from the bytes written");
  if (e.orig_size > size) broken("read more than the file holds");
  if (e.crc != crc_of(data, e.orig_size)) broken("CRC differs from the CRC of the bytes read");
  if (!e.stopped) {
    if (e.orig_size != size) broken("packing ended before the end of the file");
    std::vector<unsigned char> packed(packed_buf, packed_buf + packed_len);
    packed.insert(packed.end(), 16, 0xEE);  // the next member
    FILE* in = fmemopen(packed.data(), packed.size(), "rb");
    char* out_buf = nullptr;
    size_t out_len = 0;
    FILE* out = open_memstream(&out_buf, &out_len);
    DecodeResult d = decode(in, out, e.packed_size, e.orig_size);
    long at = std::ftell(in);
    std::fclose(out);
    std::fclose(in);
    if (d.damaged || d.bad_table) broken("a packed member unpacks as damaged");
    if (out_len != size || (size && std::memcmp(out_buf, data, size) != 0))
      broken("unpacked bytes differ from the file");
    if (d.crc != e.crc) broken("unpacked CRC differs");
    if (at > long(e.packed_size)) broken("unpacking read past the packed size");
    std::free(out_buf);
  }
  std::free(packed_buf);
  return 0;
}

}  // namespace fuzz
