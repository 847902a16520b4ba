/*
 * Checks host::get_attributes and set_attributes on real files in the fixture's scratch disc,
 * mapped to D:, and set_eas, get_eas and ea_list_size on the same files. Files are made under host
 * names and then looked up by DOS paths whose case may differ, as in D:\PLAIN.TXT for plain.txt.
 * The archive-bit and extended-attribute tests skip themselves where the file system holds no
 * extended attributes, since the cleared-bit record is one.
 */
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "host_test_util.h"

namespace host::testing {
namespace {

class AttributesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The base SetUp runs first, so D: is mapped on top of whatever drives it sets up.
    map_drive('D', disc_.path());
  }
};

TEST_F(AttributesTest, FromTheHostFile) {
  disc_.write("plain.txt");
  disc_.write(".profile");
  disc_.write("locked.txt");
  // Removes every write bit, so the owner's missing write permission reads as read-only.
  chmod((disc_ / "locked.txt").c_str(), 0444);
  disc_.mkdir("Dir");
  disc_.mkdir(".git");
  struct Case {
    const char* path;
    int attrib;
  } cases[] = {
      {"D:\\PLAIN.TXT", ATTR_ARCHIVE},
      {"D:\\.PROFILE", ATTR_HIDDEN | ATTR_ARCHIVE},
      {"D:\\LOCKED.TXT", ATTR_READONLY | ATTR_ARCHIVE},
      {"D:\\DIR", ATTR_DIRECTORY},
      {"D:\\.git", ATTR_DIRECTORY | ATTR_HIDDEN},
      {"D:\\MISSING", -1},
  };
  // A missing path gives -1; directories never get the archive bit, and a leading dot hides a
  // directory as well as a file.
  for (const auto& c : cases) EXPECT_EQ(get_attributes(c.path), c.attrib) << c.path;
}

TEST_F(AttributesTest, ReadOnly) {
  disc_.write("f.txt");
  std::string h = disc_ / "f.txt";
  ASSERT_EQ(set_attributes("D:\\F.TXT", ATTR_READONLY | ATTR_ARCHIVE), 0);
  struct stat st;
  ASSERT_EQ(stat(h.c_str(), &st), 0);
  // Read-only clears the group and other write bits too, not just the owner's.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(get_attributes("D:\\F.TXT"), ATTR_READONLY | ATTR_ARCHIVE);
  ASSERT_EQ(set_attributes("D:\\F.TXT", ATTR_ARCHIVE), 0);
  ASSERT_EQ(stat(h.c_str(), &st), 0);
  // Clearing read-only gives back the owner's write bit only.
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(set_attributes("D:\\MISSING", 0), ENOENT);
}

TEST_F(AttributesTest, ArchiveBitCycle) {
  disc_.write("f.txt", "first");
  if (!xattrs_supported(disc_ / "f.txt")) GTEST_SKIP() << "no extended attributes here";

  // Clearing stores the file's time and size as the record, so an unchanged file reads as 0.
  ASSERT_EQ(set_attributes("D:\\F.TXT", 0), 0);  // cleared, as after a backup
  EXPECT_EQ(get_attributes("D:\\F.TXT"), 0);
  EXPECT_TRUE(get_eas("D:\\F.TXT").empty());  // the record is not an EA of the file
  EXPECT_EQ(ea_list_size("D:\\F.TXT"), 0u);

  // Appending changes the file: the bit is back.
  std::ofstream(disc_ / "f.txt", std::ios::app) << "more";
  EXPECT_EQ(get_attributes("D:\\F.TXT"), ATTR_ARCHIVE);

  // Same size, new time: changed as well.
  ASSERT_EQ(set_attributes("D:\\F.TXT", 0), 0);
  EXPECT_EQ(get_attributes("D:\\F.TXT"), 0);
  // Moving the time an hour back keeps the size but no longer matches the stored stamp.
  ASSERT_EQ(set_file_datetime("D:\\F.TXT", to_dos_datetime(time(nullptr) - 3600)), 0);
  EXPECT_EQ(get_attributes("D:\\F.TXT"), ATTR_ARCHIVE);

  // Setting it again by hand, and clearing it on a read-only file.
  ASSERT_EQ(set_attributes("D:\\F.TXT", 0), 0);
  ASSERT_EQ(set_attributes("D:\\F.TXT", ATTR_ARCHIVE), 0);
  EXPECT_EQ(get_attributes("D:\\F.TXT"), ATTR_ARCHIVE);
  ASSERT_EQ(set_attributes("D:\\F.TXT", ATTR_READONLY), 0);
  EXPECT_EQ(get_attributes("D:\\F.TXT"), ATTR_READONLY);
  ASSERT_EQ(set_attributes("D:\\F.TXT", ATTR_READONLY | ATTR_ARCHIVE), 0);
  // Clearing the bit on a file that is already read-only needs the write bit lifted for the
  // moment.
  ASSERT_EQ(set_attributes("D:\\F.TXT", ATTR_READONLY), 0);
  EXPECT_EQ(get_attributes("D:\\F.TXT"), ATTR_READONLY);
}

TEST_F(AttributesTest, ExtendedAttributes) {
  disc_.write("f.txt");
  if (!xattrs_supported(disc_ / "f.txt")) GTEST_SKIP() << "no extended attributes here";
  // Eleven bytes with an embedded NUL, so the value must keep its length rather than end at the
  // zero.
  std::string binary("\xfd\xff\x05\x00hello\x00z", 11);
  ASSERT_EQ(set_eas("D:\\F.TXT", {{".LONGNAME", "A long name", 0x80}, {"ICON", binary, 0}}), 0);
  // Stored as user.NAME, so other Linux tools see them.
  char buf[64];
  ASSERT_EQ(getxattr((disc_ / "f.txt").c_str(), "user..LONGNAME", buf, sizeof buf), 11);

  auto eas = get_eas("d:\\f.txt");
  std::sort(eas.begin(), eas.end(), [](auto& a, auto& b) { return a.name < b.name; });
  ASSERT_EQ(eas.size(), 2u);
  EXPECT_EQ(eas[0].name, ".LONGNAME");
  EXPECT_EQ(eas[0].value, "A long name");
  // Given 0x80, read back as 0.
  EXPECT_EQ(eas[0].flags, 0);  // flags are not kept
  EXPECT_EQ(eas[1].name, "ICON");
  EXPECT_EQ(eas[1].value, binary);
  // 4 + (4 + 9 + 1 + 11) + (4 + 4 + 1 + 11)
  EXPECT_EQ(ea_list_size("D:\\F.TXT"), 49u);

  // Clearing the archive bit adds nothing to the list.
  ASSERT_EQ(set_attributes("D:\\F.TXT", ATTR_READONLY), 0);
  // Still 49: the archive record is not counted in the list.
  EXPECT_EQ(ea_list_size("D:\\F.TXT"), 49u);
  // A read-only file still takes attributes; an empty value removes one.
  ASSERT_EQ(set_eas("D:\\F.TXT", {{"ICON", "", 0}}), 0);
  EXPECT_EQ(get_eas("D:\\F.TXT").size(), 1u);
  EXPECT_EQ(get_attributes("D:\\F.TXT"), ATTR_READONLY);

  // A missing file gives ENOENT on writing, and nothing on reading.
  EXPECT_EQ(set_eas("D:\\MISSING", {{"A", "b", 0}}), ENOENT);
  EXPECT_TRUE(get_eas("D:\\MISSING").empty());
  EXPECT_EQ(ea_list_size("D:\\MISSING"), 0u);
}

}  // namespace
}  // namespace host::testing
