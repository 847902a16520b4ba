// The compression methods of the LZH format as zq32 uses them.
//
// Decoders read the packed data from the input stream's current position and
// write exactly `orig_size` bytes to `out` (never more), returning the CRC-16
// of the bytes written.  `packed_size` bounds how far a decoder may read: a
// stream that runs past it (a damaged member) is decoded with zero bits and
// reported through `damaged`, it never makes the decoder hang or write
// outside its tables.
#pragma once

#include <cstdint>
#include <cstdio>

struct DecodeResult {
  uint16_t crc = 0;       // CRC-16 of the bytes written
  bool damaged = false;   // the stream was malformed or ran short
  bool write_error = false;
};

DecodeResult lzh5_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size);
DecodeResult lzh1_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size);
