/*
 * Tests the DOS-path file operations against drive D, mapped to a scratch directory holding
 * Games/ReadMe.txt. Calls use DOS paths in mixed case, and the results are checked on the host
 * through disc_.
 */
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host_test_util.h"

namespace host::testing {
namespace {

// Reads a whole file as bytes; a missing file gives an empty string.
std::string slurp(const std::string& path) {
  std::stringstream ss;
  ss << std::ifstream(path, std::ios::binary).rdbuf();
  return ss.str();
}

class FileOpsTest : public HostTest {
 protected:
  // Each test gets its own fresh D: tree after the base fixture's setup.
  void SetUp() override {
    HostTest::SetUp();
    disc_.mkdir("Games");
    disc_.write("Games/ReadMe.txt", "hello");
    map_drive('D', disc_.path());
  }
};

TEST_F(FileOpsTest, CreateRenameRemove) {
  EXPECT_EQ(make_dir("D:\\games\\NewDir"), 0);
  // "games" is found ignoring case, while the new component keeps its spelling as given.
  EXPECT_TRUE(std::filesystem::is_directory(disc_ / "Games/NewDir"));  // name as given
  EXPECT_EQ(make_dir("D:\\GAMES\\NEWDIR"), EEXIST);
  EXPECT_EQ(make_dir("Q:\\X"), ENOENT);

  EXPECT_EQ(rename_path("D:\\GAMES\\README.TXT", "D:\\GAMES\\NEWDIR\\Moved.Txt"), 0);
  EXPECT_EQ(slurp(disc_ / "Games/NewDir/Moved.Txt"), "hello");
  // The source was moved away just above, so it is now missing.
  EXPECT_EQ(rename_path("D:\\GAMES\\README.TXT", "D:\\X"), ENOENT);

  // Still holds Moved.Txt, so it cannot be removed yet.
  EXPECT_EQ(remove_dir("D:\\GAMES\\NEWDIR"), ENOTEMPTY);
  EXPECT_EQ(remove_file("d:\\games\\newdir\\moved.txt"), 0);
  EXPECT_EQ(remove_file("D:\\GAMES\\NEWDIR\\MOVED.TXT"), ENOENT);
  EXPECT_EQ(remove_dir("D:\\GAMES\\NEWDIR"), 0);
  EXPECT_FALSE(exists("D:\\GAMES\\NEWDIR"));
}

TEST_F(FileOpsTest, OpenFile) {
  FILE* f = open_file("D:\\GAMES\\README.TXT", "rb");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 5u);
  fclose(f);
  // "NUL" maps to /dev/null, so opening it for writing succeeds.
  f = open_file("NUL", "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(open_file("Q:\\X", "rb"), nullptr);
  EXPECT_EQ(open_file("D:\\GAMES\\NONE.TXT", "rb"), nullptr);
}

TEST_F(FileOpsTest, CopyLikeTheCommandProcessor) {
  disc_.mkdir("Dest");
  ASSERT_EQ(set_file_datetime("D:\\GAMES\\README.TXT", DosDateTime{0x3021, 0x0800}), 0);
  EXPECT_EQ(copy_file("D:\\GAMES\\README.TXT", "D:\\DEST"), 0);  // into the directory
  EXPECT_EQ(slurp(disc_ / "Dest/ReadMe.txt"), "hello");
  DosDateTime dt;
  // Reading the copy's date word back shows the source's modification time was carried over.
  ASSERT_TRUE(get_file_datetime(disc_ / "Dest/ReadMe.txt", dt));
  EXPECT_EQ(dt.date, 0x3021);
  EXPECT_EQ(copy_file("D:\\GAMES\\README.TXT", "D:\\DEST\\other.txt"), 0);  // to a name
  EXPECT_EQ(slurp(disc_ / "Dest/other.txt"), "hello");
  // Copying into the source's own directory resolves to the same file and must leave it intact.
  EXPECT_EQ(copy_file("D:\\GAMES\\README.TXT", "D:\\GAMES"), EINVAL);  // onto itself
  EXPECT_EQ(slurp(disc_ / "Games/ReadMe.txt"), "hello");
  EXPECT_EQ(copy_file("D:\\GAMES\\NONE", "D:\\DEST"), ENOENT);
  EXPECT_EQ(copy_file("D:\\GAMES", "D:\\DEST"), EISDIR);
  // The destination's directory does not exist, so opening the output fails.
  EXPECT_EQ(copy_file("D:\\GAMES\\README.TXT", "D:\\NOPE\\X"), ENOENT);
}

TEST_F(FileOpsTest, TempNamesAreFreshAndInTheDirectory) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string name = temp_name("D:\\GAMES", "zq");
    ASSERT_EQ(name.rfind("D:\\GAMES\\zq", 0), 0u) << name;
    EXPECT_FALSE(exists(name));
    EXPECT_TRUE(seen.insert(name).second) << name;
    // Creating each name makes later calls have to find a different free name.
    std::ofstream(to_host_path(name)) << "x";  // taken now
  }
  // A host directory gets '/' as separator; an empty directory gives a bare name.
  std::string host = temp_name(disc_.path(), "lk");
  EXPECT_EQ(host.rfind(disc_.path() + "/lk", 0), 0u) << host;
  std::string here = temp_name("", "t");
  EXPECT_EQ(here.find_first_of("\\/"), std::string::npos) << here;
}

TEST_F(FileOpsTest, FreeSpace) {
  EXPECT_GT(free_space("D:"), 0);
  EXPECT_GT(free_space("C:"), 0);
  // Resolves through the nearest existing directory, the Games folder.
  EXPECT_GT(free_space("D:\\GAMES\\NOT\\YET\\MADE"), 0);  // the nearest existing directory
  EXPECT_EQ(free_space("Q:"), -1);
}

}  // namespace
}  // namespace host::testing
