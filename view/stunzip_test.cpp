// Tests of the copy and uncompress dialogue, its directory browser, the
// index of unpacked contents and its removal, on the scripted console.

#include "stunzip.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdlib.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config.h"
#include "display.h"
#include "dosint.h"
#include "exit_test_util.h"
#include "host.h"
#include "language.h"
#include "screen_test_util.h"
#include "stflindx.h"
#include "view.h"

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command in a directory (fixture archives).
void run_in(const fs::path& dir, const std::string& cmd) {
  std::string full = "cd '" + dir.string() + "' && " + cmd + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(full.c_str()), 0) << cmd;
}

class UnzipTest : public ScreenTest {
 protected:
  fs::path dir, disc, home, outside;
  std::string old_cwd;

  void SetUp() override {
    ScreenTest::SetUp();
    old_cwd = fs::current_path().string();
    char tmpl[] = "/tmp/stunzip_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = fs::canonical(tmpl);
    // the tests run inside their own directory
    fs::current_path(dir);
    disc = dir / "disc";
    home = dir / "home";
    outside = dir / "outside";
    fs::create_directories(home);
    write_file(outside / "keep.txt", "outside the destination\n");
    write_file(disc / "cdrom.cfg",
               "DISC_TITLE \"Test\"\nUNZIP_ROOT \"samples\"\nUNZIP_PROG \"\\dos\\unzip.exe\"\n"
               "UNCOMPRESS \".tar\" \"tar.exe xf\"\nUNCOMPRESS \".xyz\" \"nosuchunpacker.exe x\"\n"
               "UNCOMPRESS \".pwn\" \"tar.exe xf;touch PWNED5;tar xf\"\n"
               "UNCOMPRESS \".bad\" \"\\tools\\fail.sh\"\n");
    host::map_drive('C', home.string());
    host::map_drive('D', disc.string());
    config_reset();
    language_reset();
    load_config('D', nullptr);
    stunzip_reset();
  }
  void TearDown() override {
    config_reset();
    fs::current_path(old_cwd);
    host::reset_drive_map();
    fs::remove_all(dir);
    ScreenTest::TearDown();
  }

  // The edit line's 40 columns.
  std::string edit_text() const { return text_at(8, 20, 40); }
  // The 40 columns of browser line n (0-7).
  std::string box_line(int n) const { return text_at(15 + n, 20, 40); }

  // Draws a phase and runs the dialogue; the keys must end it.
  int query(int phase, const char* source, std::string& dest) {
    init_scrn(phase);
    char src[160], out[80] = "";
    snprintf(src, sizeof src, "%s", source);
    int r = dest_query(src, out);
    dest = out;
    return r;
  }
  // The dialogue until its keys run dry: the screen stays as it was.
  void query_until_dry(int phase, const char* source) {
    init_scrn(phase);
    char src[160], out[80] = "";
    snprintf(src, sizeof src, "%s", source);
    EXPECT_THROW(dest_query(src, out), host::ScriptExhausted);
  }

  void run_unzip(const char* archive) {
    char a[160];
    snprintf(a, sizeof a, "%s", archive);
    unzip(a);
  }
};

// ------------------------------------------------------------ trim_dir

TEST(TrimDir, KeepsTheTailFromABackslash) {
  struct Case {
    const char* in;
    int gap;
    const char* out;
  } cases[] = {
      {"GAMES\\PACMAN.ZIP", 40, "GAMES\\PACMAN.ZIP"},
      {"0123456789", 10, "0123456789"},  // exactly gap: unchanged
      // 45 characters: the tail is the last 37; its first backslash starts it
      {"AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDDDDD", 40, "...\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDDDDD"},
      // no backslash within the last gap - 3 characters: they are kept
      {"X\\0123456789012345678901234567890123456789", 40, "...3456789012345678901234567890123456789"},
      {"ab\\cdefghij", 8, "...fghij"},  // the backslash lies before the last 5
      {"ab\\cdef\\ghi", 8, "...\\ghi"},
  };
  for (const auto& c : cases) {
    std::string got = trim_dir(c.in, c.gap, 1);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_LE(static_cast<int>(got.size()), c.gap) << c.in;
  }
}

// --------------------------------------------------------- suggestions

TEST_F(UnzipTest, SuggestionsFollowTheDiscsDirectories) {
  struct Case {
    const char* source;
    std::vector<std::string> slots;  // in Down order from the first
  } cases[] = {
      {"D:\\GAMES\\ARCADE\\PACMAN.ZIP",
       {"C:\\samples\\PACMAN", "C:\\samples\\GAMES\\PACMAN", "C:\\samples\\ARCADE\\PACMAN",
        "C:\\samples\\GAMES\\ARCADE\\PACMAN"}},
      {"D:\\PACMAN.ZIP", {"C:\\samples\\PACMAN"}},
      {"D:\\GAMES\\PACMAN.ZIP", {"C:\\samples\\PACMAN", "C:\\samples\\GAMES\\PACMAN"}},
      // only the archive's extension goes
      {"D:\\V1.2\\PKG", {"C:\\samples\\PKG", "C:\\samples\\V1.2\\PKG"}},
  };
  for (const auto& c : cases) {
    char src[100];
    snprintf(src, sizeof src, "%s", c.source);
    suggest_menu(src, 0);
    EXPECT_EQ(suggest_menu(nullptr, 0), c.slots[0]) << c.source;
    for (size_t i = 1; i < c.slots.size(); ++i) EXPECT_EQ(suggest_menu(nullptr, 1), c.slots[i]);
    // no last directory yet: Down wraps to the first, Up from the first
    // shows the last non-empty slot
    EXPECT_EQ(suggest_menu(nullptr, 1), c.slots[0]) << c.source;
    EXPECT_EQ(suggest_menu(nullptr, -1), c.slots.back()) << c.source;
  }
  // the root directory takes at most eight characters of the configured one
  snprintf(config.UNZIP_ROOT, sizeof config.UNZIP_ROOT, "%s", "collections");
  char src[] = "D:\\GAMES\\PACMAN.ZIP";
  suggest_menu(src, 0);
  EXPECT_STREQ(suggest_menu(nullptr, 0), "C:\\collecti\\PACMAN");
  EXPECT_STREQ(suggest_menu(nullptr, 1), "C:\\collecti\\GAMES\\PACMAN");
}

