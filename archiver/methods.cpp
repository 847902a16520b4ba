// The methods members are stored with.
#include "methods.h"

#include <cerrno>
#include <vector>

#include "crc.h"
#include "header.h"

namespace {

// A stored member: at most its packed bytes, its original size when sound.
// Copies show no progress.
DecodeResult copy_stored(FILE* in, FILE* out, uint64_t packed, uint64_t orig) {
  // Copies min(orig, packed) bytes in 16 KB pieces and computes the CRC over the bytes actually
  // written.
  DecodeResult r;
  uint64_t left = orig <= packed ? orig : packed;
  std::vector<unsigned char> buf(16384);
  while (left > 0) {
    size_t want = left < buf.size() ? size_t(left) : buf.size();
    size_t got = std::fread(buf.data(), 1, want, in);
    if (got > 0) {
      if (std::fwrite(buf.data(), 1, got, out) != got) {
        r.write_error = true;
        break;
      }
      r.crc = crc16_update(r.crc, uint16_t(got), buf.data());
      left -= got;
    }
    // A short read ends the copy, and the remaining `left` then marks the member damaged.
    if (got < want) break;
  }
  // Damaged also when the header claims more original bytes than packed ones: with orig 100 and
  // packed 80, 80 bytes are copied and the member is damaged. A write error is reported only as a
  // write error.
  r.damaged = !r.write_error && (left > 0 || orig > packed);
  return r;
}

}  // namespace

// Returns the first table entry whose id matches, so "-lh4-" is decoded as lh5 and "-lz4-" as
// stored.
Method method_of(const member_header& h) {
  static const struct {
    const char* id;
    Method method;
  } table[] = {
      {"-lh0-", Method::stored}, {"-lz4-", Method::stored}, {"-lh1-", Method::lh1},
      {"-lh4-", Method::lh5},    {"-lh5-", Method::lh5},    {"-lh6-", Method::lh6},
      {"-lh7-", Method::lh7},    {"-lzs-", Method::lzs},    {"-lz5-", Method::lz5},
      {"-lhd-", Method::directory},
  };
  for (const auto& e : table)
    if (method_is(h, e.id)) return e.method;
  return Method::unknown;
}

bool can_decode(const member_header& h) {
  Method m = method_of(h);
  return m != Method::unknown && m != Method::directory;
}

DecodeResult decode_member_data(FILE* in, FILE* out, const member_header& h, FILE* progress) {
  uint64_t packed = h.packed_size, orig = h.orig_size;
  switch (method_of(h)) {
    case Method::stored:
    case Method::directory:
    case Method::unknown:
      // Directory and unknown members also fall back to a plain copy; can_decode is false for
      // both.
      return copy_stored(in, out, packed, orig);
    case Method::lh1:
      // The lh1 decoder takes 32-bit sizes, so larger sizes are reported as damage without reading
      // anything.
      if (orig > UINT32_MAX || packed > UINT32_MAX) {
        DecodeResult r;
        r.damaged = true;
        return r;
      }
      return lzh1_decode(in, out, uint32_t(packed), uint32_t(orig), progress);
    case Method::lh5:
      // The last argument is the window's bit count: 13, 15 and 16 for lh5, lh6 and lh7, so -lh4-
      // also uses the 13-bit window.
      return lzh_decode(in, out, packed, orig, 13, progress);
    case Method::lh6:
      return lzh_decode(in, out, packed, orig, 15, progress);
    case Method::lh7:
      return lzh_decode(in, out, packed, orig, 16, progress);
    case Method::lzs:
      return lzs_decode(in, out, packed, orig, progress);
    case Method::lz5:
      return lz5_decode(in, out, packed, orig, progress);
  }
  return DecodeResult{};
}
