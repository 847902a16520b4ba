// Inputs of the -lh6-/-lh7- decoder targets: decode_check.h's layout, the
// window given by the target.
#pragma once

#include "decode_check.h"

namespace fuzz {

template <unsigned Bits>
DecodeResult lzh_window_decode(FILE* in, FILE* out, uint32_t packed, uint32_t orig) {
  return lzh_decode(in, out, packed, orig, Bits, nullptr);
}

}  // namespace fuzz