// The PACMAN dialogue: a copy sets the last directory used, and the next
// dialogue offers it as its fifth suggestion; Down and Up walk the slots.
TEST_F(UnzipTest, PacmanSuggestionsInTheDialogue) {
  write_file(disc / "GAMES" / "ARCADE" / "PACMAN.ZIP", "not really a zip");
  char src[] = "D:\\GAMES\\ARCADE\\PACMAN.ZIP";
  type("C:\\games\\last\r");
  keys({'x'});  // the key after the copy
  copyfile(src);
  EXPECT_TRUE(fs::exists(home / "games" / "last" / "PACMAN.ZIP"));
  EXPECT_STREQ(stunzip_last_dir_used(), "C:\\games\\last");

  const char* expected[] = {"C:\\samples\\PACMAN", "C:\\samples\\GAMES\\PACMAN",
                            "C:\\samples\\ARCADE\\PACMAN", "C:\\samples\\GAMES\\ARCADE\\PACMAN",
                            "C:\\games\\last", "C:\\samples\\PACMAN"};
  for (int downs = 0; downs < 6; ++downs) {
    std::vector<int> k(downs, KEY_DOWN);
    keys(k);
    query_until_dry(0, src);
    EXPECT_EQ(edit_text(), std::string(expected[downs]).append(40 - strlen(expected[downs]), ' '))
        << downs << " Down\n" << screen();
    // a fresh suggestion is highlighted: its text white on blue, the rest cyan
    EXPECT_EQ(attr(8, 20), 0x1F);
    EXPECT_EQ(attr(8, 20 + static_cast<int>(strlen(expected[downs]))), 0x3F);
  }
  keys({KEY_UP});
  query_until_dry(0, src);
  EXPECT_EQ(edit_text().substr(0, 14), "C:\\games\\last ") << screen();
  keys({KEY_UP, KEY_UP});
  query_until_dry(0, src);
  EXPECT_EQ(edit_text().substr(0, 34), "C:\\samples\\GAMES\\ARCADE\\PACMAN    ") << screen();
}

// ------------------------------------------------------- the dialogue

TEST_F(UnzipTest, UnzipDialogueScreen) {
  query_until_dry(0, "D:\\GAMES\\ARCADE\\PACMAN.ZIP");
  EXPECT_EQ(row_trim(1), std::string(28, ' ') + "Unzip: Destination Query") << screen();
  EXPECT_EQ(attr(1, 0), 0x1A);
  EXPECT_EQ(attr(1, 30), 0x1A);
  EXPECT_EQ(text_at(4, 19, 7), "Source:");
  EXPECT_EQ(text_at(5, 19, 26), "D:\\GAMES\\ARCADE\\PACMAN.ZIP");
  EXPECT_EQ(attr(5, 19), 0x0F);
  EXPECT_EQ(text_at(7, 19, 12), "Destination:");
  EXPECT_EQ(text_at(12, 10, 18), "Current Directory:");
  EXPECT_EQ(text_at(12, 50, 15), "Avail Diskspace");
  EXPECT_NE(row(13).find("Bytes", 50), std::string::npos) << screen();
  EXPECT_EQ(text_at(13, 10, 3), "C:\\");
  // edit line and its marks
  EXPECT_EQ(edit_text(), "C:\\samples\\PACMAN" + std::string(23, ' '));
  EXPECT_EQ(ch(8, 19), ' ');
  EXPECT_EQ(ch(8, 60), ' ');
  // search is not offered: greyed over the common bar
  EXPECT_EQ(text_at(24, 1, 22), "<S>-Srch  <R>-Rev Srch");
  EXPECT_EQ(attr(24, 1), 0x18);
  EXPECT_EQ(row(25).substr(0, 64),
            " <Enter>-Select/Begin To Uncompress File     <TAB>-Switch Window");
  EXPECT_EQ(attr(25, 0), 0x1F);
  EXPECT_EQ(attr(25, 1), 0x1A);   // '<'
  EXPECT_EQ(attr(25, 7), 0x1A);   // '>'
  EXPECT_EQ(attr(25, 8), 0x1F);   // '-'
  // the box
  EXPECT_EQ(ch(14, 19), 0xC9);
  EXPECT_EQ(text_at(14, 20, 11), "Dir Browser");
  EXPECT_EQ(ch(14, 31), 0xCD);
  EXPECT_EQ(ch(14, 59), 0xCD);
  EXPECT_EQ(ch(14, 60), 0xBB);
  EXPECT_EQ(ch(23, 19), 0xC8);
  EXPECT_EQ(ch(23, 40), 0xCD);
  EXPECT_EQ(ch(23, 60), 0xBC);
  EXPECT_EQ(ch(18, 19), 0xBA);
  EXPECT_EQ(ch(15, 60), 0x18);
  EXPECT_EQ(attr(15, 60), 0x78);
  EXPECT_EQ(ch(22, 60), 0x19);

  query_until_dry(2, "D:\\PACMAN.ZIP");
  EXPECT_EQ(row_trim(1), std::string(28, ' ') + "Copy: Destination Query") << screen();
  EXPECT_EQ(row(25).substr(0, 64),
            " <Enter>-Selec./Begin To Copy File           <TAB>-Switch Window");
}

TEST_F(UnzipTest, EditLineKeys) {
  const char* src = "D:\\GAMES\\PACMAN.ZIP";  // first suggestion C:\samples\PACMAN
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* dest;  // nullptr: the dialogue was given up
  } cases[] = {
      {"Enter takes the suggestion", {KEY_ENTER}, "C:\\samples\\PACMAN"},
      {"line feed too", {10}, "C:\\samples\\PACMAN"},
      {"a letter replaces the suggestion", {'x', 'y', KEY_ENTER}, "xy"},
      {"Backspace edits it", {KEY_BACKSPACE, KEY_BACKSPACE, KEY_ENTER}, "C:\\samples\\PACM"},
      {"Left then a letter inserts", {KEY_LEFT, 'Q', KEY_ENTER}, "C:\\samples\\PACMAQN"},
      {"Home then Del", {KEY_HOME, KEY_DEL, KEY_ENTER}, ":\\samples\\PACMAN"},
      {"Ins: typing overwrites", {KEY_HOME, KEY_INS, 'E', KEY_ENTER}, "E:\\samples\\PACMAN"},
      {"'?' once typing has begun is typed", {KEY_END, '?', KEY_ENTER}, "C:\\samples\\PACMAN?"},
      {"a '{' is typed after the suggestion", {'{', KEY_ENTER}, "C:\\samples\\PACMAN{"},
      {"trailing backslashes go", {'C', ':', '\\', 'a', '\\', '\\', KEY_ENTER}, "C:\\a"},
      {"a root keeps its backslash", {'C', ':', '\\', KEY_ENTER}, "C:\\"},
      {"Down then Enter", {KEY_DOWN, KEY_ENTER}, "C:\\samples\\GAMES\\PACMAN"},
      {"Down after typing", {'z', KEY_DOWN, KEY_ENTER}, "C:\\samples\\GAMES\\PACMAN"},
      {"Esc gives up", {'z', KEY_ESC}, nullptr},
      {"Esc on the suggestion", {KEY_ESC}, nullptr},
  };
  for (const auto& c : cases) {
    kb_state.overwrite = 0;
    keys(c.keys);
    std::string dest;
    int r = query(0, src, dest);
    EXPECT_EQ(keys_left(), 0u) << c.what;
    if (c.dest == nullptr) {
      EXPECT_EQ(r, 0) << c.what;
    } else {
      EXPECT_EQ(r, 1) << c.what;
      EXPECT_EQ(dest, c.dest) << c.what;
    }
  }
}

TEST_F(UnzipTest, TypingUnhighlightsAndInsModeShowsABlockCursor) {
  keys({KEY_END});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_TRUE(attr_run(8, 20, 40, 0x3F)) << screen();
  EXPECT_EQ(con().cursor_shape(), host::CursorShape::Underline);
  int r, c;
  con().get_cursor(r, c);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(c, 20 + 17);  // after "C:\samples\PACMAN"

  keys({KEY_INS});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_EQ(con().cursor_shape(), host::CursorShape::Block);
  kb_state.overwrite = 0;
}

