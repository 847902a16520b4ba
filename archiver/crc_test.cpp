/*
 * Checks the CRC-16 table and crc16_update: chosen table entries, the compile-time table against
 * one made at run time, and known checksums. It also checks that splitting the input over calls,
 * or folding it byte by byte, gives the same result.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "crc.h"

namespace {

TEST(Crc16, TableEntries) {
  EXPECT_EQ(crc_table[0], 0x0000);
  EXPECT_EQ(crc_table[1], 0xC0C1);
  // Entry 128 has only bit 7 set: seven shifts bring it to 1, and the eighth folds in 0xA001,
  // leaving 0xA001.
  EXPECT_EQ(crc_table[128], 0xA001);
  EXPECT_EQ(crc_table[255], 0x4040);
}

// The table in use is made by the compiler; made again at run time it is
// the same, entry by entry.
TEST(Crc16, MakeTableGivesTheTableInUse) {
  // volatile keeps make_crc_table from being evaluated at compile time, so the run-time path is
  // the one compared.
  volatile bool at_run_time = true;  // not folded into a constant
  std::array<uint16_t, 256> made{};
  if (at_run_time) made = make_crc_table();
  EXPECT_EQ(made, crc_table);
  EXPECT_EQ(made[255], 0x4040);
  static_assert(crc_table[255] == 0x4040 && crc_table[128] == 0xA001);
}

TEST(Crc16, KnownValues) {
  struct Case {
    std::string data;
    uint16_t crc;
  } cases[] = {
      {"", 0x0000},
      {"123456789", 0xBB3D},  // the check value of CRC-16/ARC
      {"A", 0x30C0},
      {std::string(1, '\0'), 0x0000},
      {"\xFF", 0x4040},
  };
  // With an initial value of 0 and crc_table[0] equal to 0, a single zero byte leaves 0; a single
  // 0xFF gives crc_table[255], which is 0x4040.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    uint16_t got = crc16_update(0, uint16_t(c.data.size()),
                                reinterpret_cast<const unsigned char*>(c.data.data()));
    EXPECT_EQ(got, c.crc);
  }
}

TEST(Crc16, SplitCallsEqualOneCall) {
  std::string data;
  for (int i = 0; i < 40000; i++) data.push_back(char(i * 7 + (i >> 5)));
  auto p = reinterpret_cast<const unsigned char*>(data.data());
  uint16_t whole = 0;
  for (size_t off = 0; off < data.size(); off += 16384)
    whole = crc16_update(whole, uint16_t(std::min<size_t>(16384, data.size() - off)), p + off);
  // Cuts at 1 and 9 move the 16- and 8-byte steps off the chunk starts, while 16383 and 16384 sit
  // at a chunk edge.
  for (size_t cut : {size_t(0), size_t(1), size_t(9), size_t(16383), size_t(16384), size_t(39999)}) {
    SCOPED_TRACE(cut);
    uint16_t c = crc16_update(0, uint16_t(cut), p);
    size_t rest = data.size() - cut;
    while (rest > 0) {
      size_t k = std::min<size_t>(rest, 16384);
      c = crc16_update(c, uint16_t(k), p + data.size() - rest);
      rest -= k;
    }
    EXPECT_EQ(c, whole);
    uint16_t bytewise = 0;
    for (unsigned char b : data) bytewise = crc16_byte(bytewise, b);
    EXPECT_EQ(bytewise, whole);
  }
}

}  // namespace
