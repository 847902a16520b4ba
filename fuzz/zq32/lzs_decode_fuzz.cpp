// LArc's -lzs- decoder on arbitrary packed data (layout: decode_check.h).
#include "decode_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_decoder(fuzz::without_progress<lzs_decode>, data, size);
}