TEST_F(UnzipTest, LongTextScrollsWithMarks) {
  std::string text = "C:\\" + std::string(60, 'a');  // 63 characters
  type(text);
  query_until_dry(0, "D:\\PACMAN.ZIP");
  // the caret at the end: the last 39 characters show, hidden text to the left
  EXPECT_EQ(ch(8, 19), 0x11) << screen();
  EXPECT_EQ(ch(8, 60), ' ');
  EXPECT_EQ(edit_text(), std::string(39, 'a') + " ");

  type(text);
  keys({KEY_HOME});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_EQ(ch(8, 19), ' ') << screen();
  EXPECT_EQ(ch(8, 60), 0x10);
  EXPECT_EQ(edit_text(), "C:\\" + std::string(37, 'a'));

  type(text);
  keys({KEY_HOME, KEY_END});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_EQ(ch(8, 19), 0x11) << screen();
  EXPECT_EQ(edit_text(), std::string(40, 'a'));  // the last 40 characters

  // the text holds at most 78 characters
  type(std::string(90, 'b'));
  keys({KEY_ENTER});
  std::string dest;
  EXPECT_EQ(query(0, "D:\\PACMAN.ZIP", dest), 1);
  EXPECT_EQ(dest, std::string(78, 'b'));
}

TEST_F(UnzipTest, QuestionMarkHelpsOnlyWhileHighlighted) {
  keys({'?'});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_GT(find_row("Unzip Menu: Directory name edit."), 0) << screen();
  EXPECT_GT(find_row("TAB         - Switch to directory browser window."), 0);
  EXPECT_GT(find_row("Enter       - Begin uncompress the selected file."), 0);
  EXPECT_EQ(find(25, "Press any key to continue..."), 0);
  EXPECT_EQ(attr(25, 0), 0x0F) << "bright white, as on the other help screens";

  // after the help the dialogue is back and the suggestion still counts
  // as untouched: a letter replaces it
  keys({'?', ' ', 'q', KEY_ENTER});
  std::string dest;
  EXPECT_EQ(query(2, "D:\\PACMAN.ZIP", dest), 1);
  EXPECT_EQ(dest, "q");

  keys({'?', 'x'});
  query_until_dry(2, "D:\\PACMAN.ZIP");
  EXPECT_EQ(row_trim(1), std::string(28, ' ') + "Copy: Destination Query") << screen();
  EXPECT_EQ(edit_text().substr(0, 18), "C:\\samples\\PACMAN ");
}

// The copy dialogue's help, line by line, white on black; the prompt grey.
TEST_F(UnzipTest, CopyHelpScreen) {
  keys({'?'});
  query_until_dry(2, "D:\\PACMAN.ZIP");
  const char* lines[] = {
      "View, Version 2.32",
      nullptr,  // the maker's line
      "",
      "Copy Menu: Directory name edit.",
      "",
      "Left Arrow  - Move cursor left one character.",
      "Right Arrow - Move cursor right one character.",
      "Up Arrow    - Suggest the last directory used for unzip.",
      "Down Arrow  - Suggest other destination directories.",
      "Home        - Jump to beginning of line.",
      "End         - Jump to end of line.",
      "",
      "TAB         - Switch to directory browser window.",
      "ESC         - Abort back to the file index menu.",
      "Alt-X       - Exit the view program.",
      "Enter       - Begin copy the selected file.",
  };
  for (int i = 0; i < static_cast<int>(std::size(lines)); ++i) {
    if (lines[i] != nullptr) {
      EXPECT_EQ(row_trim(i + 1), lines[i]) << screen();
    }
  }
  EXPECT_NE(row_trim(2), "");
  EXPECT_EQ(attr(1, 0), 0x0F);
  EXPECT_EQ(row_trim(25), "Press any key to continue...");
  EXPECT_EQ(attr(25, 0), 0x0F) << "bright white, as on the other help screens";
}

TEST_F(UnzipTest, AltXAndCtrlCEndTheProgram) {
  for (int key : {KEY_ALT_X, KEY_CTRL_C}) {
    keys({'a', key});
    std::string dest;
    try {
      query(0, "D:\\PACMAN.ZIP", dest);
      ADD_FAILURE() << "no exit";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 0);
      EXPECT_TRUE(e.console_restored);
    }
    video_init();
  }
}

// ---------------------------------------------------------- the browser

class DestBrowserTest : public UnzipTest {
 protected:
  void SetUp() override {
    UnzipTest::SetUp();
    fs::create_directories(home / "Alpha" / "sub");
    fs::create_directories(home / "beta");
    write_file(home / "notes.txt", std::string(1234, 'n'));
    write_file(home / "Alpha" / "in_alpha.txt", "a");
  }
  // Keys that open the browser at the root of drive C and choose a drive
  // there (after alpha and beta).
  std::vector<int> keys_to_drive(char letter) const {
    std::vector<std::string> drives = drive_lines();
    std::vector<int> k = {KEY_TAB};
    for (size_t i = 0; i < drives.size() && drives[i][2] != letter; ++i) k.push_back(KEY_DOWN);
    EXPECT_LT(k.size() - 1, drives.size()) << "no drive " << letter;
    k.insert(k.end(), {KEY_DOWN, KEY_DOWN, KEY_ENTER});
    return k;
  }
  // The entry lines of the drives, in drive order.
  std::vector<std::string> drive_lines() const {
    std::vector<std::string> out;
    for (char d : host::mapped_drives())
      if (host::drive_exists(d)) {
        char buf[41];
        snprintf(buf, sizeof buf, "[-%c-]         <Drive>%19s", d, "");
        out.push_back(buf);
      }
    return out;
  }
};

TEST_F(DestBrowserTest, RootListsDirectoriesDrivesAndGreyedFiles) {
  keys({KEY_TAB});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  std::vector<std::string> drives = drive_lines();
  ASSERT_GE(drives.size(), 3u);  // C, D, Z at least
  EXPECT_EQ(box_line(0).substr(0, 26), "alpha         <DIR>       ") << screen();
  EXPECT_EQ(box_line(1).substr(0, 26), "beta          <DIR>       ");
  EXPECT_EQ(box_line(0).substr(26, 8).find('-'), 2u);  // a date mm-dd-yy
  for (size_t i = 0; i < drives.size() && i < 6; ++i) EXPECT_EQ(box_line(2 + i), drives[i]);
  // no "<Parent Dir>" at a root
  EXPECT_EQ(find_row("<Parent Dir>"), 0);
  // the bar on the first entry, white on blue
  EXPECT_EQ(attr(15, 20), 0x1F);
  EXPECT_EQ(attr(16, 20), 0x0F);
  // scroll indicator: thumb at row 16 for the first entry
  EXPECT_EQ(ch(16, 60), 0xB2);
  for (int r = 17; r <= 21; ++r) EXPECT_EQ(ch(r, 60), 0xB0) << r;

  keys({KEY_TAB, KEY_END});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  // the last entry is the file, greyed, on a shaded bar; the thumb at 21
  int ttl = 2 + static_cast<int>(drives.size()) + 1;
  int line = std::min(ttl, 8) - 1;
  EXPECT_EQ(box_line(line), "notes.txt          1,234  " + box_line(line).substr(26, 14)) << screen();
  EXPECT_EQ(attr(15 + line, 20), 0x18);
  EXPECT_EQ(ch(21, 60), 0xB2);
  if (line > 0) {
    EXPECT_EQ(attr(15 + line - 1, 20), 0x0F);
  }

  // when the edit line has the keys, files are dark grey and no bar shows
  keys({KEY_TAB, KEY_END, KEY_ESC});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_EQ(attr(15 + line, 20), 0x08) << screen();
  EXPECT_EQ(attr(15, 20), 0x0F);
}

