// -lh5-: a file packed and unpacked again comes back unchanged.
#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_roundtrip(lzh5_encode, lzh5_decode, data, size);
}
