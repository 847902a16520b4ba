/*
 * Checks the member-line and totals printers against their exact output text. Each member case is
 * printed once in the short and once in the verbose layout, so counts and totals add up twice.
 */
#include "list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "header.h"
#include "zq32.h"

namespace {

TEST(MemberLine, ColumnsRatioAndTotals) {
  struct Case {
    uint32_t orig, packed, stamp;
    uint8_t attr;
    const char* method;
    uint16_t crc;
    std::string short_line, verbose_line;
  };
  // Year field 21, month 2, day 3; 4:05 and 3 two-second units, printed as 06.
  const uint32_t y2001 = (uint32_t((21 << 9) | (2 << 5) | 3) << 16) | ((4 << 11) | (5 << 5) | 3);
  const uint32_t y1995 = (uint32_t((15 << 9) | (12 << 5) | 31) << 16) | ((23 << 11) | (59 << 5) | 29);
  const Case cases[] = {
      {0, 0, y2001, 0x20, "-lh0-", 0, "         0 101-02-03",
       "         0         0   0% 101-02-03  4:05:06 A..... -lh0- 0000"},
      {1000, 333, y1995, 0x21, "-lh5-", 0xBEEF, "      1000 95-12-31",
       "      1000       333  34% 95-12-31 23:59:58 A....R -lh5- BEEF"},
      {10, 13, y1995, 0x3F, "-LH4-", 0x00A1, "        10 95-12-31",
       "        10        13 130% 95-12-31 23:59:58 ADVSHR -LH4- 00A1"},
  };
  for (const auto& c : cases) {
    member_header h;
    h.orig_size = c.orig;
    h.packed_size = c.packed;
    h.stamp = c.stamp;
    h.attr = c.attr;
    h.crc = c.crc;
    std::memcpy(h.method, c.method, 5);
    archive_job job;
    job.cur_hdr = &h;
    testing::internal::CaptureStdout();
    print_member_line(job, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.short_line);
    member_header h2 = h;
    job.cur_hdr = &h2;
    testing::internal::CaptureStdout();
    print_member_line(job, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.verbose_line);
    EXPECT_EQ(job.count, 2u);
    // For the zero-size case the total stays 0, as the verbose print adds the size before
    // rewriting it to 1.
    EXPECT_EQ(job.total_orig, 2 * c.orig);
  }
}

TEST(Totals, ShortAndVerbose) {
  zq_options opts;
  archive_job job(opts);
  job.count = 3;
  job.total_orig = 8901;
  job.total_packed = 4327;
  testing::internal::CaptureStdout();
  print_totals(job);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  --------          -----------------------------------------\n"
            "      8901           3 files.\n");
  // The test expects the job to see this change to opts.
  opts.verbose = 1;
  testing::internal::CaptureStdout();
  print_totals(job);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  --------  --------  ---                                      ----------------\n"
            "      8901      4327  49%                                      3 files.\n");
  job.total_orig = 0;
  job.total_packed = 0;
  job.count = 0;
  testing::internal::CaptureStdout();
  print_totals(job);
  // All zero prints 0% with no division.
  EXPECT_NE(testing::internal::GetCapturedStdout().find("         0         0   0%"),
            std::string::npos);
}

}  // namespace
