/*
 * Tests the member name test against a table, then split_spec, walk_spec and walk_tree on a small
 * directory tree that is built afresh for each test.
 */
#include "filewalk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "zq32.h"

namespace {

TEST(NameMatches, Table) {
  struct Case {
    const char* member;
    const char* spec;
    int match;
  };
  // Case is ignored in both the directory and the name ("work/SRC/x.C"), and a drive on the
  // specification is not compared.
  const Case cases[] = {
      {"read.c", "*.c", 1},
      {"work/src/swell.c", "*.c", 1},
      {"work/src/swell.c", "src/*.c", 1},
      {"buggy/work/src/turbo.c", "src/*.c", 1},
      {"a/work/src/b.c", "src/*.c", 1},
      {"mysrc/x.c", "src/*.c", 1},  // the directory part is compared from the end
      {"read.c", "src/*.c", 0},
      {"work/test.c", "src/*.c", 0},
      {"work/SRC/x.C", "src/*.c", 1},
      {"README", "*", 1},
      {"README", "*.*", 1},
      {"a.b.c", "*.c", 1},
      {"abc", "a?c", 1},
      {"abbc", "a?c", 0},
      {"docs/readme.txt", "c:docs/readme.txt", 1},
      {"docs/readme.txt", "other/readme.txt", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(name_matches(c.member, c.spec), c.match) << c.member << " ~ " << c.spec;
}

// Each test gets its own tree, named by process id and test name, so runs do not collide. It holds
// three top-level files plus files in a and a/b, and TearDown removes it.
class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("zqwalk_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root / "a" / "b");
    for (auto p : {"x.lzh", "y.LZH", "z.txt", "a/in_a.lzh", "a/b/in_b.lzh", "a/in_c.txt"})
      std::ofstream(root / p) << "x";
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::filesystem::path root;
  archive_job job;
};

TEST_F(WalkTest, SplitSpec) {
  struct Case {
    std::string spec, dir, pattern;
  };
  const std::string r = root.string();
  // A spec without a slash becomes a pattern in ".". The root keeps its slash. A directory, with
  // or without a trailing slash, becomes that directory with the pattern "*".
  const Case cases[] = {
      {r + "/*.lzh", r, "*.lzh"},
      {r + "/a", r + "/a", "*"},
      {r + "/a/", r + "/a", "*"},
      {"arc.lzh", ".", "arc.lzh"},
      {"", ".", "*"},
      {"/", "/", "*"},
  };
  for (const auto& c : cases) {
    std::string dir, pattern;
    ASSERT_EQ(split_spec(c.spec, dir, pattern), 1) << c.spec;
    EXPECT_EQ(dir, c.dir) << c.spec;
    EXPECT_EQ(pattern, c.pattern) << c.spec;
  }
}

TEST_F(WalkTest, WalkSpecFindsFilesIgnoringCaseAndStops) {
  std::set<std::string> seen;
  int r = walk_spec(root.string() + "/*.lzh", WALK_FILES,
                    [&](search_handle& h, archive_job&) {
                      seen.insert(h.path);
                      return 1;
                    },
                    job);
  EXPECT_EQ(r, 1);
  // y.LZH shows that the host search matches the pattern without regard to case; z.txt is left
  // out.
  EXPECT_EQ(seen, (std::set<std::string>{root.string() + "/x.lzh", root.string() + "/y.LZH"}));

  int calls = 0;
  r = walk_spec(root.string() + "/*", WALK_FILES,
                [&](search_handle&, archive_job&) { return ++calls < 2 ? 1 : 0; }, job);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(calls, 2);
}

TEST_F(WalkTest, WalkTreeGivesFilesBeforeSubdirectoriesDepthFirst) {
  std::vector<std::string> order;
  archive_job other;
  // No root-level file matches "in_*.lzh", so the walk begins with the directory callback for a.
  // The pattern also excludes a/in_c.txt.
  int r = walk_tree(root.string(), "in_*.lzh", WALK_FILES,
                    [&](search_handle& h, archive_job&) {
                      order.push_back("f:" + h.path.substr(root.string().size()));
                      return 1;
                    },
                    job,
                    [&](search_handle& h, archive_job&) {
                      order.push_back("d:" + h.path.substr(root.string().size()));
                      return 1;
                    },
                    other);
  EXPECT_EQ(r, 1);
  // Each directory is announced before its files, and a is finished through a/b depth first.
  const std::vector<std::string> want = {"d:/a", "f:/a/in_a.lzh", "d:/a/b", "f:/a/b/in_b.lzh"};
  EXPECT_EQ(order, want);
}

}  // namespace
