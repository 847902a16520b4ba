// Tests of the removal of an unpacked tree (Alt-R on the index of unpacked
// files): what it removes and what it never touches.

#include "unpack_remove.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "host.h"
#include "kb.h"
#include "unpack_test_util.h"
#include "view.h"

namespace {

using namespace unpack_test;

TEST_F(UncompressTest, AltRAsksRemovesTheTreeAndEmptiedParentsNotOutside) {
  fs::create_directories(home / "samples" / "other");  // keeps samples
  keys({KEY_ENTER, KEY_ALT_R, 'x', KEY_DOWN, 'Y', 'k'});
  run_unzip("D:\\ARC\\PKG.TAR");
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_EQ(bells(), 2);
  EXPECT_FALSE(fs::exists(dest()));
  EXPECT_TRUE(fs::exists(home / "samples" / "other"));
  EXPECT_TRUE(fs::exists(home));
  EXPECT_EQ(read_file(outside / "keep.txt"), "outside the destination\n");
  EXPECT_GT(find_row("Directory C:\\samples\\PKG has been removed."), 0) << screen();

  // no other directory: samples goes too, the home directory stays
  fs::remove_all(home / "samples");
  keys({KEY_ENTER, KEY_ALT_R, 'y', 'k'});
  run_unzip("D:\\ARC\\PKG.TAR");
  EXPECT_FALSE(fs::exists(home / "samples"));
  EXPECT_TRUE(fs::is_directory(home));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

// ------------------------------------------------------------ remove_dir

TEST_F(UnzipTest, RemoveDirNeverTakesARootOrTheHomeDirectory) {
  // an index in a drive root, and one in a directory that holds the home
  // directory: 'y' removes nothing
  fs::path fake_home = dir / "tree" / "user";
  write_file(fake_home / "precious.txt", "keep");
  write_file(home / "fdindex._qx", "");
  write_file(dir / "tree" / "fdindex._qx", "");
  host::map_drive('E', dir.string());
  const char* old_home = getenv("HOME");
  std::string saved = old_home ? old_home : "";
  setenv("HOME", fake_home.c_str(), 1);
  for (const char* index : {"C:\\fdindex._qx", "E:\\tree\\fdindex._qx", "E:\\tree\\user\\x"}) {
    keys({'y'});
    char buf[80];
    snprintf(buf, sizeof buf, "%s", index);
    EXPECT_EQ(remove_dir(buf), FALSE) << index;
    EXPECT_EQ(keys_left(), 0u) << index;
    // the reason, instead of a question whose answer would be ignored
    snprintf(buf, sizeof buf, "%s", index);
    EXPECT_THROW(remove_dir(buf), host::ScriptExhausted);  // waits for a key
    EXPECT_GT(find_row("is not removed: a drive root or home directory, or holds one."), 0)
        << screen();
    EXPECT_EQ(find_row("Are you sure"), 0) << screen();
  }
  if (old_home) setenv("HOME", saved.c_str(), 1);
  EXPECT_TRUE(fs::exists(fake_home / "precious.txt"));
  EXPECT_TRUE(fs::exists(home / "fdindex._qx"));
  EXPECT_TRUE(fs::exists(dir / "tree" / "fdindex._qx"));

  // with another drive current, the directory of the index is the one removed
  write_file(home / "samples" / "x" / "f.txt", "1");
  write_file(dir / "bystander" / "b.txt", "2");
  fs::current_path(dir / "bystander");
  keys({'y', 'k'});
  char idx[] = "C:\\samples\\x\\fdindex._qx";
  EXPECT_EQ(remove_dir(idx), TRUE);
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_FALSE(fs::exists(home / "samples"));
  EXPECT_TRUE(fs::exists(dir / "bystander" / "b.txt"));
  EXPECT_TRUE(fs::exists(home));

  // a directory that does not exist
  char gone[] = "C:\\gone\\fdindex._qx";
  EXPECT_THROW(remove_dir(gone), host::ScriptExhausted);  // waits for a key
  EXPECT_GT(find_row("Cannot chdir to the directory C:\\gone."), 0) << screen();
  keys({'k'});
  EXPECT_EQ(remove_dir(gone), FALSE);
  EXPECT_EQ(keys_left(), 0u);
}

// An index reached through a link that leads off its drive: what would be
// removed is not the directory the index's path names on the drive.
TEST_F(UnzipTest, RemoveDirThroughALinkOffTheDriveRemovesNothing) {
  write_file(outside / "fdindex._qx", "");
  fs::create_directory_symlink(outside, home / "lnk");
  char idx[] = "C:\\lnk\\fdindex._qx";
  EXPECT_THROW(remove_dir(idx), host::ScriptExhausted);  // waits for a key
  EXPECT_GT(find_row("Cannot chdir to the directory C:\\lnk."), 0) << screen();
  EXPECT_EQ(find_row("You're about to delete"), 0);
  keys({'k'});
  EXPECT_EQ(remove_dir(idx), FALSE);
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(fs::exists(outside / "fdindex._qx"));
  EXPECT_TRUE(fs::is_symlink(home / "lnk"));
}

}  // namespace
