/*
 * Checks, over one table of names, that archive_path removes every leading drive prefix, slash and
 * backslash in any mix or order while a drive or colon further in stays part of a name, that
 * archive_file_name gives the cleaned last component, and that has_parent_component flags a
 * component that is exactly "..", but not names such as "..b" or "c..".
 */
#include "member_name.h"

#include <gtest/gtest.h>

namespace {

TEST(MemberName, ArchivePathsLoseEveryDriveAndRoot) {
  struct Case {
    const char* name;
    const char* path;       // archive_path
    const char* file_name;  // archive_file_name
    bool parent;            // has_parent_component(path)
  };
  const Case cases[] = {
      {"docs/readme.txt", "docs/readme.txt", "readme.txt", false},
      {"C:C:\\.profile", ".profile", ".profile", false},
      {"Z:Z:/home/you/.bashrc", "home/you/.bashrc", ".bashrc", false},
      {"/C:/\\D:x", "x", "x", false},
      {"c:", "", "", false},
      {"a/C:x", "a/C:x", "x", false},  // a drive further in is a name
      {"dir:with:colons", "dir:with:colons", "dir:with:colons", false},
      {"1:x", "1:x", "1:x", false},
      {"\xC3\x89:x", "\xC3\x89:x", "\xC3\x89:x", false},
      {"./a//./b/", "a/b", "b", false},
      {"C:..\\..\\up", "../../up", "up", true},
      {"a/../b", "a/../b", "b", true},
      {"a/..b/c..", "a/..b/c..", "c..", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(archive_path(c.name), c.path) << c.name;
    EXPECT_EQ(archive_file_name(c.name), c.file_name) << c.name;
    EXPECT_EQ(has_parent_component(archive_path(c.name)), c.parent) << c.name;
  }
}

}  // namespace
