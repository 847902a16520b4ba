// -lh7- decoder (window of 2^16 bytes) on arbitrary packed data.
#include "lh67_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_decoder(fuzz::lzh_window_decode<16>, data, size);
}
