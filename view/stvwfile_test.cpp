// Tests of the text file viewer screen on the scripted console.

#include "stvwfile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture_test_util.h"
#include "display.h"
#include "file.h"
#include "language.h"
#include "screen_test_util.h"
#include "view.h"

namespace {

std::string numbered(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

// Offset of the first character of line n of numbered().
long line_offset(int n) {
  // Sums the lengths of the lines before n: line_offset(3) is 7 + 7 = 14, and line_offset(101) is
  // 792, the size of numbered(100).
  long off = 0;
  for (int i = 1; i < n; ++i) off += static_cast<long>(("line " + std::to_string(i) + "\n").size());
  return off;
}

class ViewerTest : public ScreenTest {
 protected:
  std::string dir;

  void SetUp() override {
    ScreenTest::SetUp();
    language_reset();
    // A fresh directory for each test; mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/vwtestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }

  void TearDown() override {
    // File, viewer start position and keyboard are reset before the screen, so no test sees
    // another's open file, start position or held-back key.
    file_reset();
    stvwfile_reset();
    kb_reset();
    ScreenTest::TearDown();
    std::filesystem::remove_all(dir);
  }

  std::string write(const std::string& name, const std::string& content) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Views the file with the keys; the last key must end the viewer.
  void view(const std::string& path, const std::vector<int>& k) {
    keys(k);
    std::string p = path;
    viewfile(p.data());
    // With every key used, the last key is known to have ended the viewer.
    EXPECT_EQ(keys_left(), 0u) << screen();
  }

  // Views the file with keys that run dry inside the viewer: the screen is
  // left as it was while the viewer waited for the next key.
  void view_until_dry(const std::string& path, const std::vector<int>& k) {
    keys(k);
    std::string p = path;
    // The exception leaves viewfile before scrollview_done, so the file stays open; the tests call
    // close_file before viewing again.
    EXPECT_THROW(viewfile(p.data()), host::ScriptExhausted);
  }

  std::pair<int, int> bar() const {
    int first = 0, last = 0;
    // Rows 2 to 23 hold the text; a row whose column 0 has attribute 0x74 carries the cursor bar.
    // (0, 0) means no bar, as on an empty file.
    for (int r = 2; r <= 23; ++r)
      if (attr(r, 0) == 0x74) {
        if (!first) first = r;
        last = r;
      }
    return {first, last};
  }
};

TEST_F(ViewerTest, TitleAndCommandBars) {
  std::string path = write("readme.txt", numbered(5));
  // F6 with no language selected leaves the English texts; the screen is still drawn again.
  view(path, {KEY_F6, KEY_ESC});
  std::string title = "Viewfile: " + path;
  // init_scrn's centring on 80 columns: 40 - 2 - (name + 10) / 2, with title.size() equal to name
  // + 10.
  int col = 38 - static_cast<int>(title.size()) / 2;
  EXPECT_EQ(find(1, title), col) << screen();
  EXPECT_TRUE(attr_run(1, 0, 80, 0x1A));
  // Nothing follows the title on row 1.
  EXPECT_EQ(row_trim(1).size(), col + title.size());

  EXPECT_EQ(text_at(24, 0, 20), " <S>-Srch  <R>-Rev S");
  EXPECT_EQ(text_at(24, 66, 14), "Home  Up  PgUp");
  EXPECT_EQ(text_at(25, 0, 66),
            " <7>/<8>-Bits Mask   <Alt-J>-Jump   <Alt-P>-Show Cursor Position  ");
  EXPECT_EQ(text_at(25, 66, 14), "End  Down PgDn");
  struct Cell {
    int col, attr;
  };
  // Per column of row 25: the keys in angle brackets and the legend's text differ in colour, and
  // the movement keys from column 66 on have their own.
  for (const Cell& c : {Cell{0, 0x1F}, Cell{1, 0x1A}, Cell{2, 0x1A}, Cell{3, 0x1A},
                        Cell{4, 0x1F}, Cell{5, 0x1A}, Cell{8, 0x1F}, Cell{21, 0x1A},
                        Cell{27, 0x1A}, Cell{28, 0x1F}, Cell{36, 0x1A}, Cell{42, 0x1A},
                        Cell{43, 0x1F}, Cell{65, 0x1F}, Cell{66, 0x13}, Cell{79, 0x13}})
    EXPECT_EQ(attr(25, c.col), c.attr) << c.col;
  EXPECT_EQ(row_trim(2), "line 1");
  EXPECT_EQ(bar(), std::make_pair(2, 2));
}

TEST_F(ViewerTest, LongPathKeepsItsEndInTitle) {
  // 60 d's make the path longer than the 70 columns left after "Viewfile: ", so the title loses
  // its start.
  std::string sub = dir + "/" + std::string(60, 'd');
  std::filesystem::create_directory(sub);
  std::string path = sub + "/notes.txt";
  std::ofstream(path) << "x\n";
  view(path, {KEY_ESC});
  EXPECT_EQ(text_at(1, 0, 13), "Viewfile: ...");
  // The cut title fills all 80 columns, the file name in the last 10.
  EXPECT_EQ(row(1).substr(70), std::string("/notes.txt"));
}

TEST_F(ViewerTest, EnterSpaceAndLineFeedMove) {
  std::string path = write("a.txt", numbered(60));
  // Enter and line feed each move the bar down one row, from 2 to 4.
  view(path, {KEY_ENTER, 10, KEY_ESC});
  EXPECT_EQ(bar(), std::make_pair(4, 4));
  view(path, {KEY_ENTER, ' ', KEY_ESC});
  EXPECT_EQ(row_trim(2), "line 22");
  EXPECT_EQ(bar(), std::make_pair(3, 3));
  EXPECT_EQ(row_trim(3), "line 23");
}

TEST_F(ViewerTest, SevenAndEightBitDisplay) {
  std::string path = write("accent.txt", "one\ncaf\xE9 au lait\n");
  // The 0x7F mask shows byte 0xE9 as 0x69, and the bar stays where Down put it.
  view(path, {KEY_DOWN, '7', KEY_ESC});
  EXPECT_EQ(ch(3, 3), 0x69) << screen();
  EXPECT_EQ(bar(), std::make_pair(3, 3));
  view(path, {'7', '8', KEY_ESC});
  EXPECT_EQ(ch(3, 3), 0xE9);
  // Leaving the viewer brings the 8-bit display back for the next one.
  view(path, {'7', KEY_ESC});
  EXPECT_EQ(ch(3, 3), 0x69);
  view(path, {KEY_ESC});
  EXPECT_EQ(ch(3, 3), 0xE9);
}

// A file of a gigabyte (sparse: text at both ends, no disk space between)
// opens at once and End is immediate: each costs a few block reads, and the
// window never holds more than its six blocks.
TEST_F(ViewerTest, GigabyteFileOpensAtOnceAndEndIsImmediate) {
  const int64_t size = int64_t{1} << 30;
  std::string head = numbered(40);
  std::string tail;
  for (int i = 1; i <= 40; ++i) tail += "tail " + std::to_string(i) + "\n";
  std::string path = write("big.txt", head);
  {
    // The hole left by resize_file is sized so that appending the tail ends the file at exactly
    // 2^30 bytes.
    std::filesystem::resize_file(path, size - static_cast<int64_t>(tail.size()));
    std::ofstream(path, std::ios::binary | std::ios::app) << tail;
  }
  ASSERT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), size);
  struct Step {
    int key;
    const char* row2;
    const char* row23;
    std::pair<int, int> bar;
  };
  const Step steps[] = {
      {0, "line 1", "line 22", {2, 2}},
      {KEY_END, "tail 19", "tail 40", {23, 23}},
      {KEY_UP, "tail 19", "tail 40", {22, 22}},
      {KEY_HOME, "line 1", "line 22", {2, 2}},
  };
  std::vector<int> k;
  // The keys pile up: each step views the file again from the top with all keys so far, so the
  // third run presses End and then Up.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.row2);
    if (st.key) k.push_back(st.key);
    view_until_dry(path, k);
    EXPECT_EQ(row_trim(2), st.row2) << screen();
    EXPECT_EQ(row_trim(23).substr(0, std::string(st.row23).size()), st.row23);
    EXPECT_EQ(bar(), st.bar);
    FileWindow w = get_file_window();
    // Reads and window span stay bounded however far the keys jump, so the file is never loaded
    // whole.
    EXPECT_LE(w.reads, 12);
    EXPECT_LE(w.end - w.start, WINDOW_SIZE);
    // view_until_dry left the file open, so it is closed before the next step.
    close_file();
  }
}

