// Tests of the destination dialogue of the copy and uncompress commands:
// its screen, the edit line, the suggestions and its help.

#include "unpack_dest.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "config.h"
#include "dosint.h"
#include "kb.h"
#include "unpack_test_util.h"
#include "view.h"

namespace {

using namespace unpack_test;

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
    make_suggestions(src);
    EXPECT_EQ(suggest_menu(0), c.slots[0]) << c.source;
    for (size_t i = 1; i < c.slots.size(); ++i) EXPECT_EQ(suggest_menu(1), c.slots[i]);
    // no last directory yet: Down wraps to the first, Up from the first
    // shows the last non-empty slot
    EXPECT_EQ(suggest_menu(1), c.slots[0]) << c.source;
    EXPECT_EQ(suggest_menu(-1), c.slots.back()) << c.source;
  }
  // the root directory takes at most eight characters of the configured one
  snprintf(config.UNZIP_ROOT, sizeof config.UNZIP_ROOT, "%s", "collections");
  char src[] = "D:\\GAMES\\PACMAN.ZIP";
  make_suggestions(src);
  EXPECT_EQ(suggest_menu(0), "C:\\collecti\\PACMAN");
  EXPECT_EQ(suggest_menu(1), "C:\\collecti\\GAMES\\PACMAN");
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
  EXPECT_EQ(unpack.dest.last_destination, "C:\\games\\last");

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

// ------------------------------------------------- at every screen size

class DestDialogueSizes : public UnzipTest, public ::testing::WithParamInterface<ConsoleSize> {
 protected:
  ConsoleSize console_size() const override { return GetParam(); }
};

// The copy dialogue keeps its layout from the top-left corner; its bars are
// the last two rows, and on 24 rows the browser box has one line less so
// that its frame stays clear of them.
TEST_P(DestDialogueSizes, CopyDialogueKeepsItsLayoutWithTheBarsAtTheBottom) {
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

INSTANTIATE_TEST_SUITE_P(Sizes, DestDialogueSizes,
                         ::testing::Values(ConsoleSize{24, 80}, ConsoleSize{25, 80},
                                           ConsoleSize{43, 132}),
                         size_name);

}  // namespace
