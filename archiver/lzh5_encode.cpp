#include "codec.h"
#include "crc.h"

EncodeResult lzh5_encode(FILE* src, FILE* arc, FILE* progress) { return {}; }
