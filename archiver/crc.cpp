#include "crc.h"

#include <array>

namespace {

// For long buffers the CRC takes sixteen bytes a step: slice[k][i] is the
// effect of byte value i followed by k zero bytes (slice[0] is crc_table).
// The result is the same as byte by byte.
constexpr std::array<std::array<uint16_t, 256>, 16> make_slices() {
  std::array<std::array<uint16_t, 256>, 16> t{};
  t[0] = crc_table;
  for (unsigned k = 1; k < 16; k++)
    for (unsigned i = 0; i < 256; i++)
      t[k][i] = uint16_t((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  return t;
}

constexpr auto slice = make_slices();

}  // namespace

uint16_t crc16_update(uint16_t crc, uint16_t count, const unsigned char* buffer) {
  unsigned i = 0;
  for (; i + 16 <= count; i += 16) {
    const unsigned char* b = buffer + i;
    crc = uint16_t(slice[15][(b[0] ^ crc) & 0xFF] ^ slice[14][(b[1] ^ (crc >> 8)) & 0xFF] ^
                   slice[13][b[2]] ^ slice[12][b[3]] ^ slice[11][b[4]] ^ slice[10][b[5]] ^
                   slice[9][b[6]] ^ slice[8][b[7]] ^ slice[7][b[8]] ^ slice[6][b[9]] ^
                   slice[5][b[10]] ^ slice[4][b[11]] ^ slice[3][b[12]] ^ slice[2][b[13]] ^
                   slice[1][b[14]] ^ slice[0][b[15]]);
  }
  for (; i + 8 <= count; i += 8) {
    const unsigned char* b = buffer + i;
    crc = uint16_t(slice[7][(b[0] ^ crc) & 0xFF] ^ slice[6][(b[1] ^ (crc >> 8)) & 0xFF] ^
                   slice[5][b[2]] ^ slice[4][b[3]] ^ slice[3][b[4]] ^ slice[2][b[5]] ^
                   slice[1][b[6]] ^ slice[0][b[7]]);
  }
  for (; i < count; i++) crc = crc16_byte(crc, buffer[i]);
  return crc;
}
