/*
 * Tests of the rewrite helpers against real files. Archive images built in memory, then cut short
 * or damaged in chosen ways, check that next_header tells the end of an archive from damage.
 * copy_span is run with counts below, equal to and above its source. The temporary-file and
 * publishing functions run in a directory of each test's own made by the TempFiles fixture, whose
 * TearDown clears the exit routine's record before removing the directory. Output the functions
 * print is captured so it stays out of the test log, and two tests compare it word for word.
 */
#include "rewrite.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "crc.h"
#include "header.h"
#include "zq32.h"

namespace {

// An archive image of two stored members and the end marker.
std::vector<unsigned char> two_members(std::vector<long>& positions) {
  // Each header's offset is pushed to `positions` before it is written, so positions[1] is where
  // the second member starts. Each member is 100 bytes of its name's first letter, with packed and
  // original size equal.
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
  // The single 0 byte after the second member is the end marker the cases below rely on.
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
  // cut(n) keeps the first n bytes of the good image, giving images that stop at a chosen offset.
  auto cut = [&](size_t n) { return std::vector<unsigned char>(good.begin(), good.begin() + long(n)); };
  std::vector<unsigned char> bad_sum = good;
  // One bit flipped just inside the second header makes it fail its checks while its length stays
  // the same.
  bad_sum[size_t(pos[1]) + 1] ^= 1;
  struct Case {
    const char* what;
    std::vector<unsigned char> image;
    std::vector<HeaderRead> reads;  // second member's header onwards
    const char* why;
  };
  // Dropping only the last byte removes the end marker but still reads as `end`, since the file
  // ends where a header would start. Cutting at pos[1]+8 ends inside the header. Cutting at
  // pos[1]+50 leaves too little room for the member's 100 data bytes.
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
    // Reading starts at the second header, so each `reads` list covers only that header and what
    // follows it.
    std::fseek(fp, pos[1], SEEK_SET);
    archive_job job;
    // Checked at the end: neither an end nor damage may overwrite an error the job already had.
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
      // Skips past this member's header and data to where the next header must begin.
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
  // 0 and 5000 fit the 5000-byte source exactly. 5001 is one past its end and must fail.
  for (uint64_t count : {uint64_t(0), uint64_t(5000), uint64_t(5001)}) {
    SCOPED_TRACE(count);
    std::rewind(src);
    FILE* dst = std::tmpfile();
    std::string why;
    testing::internal::CaptureStdout();
    bool ok = copy_span(dst, src, count, why);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, count <= 5000);
    // The destination position counts the bytes written, so a source that is too short still has
    // all 5000 of its bytes copied before the failure.
    EXPECT_EQ(std::ftell(dst), long(std::min<uint64_t>(count, 5000)));
    if (!ok) {
      EXPECT_EQ(why, "unexpected end of the archive");
    }
    std::fclose(dst);
  }
  std::fclose(src);
}

namespace fs = std::filesystem;

// A directory of its own for each test.
class TempFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name in the directory name keep concurrent runs and tests apart.
    // remove_all clears what an interrupted earlier run left.
    dir = fs::temp_directory_path() / ("zqrw_" + std::to_string(getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // Clears the exit routine's record so no later abort_cleanup acts on this test's files.
    set_abort_file("");
    fs::remove_all(dir);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const std::string& p, const std::string& data) {
    std::ofstream(p, std::ios::binary) << data;
  }
  fs::path dir;
};

