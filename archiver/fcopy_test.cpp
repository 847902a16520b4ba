/*
 * Checks fcopy_bytes on temporary files: the bytes copied, where both streams end up, the message
 * printed for a short source, the CRC it reports, and its return value when the destination cannot
 * be written.
 */
#include "fcopy.h"

#include <gtest/gtest.h>

#include <string>

#include "crc.h"

namespace {

struct Case {
  const char* what;
  size_t available;
  uint32_t count;
  size_t copied;
  std::string out;
};

TEST(Fcopy, CountsCrcAndShortSources) {
  const Case cases[] = {
      {"nothing", 100, 0, 0, ""},
      {"one full block", 20000, 16384, 16384, ""},
      {"several blocks", 40000, 40000, 40000, ""},
      {"source ends early", 30000, 40000, 30000, "\nDisk full?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FILE* src = std::tmpfile();
    FILE* dst = std::tmpfile();
    std::string data(c.available, '\0');
    for (size_t i = 0; i < data.size(); i++) data[i] = char(i * 7 + i / 300);
    std::fwrite(data.data(), 1, data.size(), src);
    std::rewind(src);
    // The CRC is seeded with 0xFFFF, but the expected value below starts from 0, so the test
    // requires fcopy_bytes to set the CRC rather than continue from the caller's value.
    uint16_t crc = 0xFFFF;
    testing::internal::CaptureStdout();
    // A short source is not a system error. The case that copies 30000 of 40000 bytes still
    // returns 1 and only prints the message.
    EXPECT_EQ(fcopy_bytes(dst, src, c.count, &crc), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(std::ftell(dst), long(c.copied));
    EXPECT_EQ(std::ftell(src), long(c.copied));
    uint16_t want = 0;
    // The reference CRC is chained over 1000-byte pieces, so it must equal the CRC of the whole
    // run however the copy splits its reads.
    for (size_t i = 0; i < c.copied; i += 1000) {
      size_t n = std::min<size_t>(1000, c.copied - i);
      want = crc16_update(want, uint16_t(n), reinterpret_cast<const unsigned char*>(&data[i]));
    }
    EXPECT_EQ(crc, want);
    std::fclose(src);
    std::fclose(dst);
  }
}

TEST(Fcopy, CrcOfAbcAndWriteFailure) {
  FILE* src = std::tmpfile();
  std::fputs("abc", src);
  std::rewind(src);
  FILE* dst = std::tmpfile();
  uint16_t crc = 0;
  EXPECT_EQ(fcopy_bytes(dst, src, 3, &crc), 1);
  EXPECT_EQ(crc, 0x9738);  // CRC-16/ARC of "abc"
  std::fclose(dst);

  std::rewind(src);
  FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // Without a buffer, the write to /dev/full fails inside fcopy_bytes instead of later at fclose.
  std::setvbuf(full, nullptr, _IONBF, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(fcopy_bytes(full, src, 3, nullptr), 0);
  testing::internal::GetCapturedStdout();
  std::fclose(full);
  std::fclose(src);
}

}  // namespace