TEST_F(DestBrowserTest, EnterWalksDirectoriesAndTabYanksTheDirectory) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* dest;
  } cases[] = {
      {"TAB at once yanks the root", {KEY_TAB, KEY_TAB, KEY_ENTER}, "C:\\"},
      {"into alpha", {KEY_TAB, KEY_ENTER, KEY_TAB, KEY_ENTER}, "C:\\alpha"},
      {"alpha then sub", {KEY_TAB, KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_TAB, KEY_ENTER},
       "C:\\alpha\\sub"},
      {"sub then .. is alpha",
       {KEY_TAB, KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_TAB, KEY_ENTER}, "C:\\alpha"},
      {"alpha then .. is the root", {KEY_TAB, KEY_ENTER, KEY_ENTER, KEY_TAB, KEY_ENTER}, "C:\\"},
      {"Enter on a file does nothing",
       {KEY_TAB, KEY_ENTER, KEY_END, KEY_ENTER, KEY_TAB, KEY_ENTER}, "C:\\alpha"},
      {"Esc in the browser leaves the text",
       {KEY_TAB, KEY_ENTER, KEY_ESC, KEY_ENTER}, "C:\\samples\\PACMAN"},
      {"the yanked directory is edited like a suggestion",
       {KEY_TAB, KEY_ENTER, KEY_TAB, 'X', KEY_ENTER}, "X"},
  };
  for (const auto& c : cases) {
    keys(c.keys);
    std::string dest;
    EXPECT_EQ(query(0, "D:\\PACMAN.ZIP", dest), 1) << c.what;
    EXPECT_EQ(dest, c.dest) << c.what << "\n" << screen();
    EXPECT_EQ(keys_left(), 0u) << c.what;
  }
}

TEST_F(DestBrowserTest, SubdirectoryShowsParentAndCurrentDirectory) {
  keys({KEY_TAB, KEY_ENTER});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_EQ(box_line(0), "..            <Parent Dir>              ") << screen();
  EXPECT_EQ(box_line(1).substr(0, 19), "sub           <DIR>");
  EXPECT_EQ(text_at(13, 10, 40), "C:\\alpha" + std::string(32, ' '));
  // the directory shows in the edit line as a suggestion
  EXPECT_EQ(edit_text(), "C:\\alpha" + std::string(32, ' '));
  EXPECT_EQ(attr(8, 20), 0x1F);
  EXPECT_EQ(attr(8, 28), 0x3F);
}

TEST_F(DestBrowserTest, KeysMoveTheBarAndScroll) {
  for (int i = 0; i < 20; ++i) fs::create_directories(home / ("d" + std::to_string(100 + i)));
  // entries: alpha, beta, d100..d119, the drives, notes.txt
  int drives = static_cast<int>(drive_lines().size());
  int ttl = 22 + drives + 1;
  struct Case {
    const char* what;
    std::vector<int> keys;
    int top;  // entry on the first line
    int bar;  // line of the bar
  } cases[] = {
      {"Down", {KEY_DOWN, KEY_DOWN}, 0, 2},
      {"Down to the eighth line scrolls", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN,
                                           KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, 2, 7},
      {"Up at the top line scrolls back", {KEY_PGDN, KEY_UP}, 7, 0},
      {"Up moves the bar first", {KEY_PGDN, KEY_DOWN, KEY_DOWN, KEY_UP}, 8, 1},
      {"Up at the first entry stays", {KEY_UP}, 0, 0},
      {"PgDn", {KEY_PGDN}, 8, 0},
      {"PgDn near the end: last page, bar on the last", {KEY_PGDN, KEY_PGDN, KEY_PGDN, KEY_PGDN},
       ttl - 8, 7},
      {"PgUp from the second page goes to the first entry", {KEY_PGDN, KEY_DOWN, KEY_PGUP}, 0, 0},
      {"PgUp from the third page", {KEY_PGDN, KEY_PGDN, KEY_PGUP}, 8, 0},
      {"End", {KEY_END}, ttl - 8, 7},
      {"Home", {KEY_END, KEY_HOME}, 0, 0},
      {"Down at the last entry stays", {KEY_END, KEY_DOWN}, ttl - 8, 7},
      {"other keys are ignored", {'x', KEY_F1}, 0, 0},
  };
  auto name_of = [&](int idx) -> std::string {
    if (idx == 0) return "alpha";
    if (idx == 1) return "beta";
    if (idx < 22) return "d" + std::to_string(100 + idx - 2);
    if (idx < 22 + drives) return std::string("[-") + drive_lines()[idx - 22][2] + "-]";
    return "notes.txt";
  };
  for (const auto& c : cases) {
    std::vector<int> k = {KEY_TAB};
    k.insert(k.end(), c.keys.begin(), c.keys.end());
    keys(k);
    query_until_dry(0, "D:\\PACMAN.ZIP");
    std::string first = name_of(c.top);
    EXPECT_EQ(box_line(0).substr(0, first.size()), first) << c.what << "\n" << screen();
    for (int l = 0; l < 8; ++l) {
      bool file = c.top + l == ttl - 1;
      uint8_t want = l == c.bar ? (file ? 0x18 : 0x1F) : (file ? 0x08 : 0x0F);
      EXPECT_EQ(attr(15 + l, 20), want) << c.what << " line " << l;
    }
    // the thumb follows the selected entry
    int sel = c.top + c.bar;
    int thumb = 16 + (sel + 1) * 100 / ttl * 5 / 100;
    EXPECT_EQ(ch(thumb, 60), 0xB2) << c.what;
  }
}

TEST_F(DestBrowserTest, FewEntriesEndPutsTheBarOnTheLast) {
  // a root with one directory and no files: entries = 1 + drives
  fs::remove_all(home / "Alpha");
  fs::remove(home / "notes.txt");
  int ttl = 1 + static_cast<int>(drive_lines().size());
  ASSERT_LE(ttl, 8);
  keys({KEY_TAB, KEY_END});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_EQ(attr(15 + ttl - 1, 20), 0x1F) << screen();
  EXPECT_EQ(attr(15, 20), 0x0F);
  keys({KEY_TAB, KEY_PGDN});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_EQ(attr(15 + ttl - 1, 20), 0x1F) << screen();
  EXPECT_EQ(box_line(ttl), std::string(40, ' '));  // unused line
}

