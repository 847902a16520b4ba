#include <unistd.h>

#include <map>
#include <string>

#include "host_test_util.h"

namespace host::testing {
namespace {

class DrivesTest : public HostTest {
 protected:
  // Replaces $DISC and $HOME in an expectation.
  std::string expand(std::string s) const {
    for (auto [key, value] : {std::pair<std::string, std::string>{"$DISC", disc_.path()},
                              {"$HOME", home_.path()}}) {
      for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
    }
    return s;
  }
  void use_drives(const std::string& spec) {
    setenv("DOS_DRIVES", expand(spec).c_str(), 1);
    reset_drive_map();
  }
};

TEST_F(DrivesTest, DriveMapFromEnvironment) {
  struct Case {
    const char* dos_drives;
    std::map<char, std::string> want;  // letter -> root ("" = not mapped)
  } cases[] = {
      {"", {{'C', "$HOME"}, {'D', ""}, {'Z', "/"}}},
      {"D=$DISC", {{'C', "$HOME"}, {'D', "$DISC"}, {'Z', "/"}}},
      {"D=$DISC;E=$HOME/", {{'D', "$DISC"}, {'E', "$HOME"}}},
      {"C=$DISC", {{'C', "$DISC"}}},                       // replaces the home drive
      {"Z=;C=", {{'C', ""}, {'Z', ""}}},                   // an empty value removes
      {"d:=$DISC", {{'D', "$DISC"}}},                      // either case, optional colon
      {"junk;1=/x;DD=/y;=/z", {{'C', "$HOME"}, {'D', ""}}},  // malformed entries ignored
      {"D=$DISC/gone", {{'D', "$DISC/gone"}}},             // mapped, but not there
  };
  for (const auto& c : cases) {
    use_drives(c.dos_drives);
    for (const auto& [letter, root] : c.want) {
      EXPECT_EQ(drive_root(letter), expand(root)) << c.dos_drives << " " << letter;
      EXPECT_EQ(drive_root(static_cast<char>(tolower(letter))), expand(root));
    }
  }
  use_drives("D=$DISC;E=$DISC/gone");
  EXPECT_TRUE(drive_exists('d'));
  EXPECT_FALSE(drive_exists('E'));  // directory missing
  EXPECT_FALSE(drive_exists('Q'));  // not mapped
  EXPECT_EQ(mapped_drives(), (std::vector<char>{'C', 'D', 'E', 'Z'}));
  EXPECT_EQ(map_first_free(disc_ / "x"), 'F');
  map_drive('E', "");
  EXPECT_EQ(map_first_free(disc_.path()), 'E');
}

TEST_F(DrivesTest, DriveMappedThroughALinkFollowsTheLink) {
  disc_.mkdir("disc1/GAMES");
  disc_.mkdir("disc2");
  disc_.write("disc1/DISC.TXT", "one");
  disc_.write("disc2/DISC.TXT", "two");
  std::string link = disc_ / "cdrom";
  ASSERT_EQ(symlink((disc_ / "disc1").c_str(), link.c_str()), 0);
  use_drives("D=$DISC/cdrom");
  EXPECT_EQ(drive_root('D'), link);  // the link, not where it leads
  auto read_disc = [] {
    FILE* f = open_file("D:\\disc.txt", "r");
    char buf[8] = "";
    if (f) {
      buf[fread(buf, 1, sizeof buf - 1, f)] = '\0';
      fclose(f);
    }
    return std::string(buf);
  };
  EXPECT_EQ(read_disc(), "one");
  // The working directory inside the disc, reached either way, is on D:.
  ASSERT_EQ(chdir((disc_ / "disc1/GAMES").c_str()), 0);
  EXPECT_EQ(current_drive(), 'D');
  EXPECT_EQ(current_dir('D'), "GAMES");
  EXPECT_EQ(to_dos_path(disc_ / "disc1/DISC.TXT"), "D:\\DISC.TXT");
  ASSERT_EQ(chdir(disc_.path().c_str()), 0);
  // "Inserting" disc 2: the link is pointed at it.
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink((disc_ / "disc2").c_str(), link.c_str()), 0);
  EXPECT_TRUE(drive_exists('D'));
  EXPECT_EQ(read_disc(), "two");
  // A link that points nowhere is a drive that does not exist.
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink((disc_ / "nothing").c_str(), link.c_str()), 0);
  EXPECT_FALSE(drive_exists('D'));
  EXPECT_EQ(read_disc(), "");
}

class PathTest : public DrivesTest {
 protected:
  void SetUp() override {
    DrivesTest::SetUp();
    disc_.mkdir("Games/Sub");
    disc_.mkdir("lower");
    disc_.write("Games/ReadMe.txt");
    use_drives("D=$DISC");
    ASSERT_TRUE(set_current_drive('D'));
    ASSERT_TRUE(set_current_dir("GAMES"));
  }
};

