/*
 * Checks the conversion between time_t and DOS date and time words, and getting and setting file
 * times through drive paths. Each test runs under a fixed TZ, so the expected local words do not
 * depend on the machine; SetUp saves the earlier TZ, and TearDown restores it or unsets it when
 * none was set. tzset follows each change so that localtime_r and mktime see it.
 */
#include <stdlib.h>

#include <ctime>
#include <string>

#include "host_test_util.h"

namespace host::testing {
namespace {

// Runs the test in a fixed time zone with summer time.
class DateTimeTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    const char* tz = getenv("TZ");
    had_tz_ = tz != nullptr;
    old_tz_ = tz ? tz : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_)
      setenv("TZ", old_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    HostTest::TearDown();
  }
  bool had_tz_ = false;
  std::string old_tz_;
};

// Mirror the packing used by to_dos_datetime, so the expected words can be written as calendar
// values.
constexpr uint16_t dos_date(int y, int m, int d) { return uint16_t(((y - 1980) << 9) | (m << 5) | d); }
constexpr uint16_t dos_time(int h, int m, int s) { return uint16_t((h << 11) | (m << 5) | (s / 2)); }

TEST_F(DateTimeTest, WordsAreLocalTime) {
  struct Case {
    time_t t;
    uint16_t date, time;
    bool in_range = true;
  } cases[] = {
      {315529200, dos_date(1980, 1, 1), dos_time(0, 0, 0)},        // 1979-12-31 23:00 UTC
      {1709210758, dos_date(2024, 2, 29), dos_time(13, 45, 58)},   // winter: UTC+1
      {1709210759, dos_date(2024, 2, 29), dos_time(13, 45, 58)},   // odd second rounds down
      {1720000000, dos_date(2024, 7, 3), dos_time(11, 46, 40)},    // summer: UTC+2
      {0, dos_date(1980, 1, 1), dos_time(0, 0, 0), false},         // before 1980: clamped
      {4354815599LL, dos_date(2107, 12, 31), dos_time(23, 59, 58)}, // the last second
      {4354819199LL, dos_date(2107, 12, 31), dos_time(23, 59, 58), false},  // beyond: clamped
  };
  for (const auto& c : cases) {
    DosDateTime dt = to_dos_datetime(c.t);
    EXPECT_EQ(dt.date, c.date) << c.t;
    EXPECT_EQ(dt.time, c.time) << c.t;
    if (c.in_range) {
      // Two-second resolution drops the lowest bit: 1709210759 comes back as 1709210758.
      EXPECT_EQ(from_dos_datetime(dt), c.t & ~time_t(1)) << c.t;
    }
  }
}

TEST_F(DateTimeTest, FileTimes) {
  disc_.write("f");
  map_drive('D', disc_.path());
  // Both fields are even in seconds, so they survive the round trip exactly.
  DosDateTime want{dos_date(2001, 9, 8), dos_time(17, 46, 40)};
  ASSERT_EQ(set_file_datetime("D:\\F", want), 0);
  DosDateTime got;
  // Reading through the lower-case path shows that drive and names are matched without regard to
  // case.
  ASSERT_TRUE(get_file_datetime("d:\\f", got));
  EXPECT_EQ(got.date, want.date);
  EXPECT_EQ(got.time, want.time);
  EXPECT_FALSE(get_file_datetime("D:\\MISSING", got));
  // A missing file makes get_file_datetime return false and set_file_datetime return ENOENT.
  EXPECT_EQ(set_file_datetime("D:\\MISSING", want), ENOENT);
}

}  // namespace
}  // namespace host::testing
