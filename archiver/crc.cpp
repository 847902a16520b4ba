#include "crc.h"

namespace {

constexpr uint16_t table_entry(unsigned i) {
  unsigned c = i;
  for (int k = 0; k < 8; k++) c = (c >> 1) ^ ((c & 1) ? 0xA001u : 0u);
  return uint16_t(c);
}

}  // namespace

// Constant-initialized, so the table is right even for code that runs before
// main() (static constructors of other modules).
#define CRC_E4(i) table_entry(i), table_entry(i + 1), table_entry(i + 2), table_entry(i + 3)
#define CRC_E16(i) CRC_E4(i), CRC_E4(i + 4), CRC_E4(i + 8), CRC_E4(i + 12)
#define CRC_E64(i) CRC_E16(i), CRC_E16(i + 16), CRC_E16(i + 32), CRC_E16(i + 48)
uint16_t crc_table[256] = {CRC_E64(0), CRC_E64(64), CRC_E64(128), CRC_E64(192)};
#undef CRC_E64
#undef CRC_E16
#undef CRC_E4

void make_crc_table() {
  for (unsigned i = 0; i < 256; i++) crc_table[i] = table_entry(i);
}

uint16_t crc16_update(uint16_t crc, uint16_t count, const unsigned char* buffer) {
  for (unsigned i = 0; i < count; i++) crc = crc16_byte(crc, buffer[i]);
  return crc;
}