TEST_F(PathTest, DosToHost) {
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"D:\\GAMES\\README.TXT", "$DISC/Games/ReadMe.txt"},
      {"d:/games/readme.txt", "$DISC/Games/ReadMe.txt"},
      {"D:\\GAMES\\NEW\\File.Txt", "$DISC/Games/NEW/File.Txt"},     // missing tail as given
      {"D:\\Games\\ReadMe.txt\\x", "$DISC/Games/ReadMe.txt/x"},
      {"D:\\LOWER\\", "$DISC/lower"},
      {"D:README.TXT", "$DISC/Games/ReadMe.txt"},  // drive's current directory
      {"D:", "$DISC/Games"},
      {"D:\\", "$DISC"},
      {"README.TXT", "ReadMe.txt"},                 // relative to the working directory
      {"sub\\..\\..\\LOWER", "../lower"},
      {"\\LOWER", "$DISC/lower"},                   // root of the current drive
      {"D:\\GAMES\\..\\LOWER", "$DISC/lower"},
      {"D:\\..\\..\\LOWER", "$DISC/lower"},          // never above the drive root
      {"C:\\Docs\\a.txt", "$HOME/Docs/a.txt"},
      {"Z:\\etc", "/etc"},
      {"NUL", "/dev/null"},
      {"nul", "/dev/null"},
      {"NUL:", "/dev/null"},
      {"D:\\NULL.TXT", "$DISC/NULL.TXT"},
      {"D:\\GAMES\\NUL", "/dev/null"},
      {"/tmp/Some/Host/Path", "/tmp/Some/Host/Path"},  // host absolute path as it is
      {"Q:\\FILE", ""},                               // drive not mapped
  };
  for (const auto& c : cases) EXPECT_EQ(to_host_path(c.dos), expand(c.host)) << c.dos;
}

TEST_F(PathTest, HostToDos) {
  map_drive('E', disc_ / "Games");
  struct Case {
    std::string host;
    const char* dos;
  } cases[] = {
      {disc_ / "lower", "D:\\lower"},
      {disc_.path(), "D:\\"},
      {disc_ / "Games/ReadMe.txt", "E:\\ReadMe.txt"},  // the deepest drive wins
      {disc_ / "Games/../lower/new.txt", "D:\\lower\\new.txt"},
      {home_ / "a/b", "C:\\a\\b"},
      {"/etc", "Z:\\etc"},
      {"Sub", "E:\\Sub"},  // relative to the working directory
  };
  for (const auto& c : cases) EXPECT_EQ(to_dos_path(c.host), c.dos) << c.host;
  map_drive('Z', "");
  EXPECT_EQ(to_dos_path("/etc"), "");
}

TEST_F(PathTest, ExistsIgnoresCase) {
  EXPECT_TRUE(exists("D:\\GAMES\\README.TXT"));
  EXPECT_TRUE(is_directory("d:\\games\\SUB"));
  EXPECT_FALSE(is_directory("D:\\GAMES\\README.TXT"));
  EXPECT_FALSE(exists("D:\\GAMES\\README.DOC"));
  EXPECT_FALSE(exists("Q:\\"));
}

TEST_F(DrivesTest, CurrentDriveIsTheDeepest) {
  disc_.mkdir("Games");
  use_drives("D=$DISC;E=$DISC/Games");
  struct Case {
    std::string cwd;
    char drive;
    const char* dir;
  } cases[] = {
      {disc_ / "Games", 'E', ""},
      {disc_.path(), 'D', ""},
      {home_.path(), 'C', ""},
      {"/etc", 'Z', "etc"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chdir(c.cwd.c_str()), 0);
    EXPECT_EQ(current_drive(), c.drive) << c.cwd;
    EXPECT_EQ(current_dir(), c.dir) << c.cwd;
  }
  map_drive('Z', "");
  ASSERT_EQ(chdir("/etc"), 0);
  EXPECT_EQ(current_drive(), 0);
}

TEST_F(DrivesTest, EveryDriveRemembersItsDirectory) {
  disc_.mkdir("Games/Sub");
  use_drives("D=$DISC");
  ASSERT_EQ(chdir(home_.path().c_str()), 0);
  EXPECT_EQ(current_dir('D'), "");  // root until changed

  // Changing another drive's directory leaves the working directory alone.
  ASSERT_TRUE(set_current_dir("D:\\GAMES\\SUB"));
  EXPECT_EQ(current_dir('D'), "Games\\Sub");
  EXPECT_EQ(current_drive(), 'C');
  EXPECT_EQ(current_dos_dir(), "C:\\");

  ASSERT_TRUE(set_current_drive('d'));
  EXPECT_EQ(current_dos_dir(), "D:\\Games\\Sub");
  EXPECT_EQ(std::filesystem::current_path().string(), disc_ / "Games/Sub");

  ASSERT_TRUE(set_current_dir(".."));  // the current drive: the working directory moves
  EXPECT_EQ(current_dos_dir(), "D:\\Games");
  ASSERT_TRUE(set_current_drive('D'));  // already current: stays where it is
  EXPECT_EQ(current_dos_dir(), "D:\\Games");
  ASSERT_TRUE(set_current_drive('C'));
  EXPECT_EQ(current_dos_dir(), "C:\\");
  EXPECT_EQ(current_dir('D'), "Games");

  // Z: is "/", which holds every other drive: chosen, it stays current.
  ASSERT_TRUE(set_current_drive('Z'));
  ASSERT_TRUE(set_current_dir(disc_.path().substr(1)));
  EXPECT_EQ(current_drive(), 'Z');

  // A disc mapped at the working directory becomes the current drive.
  ASSERT_TRUE(set_current_dir("GAMES"));
  EXPECT_EQ(current_drive(), 'Z');
  EXPECT_EQ(map_first_free(disc_ / "Games"), 'E');
  EXPECT_EQ(current_drive(), 'E');

  EXPECT_FALSE(set_current_drive('Q'));
  EXPECT_FALSE(set_current_dir("D:\\NOPE"));
  EXPECT_FALSE(set_current_dir("Q:\\"));
  EXPECT_EQ(current_dir('D'), "Games");
}

}  // namespace
}  // namespace host::testing