TEST_F(ViewerTest, SevenAndEightOnEmptyFile) {
  std::string path = write("empty.txt", "");
  view(path, {'7', '8', KEY_ESC});
  // With no text there is no bar, and 7 and 8 draw nothing.
  EXPECT_EQ(bar(), std::make_pair(0, 0));
  EXPECT_EQ(row_trim(2), "");
}

struct ReportCase {
  const char* name;
  std::string content;
  std::vector<int> moves;
  const char* report;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ReportTest : public ViewerTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportTest, ShowsPosition) {
  const ReportCase& c = GetParam();
  std::string path = write("r.txt", c.content);
  std::vector<int> k = c.moves;
  // The keys run dry while the report waits for its key, so the report stays on screen to be
  // checked.
  k.push_back(KEY_ALT_P);
  view_until_dry(path, k);
  EXPECT_EQ(row_trim(24), c.report) << screen();
  EXPECT_EQ(row_trim(25), "Press any key to continue...");
  EXPECT_TRUE(attr_run(24, 0, 80, 0x1F));
  EXPECT_TRUE(attr_run(25, 0, 80, 0x1F));
}

// The three lines take 8, 16 and 4 bytes, 28 in all; Down puts the cursor at 8, and 800 / 28 gives
// 28%. Without the last line feed the size is 27 and the last line starts at 24: 2400 / 27 gives
// 88%.
INSTANTIATE_TEST_SUITE_P(
    AltP, ReportTest,
    ::testing::Values(
        ReportCase{"Top", "one two\nthree four five\nsix\n", {},
                   "Cursor at 0%, 0/28 char, 1/6 word, 1/3 line"},
        ReportCase{"SecondLine", "one two\nthree four five\nsix\n", {KEY_DOWN},
                   "Cursor at 28%, 8/28 char, 3/6 word, 2/3 line"},
        ReportCase{"LastLineNoLineFeed", "one two\nthree four five\nsix", {KEY_END},
                   "Cursor at 88%, 24/27 char, 6/6 word, 3/3 line"},
        ReportCase{"EmptyFile", "", {}, "Cursor at 0%, 0/0 char, 0/0 word, 0/0 line"}),
    [](const ::testing::TestParamInfo<ReportCase>& i) { return i.param.name; });