// Twenty names must all differ and sit beside the archive. Each is 3 + 6 + 4 = 13 characters:
// prefix, random part and extension. The user's own "$zq.lzh" must stay untouched.
TEST_F(TempFiles, TemporaryNamesAreNewAndBesideTheArchive) {
  put(path("arc.lzh"), "old");
  put(path("$zq.lzh"), "a user's file");
  std::set<std::string> names;
  for (int i = 0; i < 20; i++) {
    std::string name;
    FILE* fp = create_temp_beside(path("arc.lzh"), "$zq", ".lzh", name);
    ASSERT_NE(fp, nullptr);
    std::fclose(fp);
    EXPECT_EQ(fs::path(name).parent_path(), dir);
    EXPECT_EQ(fs::path(name).filename().string().size(), 3u + 6u + 4u) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 20u);
  EXPECT_EQ(contents(path("$zq.lzh")), "a user's file");
  std::string name;
  errno = 0;
  EXPECT_EQ(create_temp_beside(path("no-such-dir/arc.lzh"), "zq", ".tmp", name), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

// The run names the temporary archive it made, or says why there is none
// and that the archive stays as it was.
TEST_F(TempFiles, RewriteTempSaysWhatItMadeOrWhyNot) {
  put(path("arc.lzh"), "old");
  std::string name;
  testing::internal::CaptureStdout();
  FILE* fp = open_rewrite_temp(path("arc.lzh"), "$zq", ".lzh", name);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  EXPECT_EQ(out, "Creating temp file " + name + "\n");
  EXPECT_EQ(fs::path(name).parent_path(), dir);
  EXPECT_TRUE(remove_created_temp(name));

  std::string missing = path("no-such-dir/arc.lzh");
  testing::internal::CaptureStdout();
  EXPECT_EQ(open_rewrite_temp(missing, "zq", ".tmp", name), nullptr);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Couldn't create a temporary file beside " + missing + ": " +
                     error_text(ENOENT) + "\n" + missing + " is unchanged.\n");
  EXPECT_EQ(contents(path("arc.lzh")), "old");
}

TEST_F(TempFiles, OnlyTheRunsOwnFileIsRenamedOrRemoved) {
  put(path("arc.lzh"), "old archive");
  std::string temp;
  FILE* fp = create_temp_beside(path("arc.lzh"), "zq", ".tmp", temp);
  ASSERT_NE(fp, nullptr);
  std::fputs("new archive", fp);
  std::fclose(fp);
  EXPECT_TRUE(is_created_temp(temp));
  // Another file put under the temporary name meanwhile (the run's own
  // file moved aside, so its inode is not given to the new one).
  fs::rename(temp, temp + ".moved");
  put(temp, "someone else's");
  std::string why;
  // The temporary's recorded identity no longer matches the file under its name. The rename is
  // refused, the archive keeps "old archive", and the other file is neither removed nor changed.
  EXPECT_FALSE(replace_archive(temp, path("arc.lzh"), why));
  EXPECT_NE(why.find("no longer the file this run wrote"), std::string::npos) << why;
  EXPECT_EQ(contents(path("arc.lzh")), "old archive");
  EXPECT_FALSE(remove_created_temp(temp));
  EXPECT_EQ(contents(temp), "someone else's");

  // The exit routine too leaves a file that is not the one recorded.
  std::string second;
  fp = create_temp_beside(path("arc.lzh"), "zq", ".tmp", second);
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  fs::rename(second, second + ".moved");
  put(second, "another run's");
  testing::internal::CaptureStdout();
  // abort_cleanup removes the recorded name only while it leads to the recorded device and inode,
  // so the file put there later survives.
  abort_cleanup();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(contents(second), "another run's");

  // Its own file it renames.
  std::string third;
  fp = create_temp_beside(path("arc.lzh"), "zq", ".tmp", third);
  ASSERT_NE(fp, nullptr);
  std::fputs("new archive", fp);
  std::fclose(fp);
  // A temporary still the run's own replaces the archive, and its name is gone afterwards.
  EXPECT_TRUE(replace_archive(third, path("arc.lzh"), why)) << why;
  EXPECT_EQ(contents(path("arc.lzh")), "new archive");
  EXPECT_FALSE(fs::exists(third));
}

TEST_F(TempFiles, NewArchiveAppearsWholeAndNeverOverAnother) {
  // First the name is free, then another file takes it between creation and publishing. fp must
  // come back null either way.
  for (bool taken : {false, true}) {
    SCOPED_TRACE(taken);
    std::string arc = path(taken ? "taken.lzh" : "new.lzh");
    std::string temp;
    FILE* fp = create_new_archive(arc, temp);
    ASSERT_NE(fp, nullptr);
    std::fputs("complete", fp);
    std::fflush(fp);
    // The new archive must have no name until publish_new_archive gives it one.
    EXPECT_FALSE(fs::exists(arc)) << "no name before it is complete";
    if (taken) put(arc, "made by another run");
    std::string why;
    EXPECT_EQ(publish_new_archive(fp, temp, arc, why), !taken) << why;
    EXPECT_EQ(fp, nullptr);
    EXPECT_EQ(contents(arc), taken ? "made by another run" : "complete");
  }
  std::vector<std::string> left;
  // Only the two archive names may remain, so neither path leaves a temporary behind.
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"new.lzh", "taken.lzh"}));
}

}  // namespace
