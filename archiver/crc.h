// CRC-16/ARC, the checksum of LZH members and level-1 headers: polynomial
// x^16 + x^15 + x^2 + 1 processed bit-reversed (0xA001), initial value 0, no
// final inversion.
#pragma once

#include <array>
#include <cstdint>

// 256 entries; entry i is i shifted right eight times with 0xA001 folded in
// whenever a one bit falls out.
constexpr std::array<uint16_t, 256> make_crc_table() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; i++) {
    unsigned c = i;
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ ((c & 1) ? 0xA001u : 0u);
    t[i] = uint16_t(c);
  }
  return t;
}

// The table in use, made by the compiler: right from program start, for code
// that runs before main() too, and never changed.
inline constexpr std::array<uint16_t, 256> crc_table = make_crc_table();

// Folds `count` bytes of `buffer` into `crc`, in order, and returns the new
// CRC.  A CRC of the format starts at 0.
uint16_t crc16_update(uint16_t crc, uint16_t count, const unsigned char* buffer);

// One step of the same CRC, for code that folds byte by byte.
inline uint16_t crc16_byte(uint16_t crc, unsigned char b) {
  return uint16_t(crc_table[(crc ^ b) & 0xFF] ^ (crc >> 8));
}
