// CRC-16/ARC, the checksum of LZH members and level-1 headers: polynomial
// x^16 + x^15 + x^2 + 1 processed bit-reversed (0xA001), initial value 0, no
// final inversion.
#pragma once

#include <cstdint>

// 256 entries; entry i is i shifted right eight times with 0xA001 folded in
// whenever a one bit falls out.  The table is valid from program start (it is
// constant-initialized); make_crc_table() fills it again and may be called
// any number of times.
extern uint16_t crc_table[256];

void make_crc_table();

// Folds `count` bytes of `buffer` into `crc`, in order, and returns the new
// CRC.  A CRC of the format starts at 0.
uint16_t crc16_update(uint16_t crc, uint16_t count, const unsigned char* buffer);

// One step of the same CRC, for code that folds byte by byte.
inline uint16_t crc16_byte(uint16_t crc, unsigned char b) {
  return uint16_t(crc_table[(crc ^ b) & 0xFF] ^ (crc >> 8));
}
