// Temporary stand-ins for the CRC and the -lh5- decoder until their modules
// are on main; weak, so the real definitions win.
#include <cstdio>
#include <vector>

#include "codec_local.h"
#include "crc_local.h"

// Filled by make_crc_table, which must run before crc16_update reads it.
__attribute__((weak)) uint16_t crc_table[256];

// Each entry is its index shifted right eight times, XORed with 0xA001 after each shift whose
// dropped bit was 1.
__attribute__((weak)) void make_crc_table() {
  for (unsigned i = 0; i < 256; i++) {
    unsigned c = i;
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ ((c & 1) ? 0xA001u : 0u);
    crc_table[i] = uint16_t(c);
  }
}

__attribute__((weak)) uint16_t crc16_update(uint16_t crc, uint16_t count,
                                            const unsigned char* buffer) {
  // count is 16 bits, so one call covers at most 65535 bytes; the low byte of the CRC XOR the
  // input byte picks the table entry.
  for (unsigned i = 0; i < count; i++)
    crc = uint16_t(crc_table[(crc ^ buffer[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}

// in is never read. orig_size zero bytes go to out in chunks of at most 4096, each folded into
// r.crc, and damaged is always set. A short write sets write_error and stops.
__attribute__((weak)) DecodeResult lzh5_decode(FILE* in, FILE* out, uint32_t packed_size,
                                               uint32_t orig_size) {
  DecodeResult r;
  r.damaged = true;
  std::vector<unsigned char> zero(4096, 0);
  while (orig_size > 0) {
    uint32_t n = orig_size < zero.size() ? orig_size : uint32_t(zero.size());
    if (std::fwrite(zero.data(), 1, n, out) != n) { r.write_error = true; break; }
    r.crc = crc16_update(r.crc, uint16_t(n), zero.data());
    orig_size -= n;
  }
  return r;
}

__attribute__((weak)) DecodeResult lzh1_decode(FILE* in, FILE* out, uint32_t packed_size,
                                               uint32_t orig_size) {
  return lzh5_decode(in, out, packed_size, orig_size);
}

// The five-argument overloads ignore their last FILE* and give the four-argument result.
__attribute__((weak)) DecodeResult lzh5_decode(FILE* in, FILE* out, uint32_t packed_size,
                                               uint32_t orig_size, FILE*) {
  return lzh5_decode(in, out, packed_size, orig_size);
}

__attribute__((weak)) DecodeResult lzh1_decode(FILE* in, FILE* out, uint32_t packed_size,
                                               uint32_t orig_size, FILE*) {
  return lzh5_decode(in, out, packed_size, orig_size);
}
