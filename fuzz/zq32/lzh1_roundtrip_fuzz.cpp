// -lh1-: a file packed and unpacked again comes back unchanged.
#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_roundtrip(lzh1_encode, lzh1_decode, data, size);
}
