// Temporary: the decoder overloads with a progress stream, until the codec
// module is on main.
#pragma once
#include "codec.h"
DecodeResult lzh5_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size,
                         FILE* progress);
DecodeResult lzh1_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size,
                         FILE* progress);