TEST_F(DestBrowserTest, DriveChangeChangesSuggestionsAndFreeSpace) {
  write_file(disc / "ONDISC" / "x.txt", "x");
  std::vector<int> k = keys_to_drive('D');
  keys(k);
  query_until_dry(0, "D:\\GAMES\\PACMAN.ZIP");
  EXPECT_EQ(text_at(13, 10, 3), "D:\\") << screen();
  EXPECT_EQ(box_line(0).substr(0, 6), "ondisc");
  EXPECT_EQ(stunzip_target_drv(), 'D');
  EXPECT_NE(text_at(13, 50, 20).find("Bytes"), std::string::npos);

  // back in the edit line, every suggestion names drive D
  stunzip_reset();
  k.push_back(KEY_ESC);
  k.push_back(KEY_DOWN);
  k.push_back(KEY_ENTER);
  keys(k);
  std::string dest;
  ASSERT_EQ(query(0, "D:\\GAMES\\PACMAN.ZIP", dest), 1);
  EXPECT_EQ(dest, "D:\\samples\\GAMES\\PACMAN");
}

TEST_F(DestBrowserTest, FreeSpaceFollowsTheChosenDrive) {
  // drive E on another file system where there is one (a RAM disk)
  fs::path other = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : dir / "e";
  fs::create_directories(other);
  host::map_drive('E', other.string());
  // Other tests write files meanwhile: free space is compared to within
  // 256 MiB, which still tells two file systems apart.
  auto bytes = [](const std::string& text) {
    long long n = 0;
    for (char c : text.substr(0, text.find(' ')))
      if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    return n;
  };
  auto near = [](long long a, long long b) { return std::llabs(a - b) <= (1LL << 28); };
  query_until_dry(0, "D:\\PACMAN.ZIP");
  long long c_space = bytes(get_avail_dspace('C'));
  EXPECT_TRUE(near(bytes(text_at(13, 50, 20)), c_space)) << screen();

  keys(keys_to_drive('E'));
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_EQ(text_at(13, 10, 3), "E:\\") << screen();
  long long e_space = bytes(get_avail_dspace('E'));
  long long on_screen = bytes(text_at(13, 50, 20));
  EXPECT_TRUE(near(on_screen, e_space)) << screen();
  if (!near(e_space, c_space)) {
    EXPECT_FALSE(near(on_screen, c_space));
  }
}

