// LArc's -lz5- decoder on arbitrary packed data (layout: decode_check.h).
#include "decode_check.h"

namespace {
DecodeResult decode(FILE* in, FILE* out, uint32_t packed, uint32_t orig) {
  return lz5_decode(in, out, packed, orig, nullptr);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_decoder(decode, data, size);
}
