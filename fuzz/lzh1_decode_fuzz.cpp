/*
 * Feeds arbitrary bytes to lzh1_decode through fuzz::run from fuzz_common.h.
 */
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run(lzh1_decode, data, size);
}