TEST_F(DestBrowserTest, HelpAndAltX) {
  keys({KEY_TAB, 'h'});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_GT(find_row("Unzip Menu: Directory Browswer."), 0) << screen();
  EXPECT_GT(find_row("TAB         - Yank current directory to edit window."), 0);

  // 'H' too, the help line by line
  keys({KEY_TAB, 'H'});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  const char* lines[] = {
      "Unzip Menu: Directory Browswer.",
      "",
      "Up Arrow    - Prev file.",
      "Down Arrow  - Next file.",
      "PgUp        - Prev Page.",
      "PgDn        - Next Page.",
      "Home        - Jump to beginning of file list.",
      "End         - Jump to end of file list.",
      "",
      "ESC         - Abort back to dir edit window.",
      "Alt-X       - Exit the view program.",
      "TAB         - Yank current directory to edit window.",
      "Enter       - Enter directory, or change drive.",
  };
  EXPECT_EQ(row_trim(1), "View, Version 2.32") << screen();
  for (int i = 0; i < static_cast<int>(std::size(lines)); ++i)
    EXPECT_EQ(row_trim(4 + i), lines[i]) << screen();
  EXPECT_EQ(row_trim(25), "Press any key to continue...");
  EXPECT_EQ(attr(25, 0), 0x0F) << "bright white, as on the other help screens";

  keys({KEY_TAB, '?', ' ', KEY_TAB, KEY_ENTER});
  std::string dest;
  EXPECT_EQ(query(0, "D:\\PACMAN.ZIP", dest), 1);
  EXPECT_EQ(dest, "C:\\");

  keys({KEY_TAB, KEY_ALT_X});
  try {
    query(0, "D:\\PACMAN.ZIP", dest);
    ADD_FAILURE() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
  video_init();
}

// ------------------------------------------------------------- the copy

TEST_F(UnzipTest, CopyIntoNewDirectoriesAndFailures) {
  write_file(disc / "DOCS" / "READ ME.TXT", "copied text\n");
  write_file(home / "plainfile", "x");
  char src[] = "D:\\DOCS\\READ ME.TXT";

  type("  C:\\new\\deep\\dir  \r");
  keys({'k'});
  copyfile(src);
  EXPECT_EQ(read_file(home / "new" / "deep" / "dir" / "READ ME.TXT"), "copied text\n");
  EXPECT_EQ(row_trim(1), std::string(31, ' ') + "Copy: Copying File") << screen();
  EXPECT_EQ(find(3, "Copying file...."), 0) << screen();
  EXPECT_GT(find_row("Press any key to continue..."), 0);
  EXPECT_EQ(keys_left(), 0u);

  struct Case {
    const char* typed;
    std::vector<int> more_keys;  // after Enter
    const char* message;
  } cases[] = {
      {"nodrive", {KEY_ENTER, 'k'}, "Invalid pathname nodrive"},
      {"Q:\\x", {KEY_ENTER, 'k'}, "'Q' is not a valid drive."},
      {"C:\\plainfile\\sub", {'k'}, "Cannot create the directory C:\\plainfile\\sub."},
  };
  for (const auto& c : cases) {
    host::map_drive('Q', "");
    type(c.typed);
    keys({KEY_ENTER});
    keys(c.more_keys);
    copyfile(src);
    EXPECT_GT(find_row(c.message), 0) << c.typed << "\n" << screen();
    EXPECT_EQ(keys_left(), 0u) << c.typed;
  }
  EXPECT_FALSE(fs::exists(home / "plainfile" / "sub"));

  // onto itself: refused, the file keeps its contents
  type("D:\\DOCS\r");
  keys({'k'});
  copyfile(src);
  EXPECT_GT(find_row("The file cannot be copied onto itself."), 0) << screen();
  EXPECT_EQ(read_file(disc / "DOCS" / "READ ME.TXT"), "copied text\n");
}

// ------------------------------------------- uncompress and the index

class UnzipIndexTest : public UnzipTest {
 protected:
  // The expected index of `dest` with these entry lines.
  static std::string index_text(const std::string& dest, const std::vector<std::string>& entries) {
    std::string rule(80, '=');
    char buf[200];
    std::string s = rule + "\n";
    snprintf(buf, sizeof buf, "|%-78s|\n", "Directory");
    s += buf;
    snprintf(buf, sizeof buf, "|  %-76s|\n", dest.c_str());
    s += buf;
    s += "|" + std::string(78, ' ') + "|\n";
    s += "|Filename                   File Size     Date        Description              |\n";
    s += rule + "\n";
    for (const auto& e : entries) s += e + "\n";
    return s;
  }
  static std::string entry(const std::string& name, const std::string& size,
                           const std::string& date, const std::string& desc) {
    char buf[200];
    snprintf(buf, sizeof buf, "%-25.25s %12.12s %9.9s %s", name.c_str(), size.c_str(),
             date.c_str(), desc.c_str());
    return buf;
  }
  // Gives a file a fixed date (5 March 1995, noon).
  static void date_it(const fs::path& p) {
    host::DosDateTime dt;
    dt.date = static_cast<uint16_t>(((1995 - 1980) << 9) | (3 << 5) | 5);
    dt.time = static_cast<uint16_t>(12 << 11);
    ASSERT_EQ(host::set_file_datetime(p.string(), dt), 0);
  }
};

TEST(UnzipIndexKinds, PriorityAndDescription) {
  struct Case {
    const char* name;
    int value;
    const char* desc;
  } cases[] = {
      {"prog.exe", 1, "Executable program."},
      {"PROG.COM", 2, "Executable program."},
      {"run.bat", 3, "Executable batch file."},
      {"readme.txt", 6, "Probable documentation file."},
      {"README.EXE", 1, "Executable program."},  // the ending is tried first
      {"readme", 6, "Probable documentation file."},
      {"notes.txt", 4, "Probable text file. (Doc?)"},
      {"manual.DOC", 5, "Probable documentation file."},
      {"Read.Me", 7, "Probable documentation file."},
      {"file_id.diz", 8, "Description file."},
      {"x.diz", 0, ""},
      {"txt", 0, ""},  // shorter than four: no ending
      {".txt", 4, "Probable text file. (Doc?)"},
      {"data.bin", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(priority_val(c.name), c.value) << c.name;
    EXPECT_STREQ(find_descript(c.name), c.desc) << c.name;
  }
}

TEST_F(UnzipIndexTest, WritesTheTreeDepthFirstInItsOrder) {
  fs::path d = home / "dest";
  std::vector<std::pair<std::string, size_t>> files = {
      {"data.bin", 1000},   {"b.txt", 5},      {"a.txt", 1234567}, {"README.TXT", 10},
      {"FILE_ID.DIZ", 3},   {"read.me", 4},    {"z.exe", 7},       {"y.com", 8},
      {"x.bat", 9},         {"guide.doc", 11}, {"fdindex._qx", 1},
      {"docs/api/readme.txt", 2}, {"docs/intro.txt", 6}, {"aaa/z.txt", 1},
      {"docs/a_rather_long_file_name_indeed.txt", 12}, {"my notes.txt", 13},
      {"docs/two words/x.txt", 14},
  };
  for (const auto& [name, size] : files) {
    write_file(d / name, std::string(size, 'x'));
    date_it(d / name);
  }
  fs::create_directories(d / "empty");
  // a link to a directory outside: listed nowhere, never walked
  fs::create_directory_symlink(outside, d / "zlink");
  char target[] = "C:\\dest";
  ASSERT_EQ(generate_findex(target), 1);
  std::string want = index_text(
      "C:\\dest",
      {entry("file_id.diz", "3", "03-05-95", "Description file."),
       entry("read.me", "4", "03-05-95", "Probable documentation file."),
       entry("readme.txt", "10", "03-05-95", "Probable documentation file."),
       entry("guide.doc", "11", "03-05-95", "Probable documentation file."),
       entry("a.txt", "1,234,567", "03-05-95", "Probable text file. (Doc?)"),
       entry("b.txt", "5", "03-05-95", "Probable text file. (Doc?)"),
       entry("\"my notes.txt\"", "13", "03-05-95", "Probable text file. (Doc?)"),
       entry("x.bat", "9", "03-05-95", "Executable batch file."),
       entry("y.com", "8", "03-05-95", "Executable program."),
       entry("z.exe", "7", "03-05-95", "Executable program."),
       entry("data.bin", "1,000", "03-05-95", ""),
       entry("aaa\\z.txt", "1", "03-05-95", "Probable text file. (Doc?)"),
       // a name longer than its column stands whole on its own line
       "docs\\a_rather_long_file_name_indeed.txt\n" +
           entry("", "12", "03-05-95", "Probable text file. (Doc?)"),
       entry("docs\\intro.txt", "6", "03-05-95", "Probable text file. (Doc?)"),
       entry("docs\\api\\readme.txt", "2", "03-05-95", "Probable documentation file."),
       entry("\"docs\\two words\\x.txt\"", "14", "03-05-95", "Probable text file. (Doc?)")});
  EXPECT_EQ(read_file(d / "fdindex._qx"), want);
}

TEST_F(UnzipIndexTest, DriveRootAndUncreatableIndex) {
  write_file(home / "only.txt", "1");
  date_it(home / "only.txt");
  char root[] = "C:\\";
  ASSERT_EQ(generate_findex(root), 1);
  EXPECT_EQ(read_file(home / "fdindex._qx"),
            index_text("C:\\", {entry("only.txt", "1", "03-05-95", "Probable text file. (Doc?)")}));

  keys({'k'});
  char missing[] = "C:\\no\\such";
  EXPECT_EQ(generate_findex(missing), 0);
  EXPECT_GT(find_row("Can't create file C:\\no\\such\\fdindex._qx."), 0) << screen();
  EXPECT_EQ(keys_left(), 0u);
}

// Uncompressing through the configured programs, the index screen, Alt-R.
class UncompressTest : public UnzipIndexTest {
 protected:
  void SetUp() override {
    UnzipIndexTest::SetUp();
    fs::path src = dir / "src";
    write_file(src / "README.TXT", "read me first\n");
    write_file(src / "sub" / "code.c", "int main;\n");
    fs::create_symlink(outside / "keep.txt", src / "filelink");
    fs::create_directory_symlink(outside, src / "dirlink");
    fs::create_symlink(outside / "keep.txt", src / "fdindex._qx");
    fs::create_directories(disc / "ARC");
    run_in(src, "tar cf '" + (disc / "ARC" / "PKG.TAR").string() +
                    "' README.TXT sub filelink dirlink fdindex._qx");
    run_in(src, "zip -qry '" + (disc / "ARC" / "PKG.ZIP").string() + "' README.TXT sub");
  }
  // The first suggestion for D:\ARC\PKG.*
  fs::path dest() const { return home / "samples" / "PKG"; }
};

TEST_F(UncompressTest, TarAndZipUnpackIntoTheSuggestionAndShowTheIndex) {
  struct Case {
    const char* archive;
    const char* title;
  } cases[] = {
      {"D:\\ARC\\PKG.TAR", "Unzipped Contents of PKG.TAR"},
      {"D:\\ARC\\PKG.ZIP", "Unzipped Contents of PKG.ZIP"},
  };
  for (const auto& c : cases) {
    keys({KEY_ENTER, KEY_ESC});
    run_unzip(c.archive);
    EXPECT_EQ(keys_left(), 0u) << c.archive;
    EXPECT_EQ(read_file(dest() / "README.TXT"), "read me first\n") << c.archive;
    EXPECT_TRUE(fs::exists(dest() / "sub" / "code.c")) << c.archive;
    EXPECT_FALSE(fs::exists(dest() / "fdindex._qx")) << c.archive;  // deleted afterwards
    // the tar archive's link named like the index was not written through
    EXPECT_EQ(read_file(outside / "keep.txt"), "outside the destination\n") << c.archive;
    EXPECT_STREQ(stunzip_last_dir_used(), "C:\\samples\\PKG");
    int title_col = 40 - static_cast<int>(strlen(c.title)) / 2;
    EXPECT_EQ(find(1, c.title), title_col) << screen();
    EXPECT_EQ(row_trim(2), std::string(80, '='));
    char line4[81];
    snprintf(line4, sizeof line4, "|  %-76s|", "C:\\samples\\PKG");
    EXPECT_EQ(row(4), line4);
    EXPECT_EQ(row(8).substr(0, 11), "readme.txt ") << screen();
    EXPECT_GT(find_row("<Alt-R>-Remove Current Directory"), 0);
    fs::remove_all(home / "samples");
  }
}

// The program runs on the screen of its phase, in the destination, whose
// drive becomes the browser's drive.
TEST_F(UncompressTest, UncompressScreenAndDestinationDrive) {
  host::map_drive('E', (dir / "e").string());
  fs::create_directories(dir / "e");
  char src[] = "D:\\ARC\\PKG.TAR";
  char dest[80] = "e:\\unpacked";
  EXPECT_EQ(uncompress(src, dest), 1);
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_EQ(row_trim(1), std::string(27, ' ') + "Unzip: Uncompressing File") << screen();
  EXPECT_EQ(attr(1, 30), 0x1A);
  EXPECT_EQ(find(3, "Please wait while files are being uncompressed..."), 0) << screen();
  EXPECT_EQ(row_trim(24), "");  // no command bar in this phase
  EXPECT_TRUE(fs::exists(dir / "e" / "unpacked" / "README.TXT"));
  EXPECT_EQ(stunzip_target_drv(), 'E');
  EXPECT_STREQ(stunzip_last_dir_used(), "e:\\unpacked");
}

TEST_F(UncompressTest, SelfExtractingArchiveRunsAsItself) {
  // a program that unpacks into the directory it runs in
  fs::path sfx = disc / "ARC" / "SELF'X.EXE";
  write_file(sfx, "#!/bin/sh\necho \"$@\" > made_by_sfx.txt\n");
  fs::permissions(sfx, fs::perms::owner_all, fs::perm_options::add);
  keys({KEY_ENTER, KEY_ESC});
  run_unzip("D:\\ARC\\SELF'X.EXE");
  EXPECT_EQ(keys_left(), 0u);
  // run with no arguments, in the destination
  EXPECT_EQ(read_file(home / "samples" / "SELF'X" / "made_by_sfx.txt"), "\n");
  EXPECT_GT(find(1, "Unzipped Contents of SELF'X.EXE"), 0) << screen();
  EXPECT_EQ(row(8).substr(0, 16), "made_by_sfx.txt ") << screen();
}

TEST_F(UncompressTest, IndexScreenHelpAndKeysOfOtherScreens) {
  // Alt-G and F7 do nothing here; '?' shows the help of this screen
  keys({KEY_ENTER, KEY_ALT_G, KEY_F7, '?'});
  EXPECT_THROW(run_unzip("D:\\ARC\\PKG.TAR"), host::ScriptExhausted);
  scrollview_done();
  EXPECT_GT(find_row("Enter       - View a text file, or executes a program."), 0) << screen();
  EXPECT_GT(find_row("Alt-R       - Remove the current directory."), 0);
  EXPECT_EQ(find_row("Alt-G       - Toggle"), 0);
}

TEST_F(UncompressTest, DestinationTypedWithBlanksAround) {
  type("  C:\\spaced\\  \r");
  keys({KEY_ESC});
  run_unzip("D:\\ARC\\PKG.TAR");
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_TRUE(fs::exists(home / "spaced" / "README.TXT"));
  EXPECT_FALSE(fs::exists(home / "spaced" / "fdindex._qx"));
  char line4[81];
  snprintf(line4, sizeof line4, "|  %-76s|", "C:\\spaced");
  EXPECT_EQ(row(4), line4) << screen();
  EXPECT_STREQ(stunzip_last_dir_used(), "C:\\spaced");
}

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

TEST_F(UncompressTest, AltRNoKeepsEverythingAndAltXEnds) {
  keys({KEY_ENTER, KEY_ALT_R, 'n', KEY_ESC});
  run_unzip("D:\\ARC\\PKG.TAR");
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_TRUE(fs::exists(dest() / "README.TXT"));
  EXPECT_GT(find(1, "Unzipped Contents of PKG.TAR"), 0) << screen();  // repainted
  fs::remove_all(home / "samples");

  for (int key : {KEY_ALT_X, KEY_CTRL_C}) {
    keys({KEY_ENTER, key});
    try {
      run_unzip("D:\\ARC\\PKG.TAR");
      ADD_FAILURE() << "no exit on " << key;
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1) << key;
    }
    video_init();
    EXPECT_TRUE(fs::exists(dest() / "README.TXT")) << key;
    EXPECT_FALSE(fs::exists(dest() / "fdindex._qx")) << key;
  }
}

TEST_F(UncompressTest, ArchiveNameReachesTheShellOnlyQuoted) {
  const char* name = "it's $(touch PWNED);touch PWNED2 `touch PWNED3`.tar";
  fs::copy_file(disc / "ARC" / "PKG.TAR", disc / "ARC" / name);
  std::string src = std::string("D:\\ARC\\") + name;
  // a destination of its own, typed
  type("C:\\q;touch${IFS}PWNED4\r");
  keys({KEY_ESC});
  run_unzip(src.c_str());
  EXPECT_TRUE(fs::exists(home / "q;touch${IFS}PWNED4" / "README.TXT"));
  // the arguments a disc configures for its program are quoted one by one
  fs::copy_file(disc / "ARC" / "PKG.TAR", disc / "ARC" / "PKG.PWN");
  keys({KEY_ENTER, 'k', KEY_ESC});  // tar refuses the option: a key after its status
  run_unzip("D:\\ARC\\PKG.PWN");
  EXPECT_EQ(keys_left(), 0u);
  for (const fs::path& where : {home, home / "q;touch${IFS}PWNED4", dest(), disc / "ARC",
                                fs::path(old_cwd)})
    for (const char* p : {"PWNED", "PWNED2", "PWNED3", "PWNED4", "PWNED5"})
      EXPECT_FALSE(fs::exists(where / p)) << where / p;
}

TEST_F(UncompressTest, FailuresOfTheDestinationAndOfTheProgram) {
  write_file(home / "plainfile", "x");
  // a directory that cannot be created: the message, then one key
  type("C:\\plainfile\\x\r");
  keys({KEY_ENTER});
  run_unzip("D:\\ARC\\PKG.TAR");
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_GT(find_row("Cannot create the directory C:\\plainfile\\x."), 0) << screen();
  EXPECT_GT(find_row("Press the ENTER key to return to File Index Menu."), 0);
  EXPECT_STREQ(stunzip_last_dir_used(), "");

  // an invalid path: validate's message only
  type("C:\\a b\r");
  keys({KEY_ENTER});
  run_unzip("D:\\ARC\\PKG.TAR");
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_GT(find_row("C:\\a b is not a valid pathname."), 0) << screen();

  // a program that cannot be found: its status waits for a key, then the
  // (empty) destination is indexed and shown
  write_file(disc / "ARC" / "X.XYZ", "?");
  keys({KEY_ENTER, 'k', KEY_ESC});
  run_unzip("D:\\ARC\\X.XYZ");
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_GT(find(1, "Unzipped Contents of X.XYZ"), 0) << screen();
  EXPECT_TRUE(fs::is_directory(home / "samples" / "X"));
}

TEST_F(UncompressTest, ProgramThatFailsShowsItsStatusAndWaitsForAKey) {
  write_file(disc / "tools" / "fail.sh", "#!/bin/sh\necho unpacking \"$1\" >&2\nexit 3\n");
  fs::permissions(disc / "tools" / "fail.sh", fs::perms::owner_all, fs::perm_options::add);
  for (const char* name : {"X.XYZ", "X.BAD", "PKG.TAR"}) write_file(disc / "ARC" / name, "?");
  fs::copy_file(disc / "ARC" / "PKG.ZIP", disc / "ARC" / "OK.ZIP");
  struct {
    const char* archive;
    const char* notice;  // on the last row; nullptr: the index follows at once
  } cases[] = {
      {"D:\\ARC\\X.XYZ", "The program ended with status 127.  Press any key to return"},
      {"D:\\ARC\\X.BAD", "The program ended with status 3.  Press any key to return"},
      {"D:\\ARC\\PKG.TAR", "The program ended with status 2.  Press any key to return"},
      {"D:\\ARC\\OK.ZIP", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    keys({KEY_ENTER});  // the suggested destination; then the keys run out
    EXPECT_THROW(run_unzip(c.archive), host::ScriptExhausted);
    scrollview_done();
    if (c.notice) {
      EXPECT_EQ(row_trim(25), c.notice) << screen();
      EXPECT_EQ(attr(25, 79), 0x70);
      EXPECT_EQ(find(1, "Unzipped Contents"), -1) << "the index waits for the key";
    } else {
      EXPECT_GT(find(1, "Unzipped Contents of OK.ZIP"), 0) << screen();
    }
    fs::remove_all(home / "samples");
  }
}

// Makes every later fork of this process fail (EAGAIN), so the command
// processor cannot be started; false when the system refuses the filter.
// Clones that share the address space (threads, and the sanitizers' helper
// at exit) still work.
bool forbid_fork() {
  std::vector<sock_filter> f = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_VM, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
  };
  auto refuse = [&f](unsigned nr, unsigned err) {
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | err));
  };
