/*
 * Tests collect_files, reset_archive_bits and stored_path against real files. The fixture gives
 * each test its own temporary directory, named after the process id and the test. It makes that
 * directory the working directory, so relative specifications resolve inside it. Afterwards it
 * restores the old directory and removes the tree. Expected tables are written as "name:flags"
 * with the flags in decimal: 2 is a file, 4 a directory and 12 an empty directory.
 */
#include "collect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host.h"
#include "zq32.h"

namespace {

namespace fs = std::filesystem;

class CollectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing DOS_DRIVES and resetting the map gives every test the same drive mapping, whatever
    // the environment holds.
    setenv("DOS_DRIVES", "", 1);
    host::reset_drive_map();
    root = fs::temp_directory_path() /
           ("zqcollect_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root);
    old_cwd = fs::current_path();
    fs::current_path(root);
  }
  void TearDown() override {
    // The old directory comes back first, because the tree about to be removed is the current one.
    fs::current_path(old_cwd);
    fs::remove_all(root);
  }
  void file(const std::string& name, const std::string& data = "x") {
    fs::path p = root / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << data;
  }
  // Collects and returns "name:flags" of every entry in table order; the
  // printed text goes to `printed`.
  std::vector<std::string> collect(archive_job& job) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(collect_files(job));
    printed = testing::internal::GetCapturedStdout();
    std::vector<std::string> out;
    for (const auto& e : job.files) out.push_back(e.name + ":" + std::to_string(e.flags));
    return out;
  }
  fs::path root, old_cwd;
  std::string printed;
};

TEST_F(CollectTest, SortedByWholeNameWithSubdirsElseByFileName) {
  for (auto n : {"b/A.c", "a/z.c", "B.c", "c.h", "a/sub/m.c"}) file(n);
  struct Case {
    bool subdirs;
    std::vector<std::string> want;
  };
  // With subdirs, "*.c" reaches every level and c.h never matches; without subdirs, only B.c at
  // the top is found.
  const Case cases[] = {
      {true, {"a/sub/m.c:2", "a/z.c:2", "B.c:2", "b/A.c:2"}},  // "." sorts before "/"
      {false, {"B.c:2"}},
  };
  for (const auto& c : cases) {
    zq_options opts;
    opts.subdirs = c.subdirs;
    archive_job job(opts);
    job.specs = {"*.c"};
    EXPECT_EQ(collect(job), c.want) << c.subdirs;
    EXPECT_NE(printed.find("Max files = 13107\n"), std::string::npos);
  }
  // Without subdirs the table sorts by file-name part (A.c, B.c, z.c), so the collection order is
  // lost.
  archive_job job;
  job.specs = {"b/*.c", "a/z.c", "B.c"};
  EXPECT_EQ(collect(job), (std::vector<std::string>{"b/A.c:2", "B.c:2", "a/z.c:2"}));
  EXPECT_NE(printed.find("Sorting 3 files.\n"), std::string::npos);
}

TEST_F(CollectTest, DirectoriesEmptyDirectoriesAndDuplicates) {
  // "w/d-x" sorts between "w/d" and "w/d/sub", so the empty-directory search must skip a sibling;
  // w/e stands beside the file w/e.txt.
  for (auto n : {"w/full/f.txt", "w/d-x", "w/d/sub/g.txt", "w/e.txt"}) file(n);
  fs::create_directories(root / "w" / "e");
  fs::create_directories(root / "w" / "tmp");
  zq_options opts;
  opts.subdirs = true;
  opts.skip_empty_dirs = false;
  archive_job job(opts);
  job.specs = {"w", "w/e.txt"};
  EXPECT_EQ(collect(job), (std::vector<std::string>{
                              "w/d:4", "w/d-x:2", "w/d/sub:4", "w/d/sub/g.txt:2", "w/e:12",
                              "w/e.txt:2", "w/full:4", "w/full/f.txt:2", "w/tmp:12"}));
  EXPECT_NE(printed.find("Storing empty dir w/e\n"), std::string::npos);
  EXPECT_NE(printed.find("Storing empty dir w/tmp\n"), std::string::npos);
  EXPECT_EQ(printed.find("Storing empty dir w/d"), std::string::npos);

  zq_options plain_opts;
  plain_opts.subdirs = true;
  archive_job plain(plain_opts);
  plain.specs = {"w"};
  // Default options make no directory entries, so each flag must be 2.
  for (const auto& e : collect(plain)) EXPECT_EQ(e.back(), '2') << "no directories without /e: " << e;
}

TEST_F(CollectTest, ModifiedOnlyAndResettingArchiveBits) {
  for (auto n : {"m/old.txt", "m/new.txt", "m/skip.txt"}) file(n);
  // Zero attributes clear the archive bit, so the modified-only walk passes over old.txt.
  ASSERT_EQ(host::set_attributes("m/old.txt", 0), 0);
  zq_options opts;
  opts.modified_only = true;
  archive_job job(opts);
  job.specs = {"m/*.txt"};
  EXPECT_EQ(collect(job), (std::vector<std::string>{"m/new.txt:2", "m/skip.txt:2"}));
  // Named exactly, old.txt is taken despite its clear bit.
  job.specs = {"m/old.txt"};
  EXPECT_EQ(collect(job), (std::vector<std::string>{"m/old.txt:2"})) << "named exactly";

  job.specs = {"m/*.txt"};
  collect(job);
  // After sorting, m/new.txt is entry 0.
  job.files[0].flags |= FT_STORED;  // new.txt stored, skip.txt not
  job.count = 1;
  opts.verbose = 1;
  testing::internal::CaptureStdout();
  reset_archive_bits(job);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reseting archive bits.\n\tm/new.txt\n");
  EXPECT_EQ(host::get_attributes("m/new.txt") & host::ATTR_ARCHIVE, 0);
  EXPECT_NE(host::get_attributes("m/skip.txt") & host::ATTR_ARCHIVE, 0);
  // Writing the file again is expected to set its archive bit once more.
  file("m/new.txt", "changed since");
  EXPECT_NE(host::get_attributes("m/new.txt") & host::ATTR_ARCHIVE, 0);
}

TEST_F(CollectTest, TableLimit) {
  fs::create_directories(root / "many");
  // This makes MAX_FILES + 1 files, one more than the table takes.
  for (size_t i = 0; i <= MAX_FILES; i++) std::ofstream(root / "many" / ("f" + std::to_string(i)));
  file("extra.txt");
  archive_job job;
  // extra.txt follows the overflowing pattern, so it must be absent once the walk stops.
  job.specs = {"many/*", "extra.txt"};
  collect(job);
  EXPECT_EQ(job.files.size(), MAX_FILES);
  EXPECT_NE(printed.find("\x07\n TOO MANY FILES\n\x07"), std::string::npos);
  for (const auto& e : job.files) EXPECT_NE(e.name, "extra.txt") << "later specifications stop";
}

TEST(StoredPath, NoDriveNoRootNoParents) {
  // Drive letters, backslashes, leading slashes and leading "." or ".." components go; an inner
  // "./" stays.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/src/x.c", "usr/src/x.c"}, {"C:/a/b.c", "a/b.c"}, {"c:\\a\\b.c", "a/b.c"},
      {"./a/b", "a/b"},                {"../../a", "a"},      {"a/./b", "a/./b"},
      {"//net/x", "net/x"},            {"..", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(stored_path(in), want) << in;
}

}  // namespace
