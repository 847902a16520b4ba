// A tree without a disc configuration: how discview starts on one, and the
// generated index screens (order, layout, descriptions, entering and
// leaving directories, opening files) on the scripted console.
#include "plaindir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "kb.h"
#include "language.h"
#include "plaindir.h"
#include "startup_testkit.h"
#include "video.h"
#include "view.h"
#include "zip_test_util.h"

namespace fs = std::filesystem;

namespace {

constexpr int ESC = 27, ENTER = 13, DOWN = 0x5000, END = 0x4F00, F5 = 0x3F00, F6 = 0x4000;

class PlainDir : public ScratchDiscOnConsole {
 protected:
  void SetUp() override {
    ScratchDiscOnConsole::SetUp();
    plain_dir_reset();
  }
  void TearDown() override {
    plain_dir_reset();
    ScratchDiscOnConsole::TearDown();
  }

  struct Outcome {
    bool dry = false;  // the keys ran out on a screen, which stays as it was
    int status = 0;
    std::string out, err;
  };
  // Runs discview with the arguments and keys in the working directory cwd
  // (below the scratch directory).
  Outcome run(const std::string& cwd, std::vector<std::string> args, std::vector<int> keys) {
    fs::current_path(root / cwd);
    args.insert(args.begin(), "discview");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    kb_reset();  // a key an earlier run pushed back or queued must not leak in
    con->push_keys(keys);
    Outcome o;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
      o.status = view_main(static_cast<int>(args.size()), argv.data());
    } catch (const ProgramExit& e) {
      o.status = e.status;
    } catch (const host::ScriptExhausted&) {
      o.dry = true;
    }
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
  }
  std::string row(int r) const {
    std::string s = con->row_text(r - 1);
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' '));
    return s;
  }
  std::string screen() const { return con->dump(); }
  bool shows(const std::string& text) const { return screen().find(text) != std::string::npos; }
  // The row under the cursor bar (its first column in the bar's colours).
  std::string bar_row() const {
    for (int r = 2; r <= 23; ++r)
      if (con->attr_at(r - 1, 0) == 0x74) return row(r);
    return "";
  }
};