#ifdef SYS_clone3
  refuse(SYS_clone3, ENOSYS);  // the C library falls back to clone
#endif
#ifdef SYS_fork
  refuse(SYS_fork, EAGAIN);
#endif
#ifdef SYS_vfork
  refuse(SYS_vfork, EAGAIN);
#endif
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog prog{static_cast<unsigned short>(f.size()), f.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

TEST_F(UncompressTest, CommandProcessorThatCannotStartEndsTheProgram) {
  // can this system take the filter?
  pid_t probe = fork();
  if (probe == 0) _exit(forbid_fork() && fork() < 0 ? 0 : 1);
  int st = 0;
  waitpid(probe, &st, 0);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) GTEST_SKIP() << "no seccomp filters here";

  GTEST_FLAG_SET(death_test_style, "fast");
  keys({KEY_ENTER});
  EXPECT_EXIT(
      run_as_main([&] {
        forbid_fork();
        run_unzip("D:\\ARC\\PKG.TAR");
      }),
      ::testing::ExitedWithCode(255),
      "Cannot execute program .*tar.* xf '?/.*PKG\\.TAR'?\\.\nExiting program\\.\\.\\.\\.\\.");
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

// ------------------------------------------------- at every screen size

class UnzipSizes : public UnzipTest, public ::testing::WithParamInterface<ConsoleSize> {
 protected:
  ConsoleSize console_size() const override { return GetParam(); }
};

// The copy dialogue keeps its layout from the top-left corner; its bars are
// the last two rows, and on 24 rows the browser box has one line less so
// that its frame stays clear of them.
TEST_P(UnzipSizes, CopyDialogueKeepsItsLayoutWithTheBarsAtTheBottom) {
  write_file(disc / "A.TXT", "a\n");
  for (int i = 0; i < 12; ++i) fs::create_directories(home / ("dir" + std::to_string(10 + i)));
  query_until_dry(2, "D:\\A.TXT");
  const std::string title = "Copy: Destination Query";
  EXPECT_EQ(find(1, title), (cols() - static_cast<int>(title.size())) / 2) << screen();
  EXPECT_EQ(find(4, "Source:"), 19);
  EXPECT_EQ(find(7, "Destination:"), 19);
  EXPECT_EQ(ch(14, 19), 0xC9) << screen();
  const int lines = rows() >= 25 ? 8 : 7;
  EXPECT_EQ(ch(15 + lines, 19), 0xC8) << "the box's lower frame\n" << screen();
  EXPECT_EQ(ch(15 + lines - 1, 60), 0x19) << screen();
  EXPECT_EQ(box_line(lines - 1).substr(0, 5), "dir1" + std::to_string(lines - 1)) << screen();
  EXPECT_EQ(find(bar_row(), "<S>-Srch  <R>-Rev Srch"), 1) << screen();
  EXPECT_EQ(find(bar_row(), "Home  Up  PgUp"), cols() - 14) << screen();
  EXPECT_EQ(find(rows(), " <Enter>-Selec./Begin To Copy File"), 0) << screen();
  EXPECT_EQ(find(rows(), "End  Down PgDn"), cols() - 14) << screen();
}

// The index of unpacked files is a scrolling screen like the others.
TEST_P(UnzipSizes, UnpackedIndexFillsTheTerminal) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "file" + std::to_string(100 + i) + ".txt  " + std::string(140, 'x') + "\n";
  write_file(home / "out" / "fdindex._qx", text);
  char path[] = "C:\\out\\fdindex._qx";
  char name[] = "ARC.ZIP";
  keys({KEY_END});
  EXPECT_THROW(view_findex_qx(path, name), host::ScriptExhausted);
  EXPECT_GE(find(1, "Unzipped Contents of ARC.ZIP"), 0) << screen();
  EXPECT_EQ(row(rows() - 2).substr(0, 11), "file160.txt") << screen();
  EXPECT_EQ(attr(rows() - 2, 0), 0x74) << screen();
  EXPECT_EQ(row(2).substr(0, 7), "file" + std::to_string(160 - (rows() - 3) + 1)) << screen();
  EXPECT_EQ(ch(2, cols() - 1), 'x') << "lines reach the right edge\n" << screen();
  EXPECT_EQ(find(bar_row(), "<S>-Srch"), 1) << screen();
  EXPECT_EQ(find(rows(), " <Enter>-View File/Exec Program"), 0) << screen();
  EXPECT_EQ(find(rows(), "End  Down PgDn"), cols() - 14) << screen();
  scrollview_done();
}

INSTANTIATE_TEST_SUITE_P(Sizes, UnzipSizes,
                         ::testing::Values(ConsoleSize{24, 80}, ConsoleSize{25, 80},
                                           ConsoleSize{43, 132}),
                         size_name);

}  // namespace
