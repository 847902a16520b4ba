#include "rewrite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crc.h"
#include "header.h"
#include "zq32.h"

namespace {

// An archive image of two stored members and the end marker.
std::vector<unsigned char> two_members(std::vector<long>& positions) {
  make_crc_table();
  archive_job job;
  FILE* fp = std::tmpfile();
  for (const char* name : {"first.txt", "second.txt"}) {
    positions.push_back(std::ftell(fp));
    member_header h;
    std::memcpy(h.method, "-lh0-", 5);
    h.name = name;
    h.orig_size = h.packed_size = 100;
    h.attr = 0x20;
    EXPECT_EQ(write_member_header(job, fp, h, 1), 1);
    std::string data(100, name[0]);
    std::fwrite(data.data(), 1, data.size(), fp);
  }
  std::fputc(0, fp);
  std::vector<unsigned char> image(size_t(std::ftell(fp)));
  std::rewind(fp);
  EXPECT_EQ(std::fread(image.data(), 1, image.size(), fp), image.size());
  std::fclose(fp);
  return image;
}

TEST(NextHeader, TellsTheEndFromDamage) {
  std::vector<long> pos;
  const std::vector<unsigned char> good = two_members(pos);
  auto cut = [&](size_t n) { return std::vector<unsigned char>(good.begin(), good.begin() + long(n)); };
  std::vector<unsigned char> bad_sum = good;
  bad_sum[size_t(pos[1]) + 1] ^= 1;
  struct Case {
    const char* what;
    std::vector<unsigned char> image;
    std::vector<HeaderRead> reads;  // second member's header onwards
    const char* why;
  };
  const Case cases[] = {
      {"end marker", good, {HeaderRead::member, HeaderRead::end}, ""},
      {"no end marker", cut(good.size() - 1), {HeaderRead::member, HeaderRead::end}, ""},
      {"damaged header", bad_sum, {HeaderRead::damaged}, "damaged header"},
      {"header cut short", cut(size_t(pos[1]) + 8), {HeaderRead::damaged}, "cut short"},
      {"data cut short", cut(size_t(pos[1]) + 50), {HeaderRead::damaged}, "past the end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FILE* fp = std::tmpfile();
    std::fwrite(c.image.data(), 1, c.image.size(), fp);
    std::fseek(fp, pos[1], SEEK_SET);
    archive_job job;
    job.error = 7;  // an earlier error is kept
    for (HeaderRead want : c.reads) {
      member_header* h = nullptr;
      std::string why;
      testing::internal::CaptureStdout();
      HeaderRead got = next_header(job, fp, stream_size(fp), h, why);
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(int(got), int(want));
      EXPECT_EQ(h != nullptr, got == HeaderRead::member);
      if (got == HeaderRead::damaged) {
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
      }
      if (h) std::fseek(fp, long(h->hdr_pos + long(h->span())), SEEK_SET);
    }
    EXPECT_EQ(job.error, 7);
    std::fclose(fp);
  }
}

TEST(CopySpan, ExactOrFailure) {
  FILE* src = std::tmpfile();
  std::string data(5000, 'q');
  std::fwrite(data.data(), 1, data.size(), src);
  for (uint64_t count : {uint64_t(0), uint64_t(5000), uint64_t(5001)}) {
    SCOPED_TRACE(count);
    std::rewind(src);
    FILE* dst = std::tmpfile();
    std::string why;
    testing::internal::CaptureStdout();
    bool ok = copy_span(dst, src, count, why);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, count <= 5000);
    EXPECT_EQ(std::ftell(dst), long(std::min<uint64_t>(count, 5000)));
    if (!ok) {
      EXPECT_EQ(why, "unexpected end of the archive");
    }
    std::fclose(dst);
  }
  std::fclose(src);
}

}  // namespace