// A file that cannot be opened (gone since the directory search, or not
// readable) ends the program with the text layer's message; the console is
// restored first so the message stays on the terminal.
TEST_F(ViewerTest, FileThatCannotBeOpenedEndsTheProgramOnTheRestoredConsole) {
  // A path in the fresh directory that was never written.
  std::string path = dir + "/gone.txt";
  testing::internal::CaptureStderr();
  try {
    viewfile(path.data());
    ADD_FAILURE() << "the viewer opened a missing file";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, -1);
    EXPECT_TRUE(e.console_restored);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot open `" + path + "': No such file or directory\n");
  EXPECT_FALSE(con().active());
  // The console was ended before the message; the fixture's TearDown ends it again, so it is begun
  // here.
  con().begin();  // for the fixture's own end
}

// A report wider than row 24 (the numbers of a big file, here in a longer
// translation) is broken after a comma and goes on in front of the prompt
// on row 25; nothing of it is cut off.
TEST_F(ViewerTest, WideReportGoesOnOnTheNextRow) {
  // Pairs of English text and its translation; only the report and the prompt are translated.
  std::string trn = write("de.trn",
                          "LANGUAGE \"German\" \"Deutsch\"\n"
                          "\"Cursor at %d%%, %ld/%ld char, %ld/%ld word, %ld/%ld line\"\n"
                          "\"Balken bei %d%%, Zeichen %ld von %ld, Wort %ld von %ld, Zeile %ld von %ld\"\n"
                          "\"Press any key to continue...\"\n"
                          "\"Weiter mit einer Taste...\"\n");
  // Texts without a translation are named on standard output.
  CapturedOutput captured(CapturedOutput::STDOUT);
  ASSERT_TRUE(select_language(trn.c_str()));
  // Two words to each line: End puts the cursor on the last line, at word 199999 of 200000.
  const int n = 100000;
  std::string path = write("r.txt", numbered(n));
  view_until_dry(path, {KEY_END, KEY_ALT_P});
  captured.text();
  // The last line begins at line_offset(n); the size is where line n + 1 would begin.
  const long at = line_offset(n), size = line_offset(n + 1);
  // The translated report is wider than 80 columns, so it breaks at the last ", " that fits, the
  // comma kept on row 24.
  EXPECT_EQ(row_trim(24), "Balken bei 99%, Zeichen " + std::to_string(at) + " von " + std::to_string(size) +
                              ", Wort 199999 von 200000,")
      << screen();
  EXPECT_EQ(row_trim(25), "Zeile 100000 von 100000  Weiter mit einer Taste...");
  EXPECT_TRUE(attr_run(24, 0, 80, 0x1F));
  EXPECT_TRUE(attr_run(25, 0, 80, 0x1F));
}

TEST_F(ViewerTest, ReportGoesAwayWithAnyKey) {
  std::string path = write("r.txt", numbered(30));
  // 'q' only dismisses the report; Esc then leaves the viewer.
  view(path, {KEY_ALT_P, 'q', KEY_ESC});
  EXPECT_EQ(text_at(24, 0, 9), " <S>-Srch");
  EXPECT_EQ(text_at(25, 0, 9), " <7>/<8>-");
  EXPECT_EQ(bar(), std::make_pair(2, 2));
}

struct JumpCase {
  const char* name;
  int lines;
  std::vector<int> moves;  // before Alt-J
  int choice;
  const char* number;      // nullptr: no number asked
  int top;                 // line on row 2 afterwards
  int bar;
  int bells;
};

void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }

class JumpTest : public ViewerTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, MovesOrBeeps) {
  const JumpCase& c = GetParam();
  std::string path = write("j.txt", numbered(c.lines));
  std::vector<int> k = c.moves;
  k.push_back(KEY_ALT_J);
  k.push_back(c.choice);
  if (c.number) {
    // The number is typed one key per character, then Enter.
    for (const char* p = c.number; *p; ++p) k.push_back(static_cast<unsigned char>(*p));
    k.push_back(KEY_ENTER);
  }
  k.push_back(KEY_ESC);
  view(path, k);
  EXPECT_EQ(row_trim(2), "line " + std::to_string(c.top)) << screen();
  EXPECT_EQ(bar(), std::make_pair(c.bar, c.bar)) << screen();
  EXPECT_EQ(bells(), c.bells);
  // The bars came back.
  EXPECT_EQ(text_at(25, 0, 9), " <7>/<8>-");
  EXPECT_EQ(text_at(24, 0, 9), " <S>-Srch");
  // Every path through jump_cursor ends with the cursor hidden again.
  EXPECT_EQ(con().cursor_shape(), host::CursorShape::Hidden);
}

INSTANTIATE_TEST_SUITE_P(
    AltJ, JumpTest,
    ::testing::Values(
        // 100 lines hold 792 bytes; byte 396 lies on line 51.
        JumpCase{"Percent50", 100, {}, 'p', "50", 43, 10, 0},
        JumpCase{"PercentUpperCaseKey", 100, {}, 'P', "50", 43, 10, 0},
        JumpCase{"Percent0", 100, {KEY_PGDN}, 'p', "0", 1, 2, 0},
        JumpCase{"Percent99", 100, {}, 'p', "99", 79, 23, 0},
        JumpCase{"Percent100Beeps", 100, {KEY_DOWN}, 'p', "100", 1, 3, 1},
        JumpCase{"PercentNegativeBeeps", 100, {}, 'p', "-5", 1, 2, 1},
        JumpCase{"PercentNoNumberBeeps", 100, {}, 'p', "", 1, 2, 1},
        JumpCase{"PercentTextBeeps", 100, {}, 'p', "abc", 1, 2, 1},
        JumpCase{"Word25", 100, {}, 'w', "25", 5, 10, 0},
        JumpCase{"Word0Beeps", 100, {}, 'w', "0", 1, 2, 1},
        JumpCase{"WordNoNumberBeeps", 100, {}, 'W', "", 1, 2, 1},
        JumpCase{"WordBeyondGoesToEnd", 100, {}, 'w', "5000", 79, 23, 0},
        JumpCase{"Line40", 100, {}, 'l', "40", 32, 10, 0},
        JumpCase{"Line1", 100, {KEY_END}, 'L', "1", 1, 2, 0},
        JumpCase{"Line0Beeps", 100, {}, 'l', "0", 1, 2, 1},
        JumpCase{"LineBeyondGoesToEnd", 100, {}, 'l', "500", 79, 23, 0},
        JumpCase{"EscDoesNothing", 100, {KEY_DOWN}, KEY_ESC, nullptr, 1, 3, 0}),
    [](const ::testing::TestParamInfo<JumpCase>& i) { return i.param.name; });

TEST_F(ViewerTest, JumpPromptsAndBeepsAtOtherKeys) {
  std::string path = write("j.txt", numbered(100));
  // 'x', F1 and '5' each ring the bell while the question waits; the keys then run out with the
  // question still shown.
  view_until_dry(path, {KEY_ALT_J, 'x', KEY_F1, '5'});
  EXPECT_EQ(bells(), 3);
  EXPECT_EQ(row(24).substr(0, 35), "Jump to [P]ercent, [W]ord, [L]ine? ");
  EXPECT_EQ(attr(24, 0), 0x1F);
  EXPECT_TRUE(attr_run(25, 0, 80, 0x1F));
  EXPECT_EQ(row_trim(25), "");
  close_file();

  // Each prompt replaces the question on row 24, followed by what has been typed.
  view_until_dry(path, {KEY_ALT_J, 'l', '4'});
  EXPECT_EQ(row_trim(24), "Line #: 4");
  close_file();
  view_until_dry(path, {KEY_ALT_J, 'w'});
  EXPECT_EQ(row_trim(24), "Word #:");
  close_file();
  view_until_dry(path, {KEY_ALT_J, 'p'});
  EXPECT_EQ(row_trim(24), "Percent:");
}

struct StartCase {
  const char* name;
  int lines;
  int type;
  long position;
  int top;
  int bar;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartTest : public ViewerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, OpensAtPosition) {
  const StartCase& c = GetParam();
  std::string path = write("s.txt", numbered(c.lines));
  vwfile_init_position(c.type, c.position);
  view(path, {KEY_ESC});
  EXPECT_EQ(row_trim(2), "line " + std::to_string(c.top)) << screen();
  EXPECT_EQ(bar(), std::make_pair(c.bar, c.bar));
  // The position is used once: the next viewer opens at the top.
  view(path, {KEY_ESC});
  EXPECT_EQ(row_trim(2), "line 1");
  EXPECT_EQ(bar(), std::make_pair(2, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Start, StartTest,
    ::testing::Values(StartCase{"FirstLine", 50, 2, 1, 1, 2},
                      StartCase{"Line100Of500", 500, 2, 100, 90, 12},
                      StartCase{"Line10Of15", 15, 2, 10, 1, 11},
                      StartCase{"Line30Of30", 30, 2, 30, 9, 23},
                      StartCase{"Line40Of30", 30, 2, 40, 1, 2},
                      StartCase{"Line0", 30, 2, 0, 1, 2},
                      StartCase{"LineNegative", 30, 2, -3, 1, 2},
                      StartCase{"Offset", 60, 1, line_offset(30) + 3, 20, 12},
                      StartCase{"OffsetAtSize", 60, 1, line_offset(61), 1, 2},
                      StartCase{"OffsetNegative", 60, 1, -1, 1, 2},
                      StartCase{"OtherType", 60, 3, 200, 1, 2}),
    [](const ::testing::TestParamInfo<StartCase>& i) { return i.param.name; });

TEST_F(ViewerTest, HelpScreenAndRepaint) {
  std::string path = write("h.txt", numbered(30));
  view_until_dry(path, {KEY_DOWN, '?'});
  EXPECT_EQ(row_trim(1), "View, Version 2.32");
  EXPECT_EQ(attr(1, 0), 0x0F);
  int r = find_row("View File:");
  ASSERT_GT(r, 1);
  EXPECT_EQ(row_trim(r + 2), "Up Arrow    - Prev line.");
  // "View File:" on row r, a blank, six lines from r + 2 to r + 7, the less line on r + 8, then
  // eight lines up to r + 16.
  EXPECT_EQ(find_row("Alt-X       - Exit the view program."), r + 16) << screen();
  EXPECT_EQ(row_trim(25), "Press any key to continue...");
  close_file();

  for (int key : std::vector<int>{'?', 'h', 'H'}) {
    // Space dismisses the help; the title is drawn again and the bar is still on row 3.
    view(path, {KEY_DOWN, key, ' ', KEY_ESC});
    EXPECT_EQ(find(1, "Viewfile: "), 38 - static_cast<int>(path.size() + 10) / 2);
    EXPECT_EQ(bar(), std::make_pair(3, 3)) << screen();
    EXPECT_EQ(row_trim(2), "line 1");
    EXPECT_EQ(text_at(25, 0, 9), " <7>/<8>-");
  }
}

TEST_F(ViewerTest, AltXAndCtrlCTravelOutwards) {
  std::string a = write("a.txt", numbered(5));
  std::string b = write("b.txt", numbered(5));
  for (int key : std::vector<int>{KEY_ALT_X, KEY_CTRL_C}) {
    view(a, {key});
    EXPECT_EQ(kb_state.char_hold, KEY_ALT_X);
    // The next viewer reads the pushed-back key at once and passes it on.
    view(b, {});
    // Viewer b ended on the held key and pushed Alt-X back again; get_char takes it, so the next
    // pass starts with nothing held.
    EXPECT_EQ(kb_state.char_hold, KEY_ALT_X);
    EXPECT_EQ(get_char(), KEY_ALT_X);
  }
}

TEST_F(ViewerTest, SearchWorksInViewer) {
  std::string path = write("s.txt", numbered(100));
  view(path, {'s', 'l', 'i', 'n', 'e', ' ', '8', '0', KEY_ENTER, KEY_ESC});
  EXPECT_EQ(row_trim(11), "line 80");
  EXPECT_EQ(bar(), std::make_pair(11, 11));
  EXPECT_EQ(text_at(25, 0, 9), " <7>/<8>-");
}

// ------------------------------------------------------------ UTF-8 text

TEST_F(ViewerTest, Utf8TextShowsOneCellPerCharacter) {
  const std::string e_acute = "\xC3\xA9";  // U+00E9, code page 437 byte 0x82
  // 8180 a's and a line feed take 8181 bytes and ten b's follow, so the two bytes of the é sit at
  // 8191 and 8192.
  std::string straddle = std::string(8180, 'a') + "\n" + std::string(10, 'b') + e_acute + "c\n";
  ASSERT_EQ(straddle.find(e_acute), 8191u);  // split by the first block's end
  // 70000 x's put the invalid bytes far past the valid UTF-8 at the start; they are still shown
  // byte for byte.
  std::string late_bad = "caf" + e_acute + "\n" + std::string(70000, 'x') + "\n\xFF\xC3(\n";
  // Each case's expected row: a UTF-8 character as one code page 437 cell, or '"' or '?' when it
  // has none; 100 two-byte characters fill exactly 80 cells; the 7-bit mask turns 0x82 into 0x02.
  struct {
    const char* name;
    std::string text;
    std::vector<int> keys;  // before Esc
    int row;
    std::string shown;  // the row's cells
  } cases[] = {
      {"accents and punctuation", "one\ncaf" + e_acute + " \xE2\x80\x9C" "au\xE2\x80\x9D lait \xE2\x82\xAC\n",
       {}, 3, "caf\x82 \"au\" lait ?"},
      {"code page 437 stays as it is", "one\ncaf\x82 \xE9t\xE9\n", {}, 3, "caf\x82 \xE9t\xE9"},
      {"cut at the right edge by characters", [&] {
         std::string t;
         for (int i = 0; i < 100; ++i) t += e_acute;
         return t + "\n";
       }(), {}, 2, std::string(80, '\x82')},
      {"7-bit mask on whole characters", "caf" + e_acute + "!\n", {'7'}, 2, "caf\x02!"},
      {"a character across a block end", straddle, {}, 3, std::string(10, 'b') + "\x82" + "c"},
      {"invalid bytes after a UTF-8 start", late_bad, {}, 4, "\xFF\xC3("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = write("u.txt", c.text);
    std::vector<int> k = c.keys;
    k.push_back(KEY_ESC);
    view(path, k);
    EXPECT_EQ(row_trim(c.row), c.shown) << screen();
  }
}

TEST_F(ViewerTest, Utf8FileNameInTheTitle) {
  std::string path = write("caf\xC3\xA9.txt", "x\n");
  view(path, {KEY_ESC});
  // The file name in the title is converted the same way, é shown as 0x82.
  EXPECT_GE(find(1, "caf\x82.txt"), 0) << row(1);
}

TEST_F(ViewerTest, TypedAccentFindsTheCharacterAsTheFileHoldsIt) {
  struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"UTF-8", "one\ntwo\nthree\ncaf\xC3\xA9 au lait\n"},
      {"code page 437", "one\ntwo\nthree\ncaf\x82 au lait\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = write("s.txt", c.text);
    // 0x82 is what the keyboard delivers for the typed letter.
    view(path, {'s', 'f', 0x82, ' ', 'a', KEY_ENTER, KEY_ESC});
    EXPECT_EQ(bar(), std::make_pair(5, 5)) << screen();
    EXPECT_EQ(row_trim(5), "caf\x82 au lait");
  }
}

}  // namespace
