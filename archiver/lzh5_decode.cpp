#include "codec.h"
#include "crc.h"

DecodeResult lzh5_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size,
                         FILE* progress) {
  DecodeResult r;
  r.damaged = true;
  return r;
}

DecodeResult lzh5_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size) {
  return lzh5_decode(in, out, packed_size, orig_size, nullptr);
}
