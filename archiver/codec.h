// The compression methods of the LZH format as zq32 uses them.
//
// Decoders read the packed data from the input stream's current position and
// write at most `orig_size` bytes to `out` (exactly that many for a sound
// member), returning the CRC-16 of the bytes written.  `packed_size` bounds
// how far a decoder may read: a stream that runs past it (a damaged member)
// reads zero bits, is reported through `damaged`, and stops within the next
// chunk of output instead of being padded to the size its header claims.  It
// never makes the decoder hang or write outside its tables.  The decoders
// never read input past `packed_size`, so the bytes of the next member are
// never consumed; afterwards the input stream stands somewhere inside or
// right after the packed data and the caller seeks to the next member itself.
//
// Malformed code tables (an incomplete or over-full code, a count past its
// alphabet, a zero run past the alphabet's end, a code length above 16) set
// `damaged` and `bad_table`; the member ends there, so its output is short
// and fails the CRC check.
//
// Progress: with a `progress` stream (stdout in zq32) the codecs print the
// progress lines of zq32 there ("\r", "%2ld%%\r", "%10ld\r" while unpacking;
// "%2ld%%\r" resp. "%10lu%10lu %3ld%%\r" while packing), each flushed.
// Without one they print nothing.
#pragma once

#include <cstdint>
#include <cstdio>

struct DecodeResult {
  uint16_t crc = 0;       // CRC-16 of the bytes written
  bool damaged = false;   // the stream was malformed or ran short
  bool write_error = false;
  bool bad_table = false; // a block's code tables were malformed (implies damaged)
};

DecodeResult lzh5_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size);
// LArc's -lzs- and -lz5- (larc_decode.cpp).
DecodeResult lzs_decode(FILE* in, FILE* out, uint64_t packed_size, uint64_t orig_size,
                        FILE* progress);
DecodeResult lz5_decode(FILE* in, FILE* out, uint64_t packed_size, uint64_t orig_size,
                        FILE* progress);

// -lh5-, -lh6- and -lh7- with the window of 2^window_bits bytes (13, 15, 16;
// -lh4-'s smaller window decodes as 13); sizes of any width.
DecodeResult lzh_decode(FILE* in, FILE* out, uint64_t packed_size, uint64_t orig_size,
                        unsigned window_bits, FILE* progress);
DecodeResult lzh1_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size);

// The same, printing progress lines to `progress` (may be nullptr).
DecodeResult lzh5_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size,
                         FILE* progress);
DecodeResult lzh1_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size,
                         FILE* progress);

// Encoders read `src` from its current position to its end and write the
// packed data at `arc`'s current position.  The result goes into the member
// header: original size, packed size and data CRC.
struct EncodeResult {
  uint32_t orig_size = 0;    // bytes read from the source
  uint32_t packed_size = 0;  // bytes written to the archive
  uint16_t crc = 0;          // CRC-16 of the bytes read
  // Packing stopped early because it could not win (the packed data reached
  // the size read so far); the sizes then describe the part read, and the
  // caller stores the file unpacked instead.
  bool stopped = false;
  // The archive stream got its error flag; the caller reports "Can't write"
  // as a fatal error.
  bool write_error = false;
};

// -lh5-: 8192-byte window, matches of 3 to 256 bytes, static Huffman codes
// per block.  Progress: "%2ld%%\r" after every read of the source except the
// one that reaches its end.  A code-length adjustment prints "17" on stderr.
EncodeResult lzh5_encode(FILE* src, FILE* arc, FILE* progress = nullptr);

// -lh1-: 4096-byte ring with blanks in front, matches of 3 to 60 bytes,
// adaptive Huffman code.  Progress: "%10lu%10lu %3ld%%\r" whenever the bytes
// read reach an exact multiple of 1024; packing stops at such a point when
// the output has grown past the input.
EncodeResult lzh1_encode(FILE* src, FILE* arc, FILE* progress = nullptr);