TEST_F(PlainDir, StartsOnATreeWithoutConfiguration) {
  write("TREE/readme.txt", "hello\n");
  write("TREE/sub/inner.txt", "inner\n");
  write("OWNIDX/00_index.txt", "own.txt   from the tree's own index\n");
  write("OWNIDX/own.txt", "x");
  write("DISC/cdrom.cfg", "DISC_TITLE \"Real Disc\"\n");
  write("DISC/dirs.txt", "games   a real disc\n");
  mkdir("EMPTY");
  struct Case {
    const char* what;
    const char* cwd;
    std::vector<std::string> args;
    const char* title;    // row 1
    const char* showing;  // somewhere on the screen
    const char* d_maps;   // what drive D: stands for
  } cases[] = {
      {"no argument in the tree", "TREE", {}, "Directory D:\\", "readme.txt", "TREE"},
      {"the tree as argument", "", {"TREE"}, "Directory D:\\", "sub\\", "TREE"},
      {"the tree below a drive", "", {"e:\\tree\\sub"}, "Directory D:\\", "inner.txt", "TREE/sub"},
      {"a drive without configuration", "", {"e:"}, "Directory E:\\", "TREE\\", nullptr},
      {"the tree's own index is used", "OWNIDX", {}, "Directory D:\\", "from the tree's own index",
       "OWNIDX"},
      {"an empty directory", "", {"EMPTY"}, "Directory D:\\", "Description", "EMPTY"},
      {"a directory with a configuration is a disc", "", {"DISC"}, "Real Disc Directories",
       "a real disc", "DISC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host::reset_drive_map();
    config_reset();
    plain_dir_reset();
    map('E');
    Outcome o = run(c.cwd, c.args, {});
    ASSERT_TRUE(o.dry) << o.status << o.err;
    EXPECT_EQ(row(1), c.title) << screen();
    EXPECT_TRUE(shows(c.showing)) << screen();
    if (c.d_maps) {
      EXPECT_EQ(host::drive_root('D'), fs::canonical(at(c.d_maps)).string());
    }
    EXPECT_EQ(o.err, "");
    con->end();
  }
}

TEST_F(PlainDir, TheGeneratedIndexListsAndDescribes) {
  write("T/DESCRIPT.ION", "\"my dir\" Described directory\nnotes.doc Described notes\n");
  write("T/notes.doc", "n");
  write("T/Zebra.txt", "z");
  write("T/apple.TXT", "a");
  write("T/tool.zip", make_zip({{"FILE_ID.DIZ", "TOOL 1.0 - from the archive\r\n"}}));
  write("T/" + std::string(30, 'l') + ".txt", "long");
  write("T/.hidden", "h");
  mkdir("T/my dir");
  mkdir("T/B");
  Outcome o = run("", {"T"}, {});
  ASSERT_TRUE(o.dry) << o.err;
  // Header, then directories, then files, each by name ignoring case.
  EXPECT_EQ(row(2), std::string(80, '='));
  EXPECT_EQ(row(4).substr(0, 4), "|  \\");
  EXPECT_EQ(row(8).substr(0, 3), "B\\ ");
  EXPECT_EQ(row(9).substr(0, 10), "\"my dir\\\" ");
  EXPECT_NE(row(9).find("<DIR>"), std::string::npos);
  EXPECT_NE(row(9).find("Described directory"), std::string::npos);
  EXPECT_EQ(row(10).substr(0, 10), "apple.TXT ");
  EXPECT_NE(row(10).find("Probable text file. (Doc?)"), std::string::npos);
  EXPECT_EQ(row(11), std::string(30, 'l') + ".txt") << "a long name stands alone";
  EXPECT_NE(row(12).find("4  "), std::string::npos) << "and its size follows below";
  EXPECT_NE(row(13).find("Described notes"), std::string::npos);
  if (!host::resolve_program("unzip").empty()) {
    EXPECT_NE(row(14).find("TOOL 1.0 - from the archive"), std::string::npos) << screen();
  }
  EXPECT_EQ(row(15).substr(0, 10), "Zebra.txt ");
  EXPECT_FALSE(shows(".hidden"));
}

TEST_F(PlainDir, EnteringAndLeavingDirectories) {
  write("T/a.txt", "text of a\n");
  write("T/sub/deeper/d.txt", "d\n");
  write("T/sub/s.txt", "s\n");
  write("T/indexed/00_index.txt", "x.txt  the directory's own index\n");
  // The six header lines are one entry; then indexed, sub, a.txt.
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* title;
    const char* showing;
    const char* bar;  // start of the row under the bar, "" for no check
  } cases[] = {
      {"into a directory without index", {DOWN, DOWN, ENTER}, "Directory D:\\sub\\", "s.txt", ""},
      {"two levels down", {DOWN, DOWN, ENTER, DOWN, ENTER},
       "Directory D:\\sub\\deeper\\", "d.txt", ""},
      {"back with Esc, the bar on the same entry",
       {DOWN, DOWN, ENTER, ESC}, "Directory D:\\", "a.txt", "sub\\"},
      {"a directory with its own index", {DOWN, ENTER}, "Directory D:\\indexed\\", "the directory's own index", ""},
      {"a file opens in the viewer", {END, ENTER}, "Viewfile: D:\\a.txt", "text of a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host::reset_drive_map();
    config_reset();
    plain_dir_reset();
    Outcome o = run("", {"T"}, c.keys);
    ASSERT_TRUE(o.dry) << o.err;
    EXPECT_EQ(row(1), c.title) << screen();
    EXPECT_TRUE(shows(c.showing)) << screen();
    if (*c.bar) {
      EXPECT_EQ(bar_row().substr(0, strlen(c.bar)), c.bar) << screen();
    }
    con->end();
  }
}

TEST_F(PlainDir, GeneratedFilesGoWhenTheirScreensClose) {
  write("T/sub/s.txt", "s\n");
  Outcome o = run("", {"T"}, {DOWN, ENTER, ESC, ESC});
  EXPECT_FALSE(o.dry);
  EXPECT_EQ(o.status, 0);
  // The directory of generated files is left until the program ends; the
  // files in it are gone.
  std::string temp = generated_index_dir();
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(fs::is_empty(temp));
}

// The sample German translation offered from E:\LANG.
class PlainDirLanguages : public PlainDir {
 protected:
  void SetUp() override {
    PlainDir::SetUp();
    language_reset();
    const char* src = std::getenv("SOURCE_DIR");
    ASSERT_NE(src, nullptr) << "SOURCE_DIR names the source tree (ctest sets it)";
    std::ifstream trn(std::string(src) + "/sample-disc/lang/deutsch.trn", std::ios::binary);
    std::stringstream text;
    text << trn.rdbuf();
    ASSERT_FALSE(text.str().empty());
    write("LANG/deutsch.trn", text.str());
  }
  void TearDown() override {
    language_reset();
    PlainDir::TearDown();
  }
};

TEST_F(PlainDirLanguages, ALanguageChangeWritesTheGeneratedIndexAgain) {
  write("T/notes.doc", "n");
  write("T/my file.txt", "m");
  write("T/zeta.exe", "z");
  write("T/sub/s.txt", "s");
  const std::vector<int> german = {F5, '1', ENTER, ' '};  // the menu: 1) Deutsch
  struct Case {
    const char* what;
    std::vector<int> before;  // keys before the change
    bool back = false;         // F6 back to English after it
    const char* bar;           // start of the row under the bar
    const char* showing;
    const char* not_showing;
  } cases[] = {
      {"German, bar on a plain name", {DOWN, DOWN, DOWN}, false, "notes.doc",
       "Vermutlich Text. (Doku?)", "Probable text file."},
      {"German, bar on a quoted name", {DOWN, DOWN}, false, "\"my file.txt\"", "|Verzeichnis",
       "|Directory"},
      {"German, bar on a directory", {DOWN}, false, "sub\\", "Dateiname", "Filename"},
      {"and back to English", {END}, true, "zeta.exe", "Executable program.", "Ausf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host::reset_drive_map();
    config_reset();
    plain_dir_reset();
    language_reset();
    map('E');
    snprintf(config.TRANS_DIR, sizeof config.TRANS_DIR, "E:\\LANG");
    std::vector<int> keys = c.before;
    keys.insert(keys.end(), german.begin(), german.end());
    if (c.back) keys.push_back(F6);
    Outcome o = run("", {"T"}, keys);
    ASSERT_TRUE(o.dry) << o.err;
    EXPECT_EQ(row(1), "Directory D:\\") << screen();
    EXPECT_TRUE(shows(c.showing)) << screen();
    EXPECT_FALSE(shows(c.not_showing)) << screen();
    EXPECT_EQ(bar_row().substr(0, strlen(c.bar)), c.bar) << screen();
    con->end();
  }
}

TEST_F(PlainDirLanguages, TheScreenBelowFollowsALanguageChosenAbove) {
  write("T/notes.doc", "n");
  write("T/sub/s.txt", "s");
  map('E');
  snprintf(config.TRANS_DIR, sizeof config.TRANS_DIR, "E:\\LANG");
  // Into sub, German there, back out: the top index is in German too, its
  // bar still on sub.
  Outcome o = run("", {"T"}, {DOWN, ENTER, F5, '1', ENTER, ' ', ESC});
  ASSERT_TRUE(o.dry) << o.err;
  EXPECT_EQ(row(1), "Directory D:\\") << screen();
  EXPECT_TRUE(shows("Vermutlich Dokumentation.")) << screen();
  EXPECT_EQ(bar_row().substr(0, 4), "sub\\") << screen();
}

}  // namespace
