// Tests of the scroll view engine, the search dialogue and the line editor,
// run on the scripted console: they press keys and read the 80x25 cells.

#include "display.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture_test_util.h"
#include "console.h"
#include "file.h"
#include "kb.h"
#include "language.h"
#include "screen_test_util.h"
#include "video.h"
#include "view.h"

namespace {

// Key code that the PageAliases case presses after two presses of 22; that case expects the same
// view as SixtyPgDnTwicePgUp, so 22 acts as PgDn and this code acts as PgUp.
constexpr int ALT_V = 0x2F00;

std::string numbered(int n, const char* word = "line") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += std::string(word) + " " + std::to_string(i) + "\n";
  return s;
}

// Fixture that runs the engine on a scripted 80x25 console. It writes its files into a fresh
// temporary directory and resets every module, so that each test starts from the first screen with
// no saved screens and no last pattern.
class ScrollTest : public ::testing::Test {
 protected:
  // Non-owning pointer to the scripted console; ownership passes to the host in set_console, and
  // the pointer is kept only to script keys and read cells.
  host::ScriptedConsole* con = nullptr;
  // The console that was installed before SetUp, put back in TearDown.
  std::unique_ptr<host::Console> old;
  std::string dir;

  // The scripted console is installed before the module resets and video_init, so those calls run
  // against it and not against the console that was there before.
  void SetUp() override {
    auto c = std::make_unique<host::ScriptedConsole>();
    con = c.get();
    // set_console hands back the console it replaces, and the fixture keeps it in old.
    old = host::set_console(std::move(c));
    // mkdtemp rewrites the trailing XXXXXX of its argument in place, so the template must be a
    // writable array, not a string literal.
    char tmpl[] = "/tmp/svtestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // Resets the keyboard, display, video and language state, so that saved screens, the last
    // pattern and the overwrite mode do not carry over from another test.
    kb_reset();
    display_reset();
    video_reset();
    video_init();
    language_reset();
  }

  // Closes the file and clears the module state before the old console is put back, then deletes
  // the directory together with every file the test wrote.
  void TearDown() override {
    file_reset();
    kb_reset();
    display_reset();
    host::set_console(std::move(old));
    std::filesystem::remove_all(dir);
  }

  // Writes in binary mode, so carriage returns and NUL bytes reach the engine as given. The
  // temporary stream is closed at the end of the statement, so the file is complete before its
  // path is used.
  std::string write(const std::string& name, const std::string& content) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Opens a file in the engine with the bar on the first line.
  void open(const std::string& content, BOOL multi = FALSE,
            const std::string& name = "a.txt") {
    // Uses homeseek 1, so the start of the file is shown with the bar on row 2. path.data()
    // supplies the non-const char* that scrollview_init takes.
    std::string path = write(name, content);
    scrollview_init(path.data(), multi, 1);
  }

  // Presses the keys and then F1, which the engine hands back.
  void press(std::vector<int> keys) {
    // The engine does not handle F1 and hands it back, so getting F1 proves that every key before
    // it was consumed and handled inside the loop.
    keys.push_back(KEY_F1);
    con->push_keys(keys);
    ASSERT_EQ(scrollview(), KEY_F1) << con->dump();
    // No key may be left over, or the engine stopped early on some other key.
    ASSERT_EQ(con->keys_left(), 0u);
  }

  // Presses the keys; the script runs dry inside the engine, leaving the
  // screen as it was while waiting for the next key.
  void press_and_stop(const std::vector<int>& keys) {
    // The script is left without an ending key. The engine throws ScriptExhausted when it asks for
    // the next one, which leaves a search dialogue open on screen for inspection.
    con->push_keys(keys);
    EXPECT_THROW(scrollview(), host::ScriptExhausted);
  }

  // The engine numbers screen rows from 1, the console from 0, so both helpers subtract one.
  std::string row(int r) const { return con->row_text(r - 1); }
  int attr(int r, int c) const { return con->attr_at(r - 1, c); }

  // Text of a row without the padding.
  std::string text(int r) const {
    std::string s = row(r);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // First and last screen row drawn in the bar colour (0, 0 when none).
  std::pair<int, int> bar() const {
    int first = 0, last = 0;
    for (int r = 2; r <= 23; ++r)
      if (attr(r, 0) == 0x74) {
        if (!first) first = r;
        last = r;
      }
    return {first, last};
  }

  // Snapshot of all 2000 cells (80 columns by 25 rows), compared whole to prove that a screen came
  // back exactly.
  std::vector<uint16_t> cells() const {
    std::vector<uint16_t> v(2000);
    con->read_cells(0, 0, 80, 25, v.data());
    return v;
  }
};

// ------------------------------------------------------------ moves

struct MoveCase {
  // Name of the case, which also becomes the name of the generated test.
  const char* name;
  // Number of lines the numbered file holds.
  int lines;
  // Keys pressed after the file is opened.
  std::vector<int> keys;
  int top;  // line number on row 2
  int bar;  // bar row
};
// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }


class MoveTest : public ScrollTest,
                 public ::testing::WithParamInterface<MoveCase> {};

// Opens c.lines numbered lines, presses the keys, then checks that every view row shows its line
// or is blank past the end, and that the bar is a single row.
TEST_P(MoveTest, ShowsLinesAndBar) {
  const MoveCase& c = GetParam();
  open(numbered(c.lines));
  press(c.keys);
  for (int r = 2; r <= 23; ++r) {
    int n = c.top + r - 2;
    std::string want = n <= c.lines ? "line " + std::to_string(n) : "";
    EXPECT_EQ(text(r), want) << "row " << r << "\n" << con->dump();
  }
  EXPECT_EQ(bar(), std::make_pair(c.bar, c.bar)) << con->dump();
  EXPECT_EQ(cursor_start_line(), c.bar);
  // Column 79 of row 2 is in the bar colour only when the bar sits on row 2, so the bar covers the
  // whole width of the row.
  EXPECT_EQ(attr(2, 79), c.bar == 2 ? 0x74 : 0x0F);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, MoveTest,
    ::testing::Values(
        MoveCase{"TenLinesHome", 10, {KEY_HOME}, 1, 2},
        MoveCase{"TenLinesPgDn", 10, {KEY_PGDN}, 1, 11},
        MoveCase{"TenLinesEnd", 10, {KEY_END}, 1, 11},
        MoveCase{"TenLinesEndHome", 10, {KEY_END, KEY_HOME}, 1, 2},
        MoveCase{"TenLinesDownPastEnd", 10, std::vector<int>(12, KEY_DOWN), 1, 11},
        MoveCase{"TenLinesUpAtTop", 10, {KEY_UP, KEY_PGUP}, 1, 2},
        MoveCase{"ThirtyEnd", 30, {KEY_END}, 9, 23},
        MoveCase{"ThirtyEndPgUp", 30, {KEY_END, KEY_PGUP}, 1, 2},
        MoveCase{"ThirtyPgDn", 30, {KEY_PGDN}, 9, 23},
        MoveCase{"ThirtyPgDnTwice", 30, {KEY_PGDN, KEY_PGDN}, 9, 23},
        MoveCase{"SixtyPgDnKeepsBarRow", 60, {KEY_DOWN, KEY_DOWN, KEY_PGDN}, 22, 4},
        MoveCase{"SixtyPgDnPgUp", 60, {KEY_PGDN, KEY_PGUP}, 1, 2},
        MoveCase{"SixtyPgDnTwicePgUp", 60, {KEY_PGDN, KEY_PGDN, KEY_PGUP}, 18, 23},
        MoveCase{"SixtyDownScrolls", 60, std::vector<int>(25, KEY_DOWN), 5, 23},
        MoveCase{"SixtyEndUpScrolls", 60,
                 [] {
                   std::vector<int> k{KEY_END};
                   k.insert(k.end(), 25, KEY_UP);
                   return k;
                 }(),
                 35, 2},
        MoveCase{"DownAliases", 30, {'n', 'N', 14}, 1, 5},
        MoveCase{"UpAliases", 30, {KEY_END, 'p', 'P', 16}, 9, 20},
        MoveCase{"PageAliases", 60, {22, 22, ALT_V}, 18, 23}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return i.param.name; });

// A line longer than the screen shows only its first 80 characters and takes a single row, with no
// wrapped rest on the row below.
TEST_F(ScrollTest, LongLinesAreCutNotWrapped) {
  struct Case {
    std::string first;
    long next_offset;
  };
  // The next line starts one past the long line's feed: 81 'A's put the feed at 81 and "next" at
  // 82.
  for (const Case& c : {Case{std::string(81, 'A'), 82}, Case{std::string(200, 'B'), 201}}) {
    open(c.first + "\nnext\n");
    EXPECT_EQ(row(2), c.first.substr(0, 80));
    EXPECT_EQ(text(3), "next");
    EXPECT_EQ(text(4), "");
    // Moving down lands on the next line's first character: the long line
    // ended at its own line feed.
    press({KEY_DOWN});
    EXPECT_EQ(cursor_start_offset(), c.next_offset);
    EXPECT_EQ(bar(), std::make_pair(3, 3));
    // Closes the file before the next case opens a new one.
    scrollview_done();
  }
}

// Five line feeds make five empty lines starting at offsets 0 to 4. Five Downs move the bar only
// four times, to row 6, and row 7 holds no line, so it keeps the normal colour.
TEST_F(ScrollTest, FileOfLineFeedsMovesOverEmptyLines) {
  open("\n\n\n\n\n");
  EXPECT_EQ(bar(), std::make_pair(2, 2));
  press({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
  EXPECT_EQ(bar(), std::make_pair(6, 6));
  EXPECT_EQ(cursor_start_offset(), 4);
  EXPECT_EQ(attr(7, 0), 0x0F);
  // One Up goes back to the empty line at offset 3.
  press({KEY_UP});
  EXPECT_EQ(cursor_start_offset(), 3);
  // Home then End lands on the last empty line again, on row 6.
  press({KEY_HOME, KEY_END});
  EXPECT_EQ(bar(), std::make_pair(6, 6));
}

// "one\n" and "two\n" take 4 bytes each, so "three" starts at offset 8 and is still a line of its
// own without a final feed.
TEST_F(ScrollTest, LastLineWithoutLineFeed) {
  open("one\ntwo\nthree");
  press({KEY_END});
  EXPECT_EQ(text(4), "three");
  EXPECT_EQ(bar(), std::make_pair(4, 4));
  EXPECT_EQ(cursor_start_offset(), 8);
  EXPECT_EQ(text(5), "");
}

// With an empty file every move is ignored, yet the loop still hands back F1. No row is in the bar
// colour, and the queries report 0 and -1.
TEST_F(ScrollTest, EmptyFileHasNoBarAndIgnoresMoves) {
  open("");
  press({KEY_DOWN, KEY_UP, KEY_PGDN, KEY_PGUP, KEY_END, KEY_HOME});
  for (int r = 2; r <= 23; ++r) {
    EXPECT_EQ(text(r), "");
    EXPECT_EQ(attr(r, 0), 0x0F);
  }
  EXPECT_EQ(cursor_start_line(), 0);
  EXPECT_EQ(cursor_start_offset(), -1);
}

// Each call gets a single key because the loop returns on the first key it does not handle. The
// unchanged write count proves that nothing was redrawn, not just that the cells came out the
// same.
TEST_F(ScrollTest, UnhandledKeyLeavesScreenAlone) {
  open(numbered(40));
  press({KEY_DOWN, KEY_DOWN, KEY_PGDN});
  auto before = cells();
  int writes = con->writes();
  for (int key : std::vector<int>{KEY_F1, KEY_ESC, 'x', KEY_ALT_X}) {
    con->push_keys({key});
    EXPECT_EQ(scrollview(), key);
  }
  EXPECT_EQ(cells(), before);
  EXPECT_EQ(con->writes(), writes);
}

TEST_F(ScrollTest, AlgnPagePlacesLineOnRow) {
  struct Case {
    int lines;
    int line_no;  // the line whose middle is aligned
    int row;
    int top;      // line on row 2 afterwards
    int bar;
  };
  for (const Case& c : {Case{60, 30, 12, 20, 12}, Case{60, 3, 12, 1, 4},
                        Case{60, 58, 10, 39, 21}, Case{15, 10, 12, 1, 11}}) {
    std::string path = write("al.txt", numbered(c.lines));
    // homeseek 0 leaves the placement to algn_page and display.
    scrollview_init(path.data(), FALSE, 0);
    long offset = 0;
    for (int i = 1; i < c.line_no; ++i)
      offset += static_cast<long>(("line " + std::to_string(i) + "\n").size());
    algn_page(offset + 2, c.row);
    display();
    EXPECT_EQ(text(2), "line " + std::to_string(c.top)) << c.line_no;
    EXPECT_EQ(bar(), std::make_pair(c.bar, c.bar)) << c.line_no;
    // The bar reports the start of the line, not the offset inside it that was passed in.
    EXPECT_EQ(cursor_start_offset(), offset);
    scrollview_done();
  }
}

// ------------------------------------------------------- multi-line mode

TEST_F(ScrollTest, MultiLineDownCompletesEntryBelowScreen) {
  // Lines F1 to F21 come first, so that the three-line HEAD entry begins on the last view row once
  // the bar has reached row 22.
  std::string s;
  for (int i = 1; i <= 21; ++i) s += "F" + std::to_string(i) + " file\n";
  s += "HEAD entry\n  first description\n  second description\nNEXT\n";
  open(s, TRUE);
  press(std::vector<int>(20, KEY_DOWN));
  EXPECT_EQ(bar(), std::make_pair(22, 22));
  // HEAD would start on row 23 with its two description lines below the screen. The view scrolls
  // two lines, so HEAD moves to row 21, F3 becomes the top line and the bar covers rows 21 to 23.
  press({KEY_DOWN});
  EXPECT_EQ(text(21), "HEAD entry");
  EXPECT_EQ(text(23), "  second description");
  EXPECT_EQ(text(2), "F3 file");
  EXPECT_EQ(bar(), std::make_pair(21, 23));
  EXPECT_EQ(cursor_start_line(), 21);
  // NEXT has no description, so the bar is a single row again.
  press({KEY_DOWN});
  EXPECT_EQ(text(23), "NEXT");
  EXPECT_EQ(bar(), std::make_pair(23, 23));
}

TEST_F(ScrollTest, MultiLinePgDnShowsWholeEntryAtBottom) {
  std::string s;
  for (int i = 1; i <= 22; ++i) s += "H" + std::to_string(i) + "\n";
  for (int i = 23; i <= 41; ++i) s += "F" + std::to_string(i) + "\n";
  s += "X head\n  x one\n  x two\n  x three\nY head\n";
  for (int i = 1; i <= 10; ++i) s += "Z" + std::to_string(i) + "\n";
  open(s, TRUE);
  press(std::vector<int>(20, KEY_DOWN));
  ASSERT_EQ(bar(), std::make_pair(22, 22));
  // The page puts the head line X on row 22 under the bar; its description
  // runs on below the screen, so the view scrolls until it is all visible.
  press({KEY_PGDN});
  EXPECT_EQ(text(2), "F24");
  EXPECT_EQ(text(20), "X head");
  EXPECT_EQ(text(23), "  x three");
  EXPECT_EQ(bar(), std::make_pair(20, 23)) << con->dump();
}

TEST_F(ScrollTest, MultiLinePgDnBringsHeadOfTopEntryIntoView) {
  std::string s;
  for (int i = 1; i <= 15; ++i) s += "E" + std::to_string(i) + "\n  a\n  b\n  c\n";
  open(s, TRUE);
  ASSERT_EQ(bar(), std::make_pair(2, 5));
  press({KEY_PGDN});
  EXPECT_EQ(text(2), "E6");
  EXPECT_EQ(bar(), std::make_pair(2, 5));
  press({KEY_PGUP});
  EXPECT_EQ(text(2), "E1");
  EXPECT_EQ(bar(), std::make_pair(2, 5));
}

TEST_F(ScrollTest, NulBytesShowAsBlanks) {
  // The length 11 is given so that the embedded NUL becomes part of the string and does not end
  // it.
  open(std::string("ab\0cd\nnext\n", 11));
  EXPECT_EQ(text(2), "ab cd");
  EXPECT_EQ(text(3), "next");
}

TEST_F(ScrollTest, MultiLineUpCoversWholeEntry) {
  // The lines after A1 that begin with a blank, '|' or '=' are covered by A1's bar (rows 2 to 5),
  // so the test expects each of them to continue the entry above. B1 spans two rows, C1 one.
  open("A1 head\n  a desc\n| a pipe\n= a eq\nB1 head\n  b desc\nC1\n", TRUE);
  EXPECT_EQ(bar(), std::make_pair(2, 5));
  press({KEY_DOWN});
  EXPECT_EQ(bar(), std::make_pair(6, 7));
  press({KEY_DOWN});
  EXPECT_EQ(bar(), std::make_pair(8, 8));
  press({KEY_UP});
  EXPECT_EQ(bar(), std::make_pair(6, 7));
  press({KEY_UP});
  EXPECT_EQ(bar(), std::make_pair(2, 5));
  EXPECT_EQ(cursor_start_offset(), 0);
}

TEST_F(ScrollTest, MultiLineUpScrollsHeadLineIntoView) {
  // 20 entries of a head line and two description lines.
  std::string s;
  for (int i = 1; i <= 20; ++i) s += "E" + std::to_string(i) + "\n  d1\n  d2\n";
  open(s, TRUE);
  press({KEY_END});
  EXPECT_EQ(bar(), std::make_pair(21, 23));
  // Up until the bar reaches the top and beyond: every entry stays whole.
  press(std::vector<int>(8, KEY_UP));
  // Row 2 must hold a head line, not a description line of a partly shown entry.
  EXPECT_EQ(text(2).substr(0, 1), "E");
  auto b = bar();
  EXPECT_EQ(b.second - b.first, 2) << con->dump();
  EXPECT_EQ(b.first, 2);
}

// ------------------------------------------------------------ bars

TEST_F(ScrollTest, WaitMessageAndCommandBar) {
  // The message is 33 characters wide, so on 80 columns it starts at (80 - 33) / 2 = 23.
  prnt_wait();
  const std::string wait = "********** Please Wait **********";
  EXPECT_EQ(row(25).substr(23, wait.size()), wait);
  for (int r : {1, 24, 25}) EXPECT_EQ(attr(r, 0), 0x1F) << r;
  EXPECT_EQ(text(1), "");

  // draw_cmmnd_bar only writes the cells, so video_update is needed before the console shows them;
  // prnt_wait flushes on its own.
  draw_cmmnd_bar();
  video_update();
  EXPECT_EQ(row(24).substr(0, 66),
            " <S>-Srch  <R>-Rev Srch  <Esc>-Prev Mode  <Alt-X>-Exit  <?>-Help  ");
  struct Cell {
    int row, col, attr;
  };
  // Key names in angle brackets are in the key colour: S at 1 to 3 and Alt-X at 42 to 48. "Help"
  // at 60 to 63 has a colour of its own. The cursor-key legend starts at column 66, which is the
  // width 80 minus 14, on both bar rows.
  for (const Cell& c : {Cell{24, 0, 0x1F}, Cell{24, 1, 0x1B}, Cell{24, 3, 0x1B},
                        Cell{24, 4, 0x1F}, Cell{24, 42, 0x1B}, Cell{24, 48, 0x1B},
                        Cell{24, 49, 0x1F}, Cell{24, 59, 0x1F}, Cell{24, 60, 0x1D},
                        Cell{24, 63, 0x1D}, Cell{24, 64, 0x1F}, Cell{24, 66, 0x13},
                        Cell{25, 66, 0x13}, Cell{25, 79, 0x13}})
    EXPECT_EQ(attr(c.row, c.col), c.attr) << c.row << "," << c.col;
  EXPECT_EQ(row(24).substr(66), "Home  Up  PgUp");
  EXPECT_EQ(row(25).substr(66), "End  Down PgDn");
}

// ------------------------------------------------------- screen stack

TEST_F(ScrollTest, NestedScreensComeBackWithBarsAndPosition) {
  // a.idx begins with three two-line entries, so a multi-line bar is on screen when the state is
  // saved.
  std::string a = write("a.idx", "A1\n  a\nB1\n  b\nC1\n  c\n" + numbered(40, "X"));
  std::string b = write("b.txt", numbered(50, "bee"));
  std::string c = write("c.txt", "inner\n");

  scrollview_init(a.data(), TRUE, 1);
  // The title row and the last row are written by the test itself, so they can only come back if
  // the saved screen holds them.
  set_attrib(0x1A00);
  pstring(1, 0, "%-80s", "TITLE A");
  draw_cmmnd_bar();
  set_attrib(0x1F00);
  pstring(25, 0, "%s", "bottom of A");
  video_update();
  // Two Downs pass A1 and B1 and reach C1, whose entry covers rows 6 and 7.
  press({KEY_DOWN, KEY_DOWN});
  ASSERT_EQ(bar(), std::make_pair(6, 7));
  auto screen_a = cells();

  // Saves A before B is opened over it; screens are saved and loaded in stack order, newest first.
  scrollview_savescrn();
  scrollview_init(b.data(), FALSE, 1);
  set_attrib(0x1800);
  pstring(1, 0, "%-80s", "TITLE B");
  pstring(24, 0, "%-80s", "bar of B");
  video_update();
  press({KEY_PGDN, KEY_DOWN, KEY_DOWN});
  auto screen_b = cells();

  scrollview_savescrn();
  scrollview_init(c.data(), FALSE, 1);
  EXPECT_EQ(text(2), "inner");
  scrollview_done();

  // Loading the newest saved state reopens b.txt and must give back B's cells exactly, bars
  // included.
  scrollview_loadscrn();
  EXPECT_EQ(cells(), screen_b) << con->dump();
  EXPECT_STREQ(get_filename(), b.c_str());
  scrollview_done();

  scrollview_loadscrn();
  EXPECT_EQ(cells(), screen_a) << con->dump();
  // The bar covers the whole entry: the multi-line mode came back too.
  EXPECT_EQ(bar(), std::make_pair(6, 7));
  // A single Down passes the whole C1 entry and reaches a one-line X line on row 8, which is only
  // possible if the multi-line mode came back with screen A.
  press({KEY_DOWN});
  EXPECT_EQ(bar(), std::make_pair(8, 8));
}

TEST_F(ScrollTest, HackedStateIsWhatComesBack) {
  std::string a = write("a.txt", numbered(60));
  std::string other = write("other.txt", numbered(60, "other"));
  scrollview_init(a.data(), FALSE, 1);
  press({KEY_DOWN, KEY_DOWN});
  scrollview_savescrn();

  char* fname = nullptr;
  long* offset = nullptr;
  std::vector<uint16_t>* btm = nullptr;
  // The pointers lead into the newest saved state, so writing through them changes what
  // scrollview_loadscrn restores.
  scrollview_hackscrn(&fname, &offset, &btm);
  ASSERT_NE(fname, nullptr);
  EXPECT_STREQ(fname, a.c_str());
  EXPECT_EQ(*offset, 14);  // "line 1\nline 2\n"
  snprintf(fname, SCRN_FNAME_LEN, "%s", other.c_str());
  *offset = 9 * 8 + 21 * 9;  // start of "other 31"
  (*btm)[0] = static_cast<uint16_t>(0x1F00 | 'Z');

  // Another file is opened and closed in between, so the load must reopen the file named in the
  // saved state, not the one open at that moment.
  scrollview_init(a.data(), FALSE, 1);
  scrollview_done();
  scrollview_loadscrn();
  // The saved bar row 4 is kept, so the hacked offset shows "other 31" on row 4.
  EXPECT_EQ(text(4), "other 31");
  EXPECT_EQ(bar(), std::make_pair(4, 4));
  // Console row 23 is screen row 24, the first bar row, whose first cell comes from the hacked
  // btm_buf.
  EXPECT_EQ(con->char_at(23, 0), 'Z');
  EXPECT_EQ(attr(24, 0), 0x1F);
}

// An empty file saves bar row 0, and after loading it no row shows a bar.
TEST_F(ScrollTest, EmptyFileStateComesBackWithoutBar) {
  std::string a = write("empty.txt", "");
  scrollview_init(a.data(), FALSE, 1);
  scrollview_savescrn();
  std::string b = write("b.txt", numbered(5));
  scrollview_init(b.data(), FALSE, 1);
  scrollview_done();
  scrollview_loadscrn();
  EXPECT_EQ(cursor_start_line(), 0);
  EXPECT_EQ(bar(), std::make_pair(0, 0));
  EXPECT_EQ(text(2), "");
}

// A saved file that has vanished cannot be reopened. Loading it ends the program with status -1
// and a message on stderr, and the console is restored first.
TEST_F(ScrollTest, VanishedFileEndsProgram) {
  std::string a = write("gone.txt", numbered(5));
  scrollview_init(a.data(), FALSE, 1);
  scrollview_savescrn();
  std::filesystem::remove(a);
  CapturedOutput captured(CapturedOutput::STDERR);
  try {
    scrollview_loadscrn();
    // Reached only if the load came back without throwing ProgramExit.
    ADD_FAILURE() << "loading a vanished file returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, -1);
    EXPECT_TRUE(e.console_restored);
  }
  std::string err = captured.text();
  EXPECT_NE(err.find("Can't reopen file " + a + "\n"), std::string::npos) << err;
}

// ---------------------------------------------------------------- search

// Lines of the search fixture, one per screen row from row 2.
const char* const kSearchText =
    "zero one\n"      // row 2
    "a here\n"        // row 3
    "xx ab here\n"    // row 4
    "abc here\n"      // row 5
    "\tx\tcat\n"      // row 6: the tabs put "cat" on column 8
    "cat again\n"     // row 7
    "the end\n";      // row 8

struct SearchCase {
  const char* name;
  std::vector<int> before;  // moves before the dialogue
  // The keys end without a closing key, so the dialogue is still open when the cells are read.
  std::vector<int> keys;    // the dialogue's keys (the script runs dry)
  // Screen row of the marked text, or 0 when nothing may be marked.
  int mark_row;             // 0: nothing marked
  int mark_col;
  const char* mark;         // marked text as it stands on the screen
  bool not_found;
};
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }


class SearchTest : public ScrollTest,
                   public ::testing::WithParamInterface<SearchCase> {};

// Counts bar-coloured cells over the whole view, so a case passes only when the match alone is
// marked and no cursor bar is left anywhere.
TEST_P(SearchTest, MarksMatch) {
  const SearchCase& c = GetParam();
  open(kSearchText);
  if (!c.before.empty()) press(c.before);
  press_and_stop(c.keys);

  int marked = 0;
  for (int r = 2; r <= 23; ++r)
    for (int col = 0; col < 80; ++col)
      if (attr(r, col) == 0x74) ++marked;
  if (c.mark_row) {
    int len = static_cast<int>(strlen(c.mark));
    EXPECT_EQ(row(c.mark_row).substr(c.mark_col, len), c.mark) << con->dump();
    for (int i = 0; i < len; ++i)
      EXPECT_EQ(attr(c.mark_row, c.mark_col + i), 0x74) << con->dump();
    // The cell just after the match must be back in the normal colour.
    EXPECT_EQ(attr(c.mark_row, c.mark_col + len), 0x0F);
    EXPECT_EQ(marked, len) << "only the match is marked\n" << con->dump();
  } else {
    EXPECT_EQ(marked, 0) << con->dump();
  }
  // The 39-character message starts at (80 - 39) / 2 = 20.
  const std::string nf = "********** Pattern Not Found **********";
  if (c.not_found) {
    EXPECT_EQ(row(25).substr(20, nf.size()), nf);
    EXPECT_EQ(attr(25, 0), 0x9C);
    EXPECT_EQ(attr(25, 79), 0x9C);
  } else {
    EXPECT_EQ(row(25).substr(0, 24), " <F10>-Find Next Occur. ");
    EXPECT_EQ(attr(25, 1), 0x1B);
    EXPECT_EQ(attr(25, 5), 0x1B);
    EXPECT_EQ(attr(25, 6), 0x1F);
  }
}

// Traced examples. 'a' from the bar on row 2 finds "a here" on row 3. Extending to "ab" searches
// on from that match and finds column 3 of row 4. Deleting a letter searches again from where the
// dialogue began. ReverseF9Key searches back from row 8 and finds "here" at column 4 of row 5.
// F9AfterForwardFailure: nothing lies after row 8, so F9 turns back and finds row 7.
// NotFoundKeepsLastMatch: "aq" fails, yet "a" stays marked on row 3.
INSTANTIATE_TEST_SUITE_P(
    Search, SearchTest,
    ::testing::Values(
        SearchCase{"FirstLetter", {}, {'s', 'a'}, 3, 0, "a", false},
        SearchCase{"ExtendedFromMatch", {}, {'s', 'a', 'b'}, 4, 3, "ab", false},
        SearchCase{"ExtendedAgain", {}, {'s', 'a', 'b', 'c'}, 5, 0, "abc", false},
        SearchCase{"DeletionRestartsAtOrigin",
                   {},
                   {'s', 'a', 'b', 'c', KEY_BACKSPACE},
                   4, 3, "ab", false},
        SearchCase{"IgnoresCase", {}, {'S', 'A', 'B', 'C'}, 5, 0, "abc", false},
        SearchCase{"TabExpandedColumn", {}, {'/', 'c', 'a', 't'}, 6, 8, "cat", false},
        SearchCase{"F10NextMatch", {}, {'s', 'c', 'a', 't', KEY_F10}, 7, 0, "cat", false},
        SearchCase{"CtrlSNextMatch", {}, {'s', 'c', 'a', 't', KEY_CTRL_S}, 7, 0, "cat", false},
        SearchCase{"F9PreviousMatch",
                   {},
                   {'s', 'c', 'a', 't', KEY_F10, KEY_F9},
                   6, 8, "cat", false},
        SearchCase{"F10PastLastMatch",
                   {},
                   {'s', 'c', 'a', 't', KEY_F10, KEY_F10},
                   7, 0, "cat", true},
        SearchCase{"ReverseFromBar", {KEY_END}, {'r', 'c', 'a', 't'}, 7, 0, "cat", false},
        SearchCase{"ReverseCtrlR", {KEY_END}, {KEY_CTRL_R, 'c', 'a', 't', KEY_CTRL_R}, 6, 8, "cat", false},
        SearchCase{"ReverseF9Key", {KEY_END}, {KEY_F9, 'h', 'e', 'r', 'e'}, 5, 4, "here", false},
        SearchCase{"F9AfterForwardFailure", {KEY_END}, {'s', 'c', 'a', 't', KEY_F9}, 7, 0, "cat", false},
        SearchCase{"F10AfterReverseFailure", {}, {'r', 'h', 'e', 'r', 'e', KEY_F10}, 3, 2, "here", false},
        SearchCase{"F9AtStartOfFileKeepsPattern", {}, {'s', 'z', 'e', 'r', 'o', KEY_F9}, 2, 0, "zero", false},
        SearchCase{"NotFoundRemovesBar", {}, {'s', 'q'}, 0, 0, "", true},
        SearchCase{"NotFoundKeepsLastMatch", {}, {'s', 'a', 'q'}, 3, 0, "a", true},
        SearchCase{"NotFoundThenDeleteFindsAgain",
                   {},
                   {'s', 'a', 'q', 'z', KEY_BACKSPACE, KEY_BACKSPACE},
                   3, 0, "a", false}),
    [](const ::testing::TestParamInfo<SearchCase>& i) { return i.param.name; });

// The label "Search: " takes columns 0 to 7 in the bar colour and the field runs from column 8 to
// the end of the row. After "ca" the cursor is at column 10, and the underline shape marks insert
// mode.
TEST_F(ScrollTest, SearchPromptRows) {
  open(kSearchText);
  draw_cmmnd_bar();
  press_and_stop({'s', 'c', 'a'});
  EXPECT_EQ(row(24).substr(0, 10), "Search: ca");
  EXPECT_EQ(attr(24, 0), 0x1F);
  EXPECT_EQ(attr(24, 8), 0x17);
  EXPECT_EQ(attr(24, 79), 0x17);
  int r, c;
  con->get_cursor(r, c);
  EXPECT_EQ(r, 23);
  EXPECT_EQ(c, 10);
  EXPECT_EQ(con->cursor_shape(), host::CursorShape::Underline);
  // Closes the first file before the reverse dialogue is tried on a second one.
  close_file();

  open(kSearchText, FALSE, "b.txt");
  press_and_stop({'r'});
  EXPECT_EQ(row(24).substr(0, 8), "R Srch: ");
}

// The bar stays on the line of the match. Row 6 starts at 9 + 7 + 11 + 9 = 36.
TEST_F(ScrollTest, EnterLeavesBarOnMatchAndRestoresBars) {
  open(kSearchText);
  draw_cmmnd_bar();
  video_update();
  auto bottom = cells();
  press({'s', 'c', 'a', 't', KEY_ENTER});
  EXPECT_EQ(bar(), std::make_pair(6, 6));
  EXPECT_EQ(cursor_start_offset(), 36);
  auto now = cells();
  // Compares the cells from 23 * 80 onward, the two bar rows, with the cells from before the
  // dialogue.
  EXPECT_TRUE(std::equal(now.begin() + 23 * 80, now.end(), bottom.begin() + 23 * 80))
      << con->dump();
  EXPECT_EQ(con->cursor_shape(), host::CursorShape::Hidden);
}

TEST_F(ScrollTest, EveryEndingKeyLeavesViewOnMatch) {
  for (int key : std::vector<int>{KEY_ENTER, 10, 14, 16, KEY_UP, KEY_DOWN, KEY_PGUP, KEY_PGDN}) {
    open(numbered(60));
    press({KEY_DOWN, KEY_DOWN});
    press({'s', 'l', 'i', 'n', 'e', ' ', '4', '5', key});
    EXPECT_EQ(text(11), "line 45") << key;
    EXPECT_EQ(bar(), std::make_pair(11, 11)) << key;
    close_file();
  }
}

// Each of these keys cancels the dialogue and brings back every cell, bar and position included.
TEST_F(ScrollTest, EscRestoresViewExactly) {
  for (int key : std::vector<int>{KEY_ESC, KEY_CTRL_C, 7}) {
    open(numbered(60));
    draw_cmmnd_bar();
    press({KEY_PGDN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
    auto before = cells();
    press({'s', 'l', 'i', 'n', 'e', ' ', '5', '5', key});
    EXPECT_EQ(cells(), before) << key << "\n" << con->dump();
    close_file();
  }
}

TEST_F(ScrollTest, MatchOffScreenIsAlignedOnRowEleven) {
  open(numbered(100));
  press_and_stop({'s', 'l', 'i', 'n', 'e', ' ', '7', '0'});
  EXPECT_EQ(text(11), "line 70");
  EXPECT_EQ(attr(11, 0), 0x74);
  EXPECT_EQ(attr(11, 6), 0x74);
  EXPECT_EQ(attr(11, 7), 0x0F);
  EXPECT_EQ(attr(12, 0), 0x0F);
}

// End on 7 lines puts the bar on row 8, and three Ups bring it to row 5. The escaped "cat" is then
// offered on an empty prompt, with the label of the direction the key asks for and the cursor
// after the pattern at column 11.
TEST_F(ScrollTest, EmptyPromptOffersPreviousPattern) {
  for (int key : std::vector<int>{KEY_F10, KEY_CTRL_S, KEY_F9, KEY_CTRL_R}) {
    open(kSearchText);
    press({KEY_END, KEY_UP, KEY_UP, KEY_UP});  // bar on row 5
    press({'s', 'c', 'a', 't', KEY_ESC});
    EXPECT_EQ(bar(), std::make_pair(5, 5));
    press_and_stop({'s', key});
    EXPECT_EQ(row(24).substr(0, 11), key == KEY_F10 || key == KEY_CTRL_S
                                         ? "Search: cat"
                                         : "R Srch: cat")
        << key;
    int r, col;
    con->get_cursor(r, col);
    EXPECT_EQ(col, 11);
    close_file();
  }
}

// From the bar on row 8, the backward search finds "cat" on row 7. After Home, F10 in a reverse
// dialogue searches forward and finds row 6.
TEST_F(ScrollTest, PreviousPatternSearchedInItsDirection) {
  open(kSearchText);
  press({KEY_END});
  press({'s', 'c', 'a', 't', KEY_ESC});
  // F9 on the empty prompt of a forward dialogue searches backwards.
  press({'s', KEY_F9, KEY_ENTER});
  EXPECT_EQ(bar(), std::make_pair(7, 7));
  press({KEY_HOME});
  press({'r', KEY_F10, KEY_ENTER});
  EXPECT_EQ(bar(), std::make_pair(6, 6));
}

// With an empty file the dialogue changes nothing, whether it ends with Enter or Esc.
TEST_F(ScrollTest, SearchInEmptyFileChangesNothing) {
  open("");
  auto before = cells();
  press({'s', 'a', KEY_ENTER});
  EXPECT_EQ(cells(), before);
  press({'s', 'a', KEY_ESC});
  EXPECT_EQ(cells(), before);
}

// A file long enough for the scan to poll the keyboard on its way.
std::string long_file() {
  std::string dots;
  // 10000 lines of 10 bytes: "qz" starts at 100000, and "quux" at 100003 + 100000 = 200003.
  for (int i = 0; i < 10000; ++i) dots += ".........\n";  // 100000 bytes
  return dots + "qz\n" + dots + "quux\n";
}

TEST_F(ScrollTest, FurtherLettersAfterFailedScanDoNotScanAgain) {
  struct Case {
    std::vector<int> keys;
    bool scans_again;
  };
  // Reads counted after the first failed scan; the cases after it are compared against this count.
  int64_t reads_after_q = -1;
  // The file holds no "k"; F10 asks for the same pattern again and scans.
  for (const Case& c : {Case{{'s', 'k'}, false}, Case{{'s', 'k', 'w', 'y'}, false},
                        Case{{'s', 'k', KEY_F10}, true}}) {
    open(long_file() + "end\n");
    press_and_stop(c.keys);
    // The file window's read counter shows whether the scan read the file again.
    int64_t reads = get_file_window().reads;
    if (reads_after_q < 0) reads_after_q = reads;
    if (c.scans_again)
      EXPECT_GT(reads, reads_after_q);
    else
      EXPECT_EQ(reads, reads_after_q);
    // The start of the not-found message, which begins at column 20.
    EXPECT_EQ(row(25).substr(20, 9), "*********");
    close_file();
  }
}

TEST_F(ScrollTest, MatchAfterCarriageReturnsMarkedAtItsColumn) {
  // The carriage returns take no column on the screen, so "cat" appears at columns 3 to 5 of "xy
  // cat".
  open("x\r\ry cat\r\nnext\r\n");
  press_and_stop({'s', 'c', 'a', 't'});
  EXPECT_EQ(text(2), "xy cat");
  EXPECT_EQ(attr(2, 2), 0x0F);
  EXPECT_EQ(attr(2, 3), 0x74);
  EXPECT_EQ(attr(2, 5), 0x74);
  EXPECT_EQ(attr(2, 6), 0x0F);
}

TEST_F(ScrollTest, AbortedNextMatchScanKeepsLastMatch) {
  std::string dots;
  for (int i = 0; i < 20000; ++i) dots += ".........\n";
  // 20000 lines of dots make the F10 scan long enough to poll the keyboard and see the Esc.
  open("head line\nqz\n" + dots + "qend\n");
  // "q" is found at once; the F10 scan runs long and the Esc aborts it.
  press_and_stop({'s', 'q', KEY_F10, KEY_ESC});
  // The abort keeps the earlier match: only the 'q' of "qz" is marked, and the dialogue stays
  // open.
  EXPECT_EQ(text(3), "qz");
  EXPECT_EQ(attr(3, 0), 0x74);
  EXPECT_EQ(attr(3, 1), 0x0F);
  EXPECT_EQ(row(25).substr(0, 24), " <F10>-Find Next Occur. ");
  EXPECT_EQ(row(24).substr(0, 10), "Search: q ");
}

TEST_F(ScrollTest, TypeAheadDuringLongScanIsKept) {
  open(long_file());
  // The 'u' and Enter arrive while "q" is being searched for.
  press_and_stop({'s', 'q', 'u', KEY_ENTER});
  EXPECT_EQ(cursor_start_offset(), 200003);
  EXPECT_EQ(text(23), "quux");
  EXPECT_EQ(bar(), std::make_pair(23, 23));
}

// An Esc seen by the scan aborts it and drops the 'a' typed before it. The Enter after the Esc
// ends the dialogue with the view as it began.
TEST_F(ScrollTest, EscDuringLongScanAbortsAndDropsTypeAhead) {
  open(long_file());
  draw_cmmnd_bar();
  video_update();
  auto before = cells();
  // 'a' arrives before the Esc and is dropped with it; Enter after the Esc
  // ends the dialogue where it began.
  press_and_stop({'s', 'q', 'a', KEY_ESC, KEY_ENTER});
  EXPECT_EQ(cells(), before) << con->dump();
  EXPECT_EQ(cursor_start_offset(), 0);
}

// Deleting both letters leaves an empty prompt, and the bar comes back on row 3, where it stood
// before the dialogue.
TEST_F(ScrollTest, EmptiedPromptBringsBackBar) {
  open(kSearchText);
  press({KEY_DOWN});
  press_and_stop({'s', 'c', 'a', KEY_BACKSPACE, KEY_BACKSPACE});
  EXPECT_EQ(bar(), std::make_pair(3, 3));
  EXPECT_EQ(row(24).substr(0, 10), "Search:   ");
}

struct PollCase {
  const char* name;
  std::vector<int> waiting;
  int result;
  // Keys still waiting for get_char after the poll, in their order.
  std::vector<int> queued;  // what get_char returns next
};
void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }


class PollTest : public ScrollTest, public ::testing::WithParamInterface<PollCase> {};

// Pushes the waiting keys, polls once at 42 percent and checks which keys are left for get_char.
// While the scan goes on, the last row shows the searching message, the percentage and the abort
// legend.
TEST_P(PollTest, ReadsWaitingKeys) {
  const PollCase& c = GetParam();
  con->push_keys(c.waiting);
  EXPECT_EQ(search_poll_func(42), c.result);
  EXPECT_EQ(con->keys_left(), 0u);
  for (int k : c.queued) EXPECT_EQ(get_char(), k);
  EXPECT_THROW(get_char(), host::ScriptExhausted);
  if (c.result == 0) {
    EXPECT_EQ(row(25).substr(5, 21), "***** Searching *****");
    EXPECT_EQ(row(25).substr(32, 17), "Processing... 42%");
    EXPECT_EQ(row(25).substr(56, 18), "<Esc>-Abort Search");
    EXPECT_EQ(attr(25, 0), 0x9C);
    EXPECT_EQ(attr(25, 5), 0x9C);
    EXPECT_EQ(attr(25, 32), 0x1F);
    EXPECT_EQ(attr(25, 56), 0x1B);
    EXPECT_EQ(attr(25, 60), 0x1B);
    EXPECT_EQ(attr(25, 61), 0x1F);
    EXPECT_EQ(attr(25, 79), 0x9C);
  }
}

// An Esc makes the poll return 1 and drops the keys typed before it; keys after the Esc stay
// queued.
INSTANTIATE_TEST_SUITE_P(
    Poll, PollTest,
    ::testing::Values(PollCase{"NoKey", {}, 0, {}},
                      PollCase{"KeysQueuedInOrder", {'x', KEY_F10, 'y'}, 0, {'x', KEY_F10, 'y'}},
                      PollCase{"Esc", {KEY_ESC}, 1, {}},
                      PollCase{"EscDropsEarlierKeys", {'x', 'y', KEY_ESC}, 1, {}},
                      PollCase{"KeysAfterEscKept", {'x', KEY_ESC, 'y'}, 1, {'y'}}),
    [](const ::testing::TestParamInfo<PollCase>& i) { return i.param.name; });

// ------------------------------------------------------------- line editor

struct EditCase {
  const char* name;
  const char* text;
  int pos;
  // Value given to kb_state.overwrite: 1 overwrites, 0 inserts.
  int over;
  int max_len;
  // Key codes 1, 2, 4, 5, 6 and 8 act as Home, Left, Delete, End, Right and Backspace.
  int key;
  const char* want;
  int want_pos;
  int result;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }


class EditTest : public ScrollTest, public ::testing::WithParamInterface<EditCase> {};

// Each call handles exactly one key. The buffer of 81 bytes holds max_len characters plus the
// terminating NUL.
TEST_P(EditTest, OneKey) {
  const EditCase& c = GetParam();
  char buf[81];
  snprintf(buf, sizeof buf, "%s", c.text);
  int pos = c.pos;
  kb_state.overwrite = c.over;
  con->push_keys({c.key});
  EXPECT_EQ(edit_string(buf, &pos, c.max_len), c.result);
  EXPECT_STREQ(buf, c.want);
  EXPECT_EQ(pos, c.want_pos);
}

// Traced examples. Deleting the last character of "abc" at position 2 gives "ab" and moves the
// position back to 1. At position 3 Delete changes nothing but still steps back to 2. InsertFull
// ignores 'x' because "abc" already holds the 3 characters max_len allows. Overwriting at position
// 3 appends unless the text is full.
INSTANTIATE_TEST_SUITE_P(
    Edit, EditTest,
    ::testing::Values(
        EditCase{"CtrlAHome", "abc", 2, 0, 70, 1, "abc", 0, 0},
        EditCase{"CtrlEEnd", "abc", 0, 0, 70, 5, "abc", 3, 0},
        EditCase{"LeftAtStart", "abc", 0, 0, 70, KEY_LEFT, "abc", 0, 0},
        EditCase{"CtrlBLeft", "abc", 2, 0, 70, 2, "abc", 1, 0},
        EditCase{"RightAtEnd", "abc", 3, 0, 70, KEY_RIGHT, "abc", 3, 0},
        EditCase{"CtrlFRight", "abc", 1, 0, 70, 6, "abc", 2, 0},
        EditCase{"BackspaceAtStart", "abc", 0, 0, 70, 8, "abc", 0, 0},
        EditCase{"BackspaceMiddle", "abc", 2, 0, 70, 8, "ac", 1, 0},
        EditCase{"BackspaceEnd", "abc", 3, 0, 70, 8, "ab", 2, 0},
        EditCase{"DelFirst", "abc", 0, 0, 70, KEY_DEL, "bc", 0, 0},
        EditCase{"CtrlDMiddle", "abc", 1, 0, 70, 4, "ac", 1, 0},
        EditCase{"DelOnLast", "abc", 2, 0, 70, KEY_DEL, "ab", 1, 0},
        EditCase{"DelAtEnd", "abc", 3, 0, 70, KEY_DEL, "abc", 2, 0},
        EditCase{"DelEmpty", "", 0, 0, 70, KEY_DEL, "", 0, 0},
        EditCase{"DelSingle", "a", 0, 0, 70, 4, "", 0, 0},
        EditCase{"InsertMiddle", "abc", 1, 0, 70, 'x', "axbc", 2, 0},
        EditCase{"InsertEnd", "abc", 3, 0, 70, '~', "abc~", 4, 0},
        EditCase{"InsertFull", "abc", 1, 0, 3, 'x', "abc", 1, 0},
        EditCase{"InsertBlank", "ab", 1, 0, 70, ' ', "a b", 2, 0},
        EditCase{"OverwriteMiddle", "abc", 1, 1, 70, 'x', "axc", 2, 0},
        EditCase{"OverwriteAppends", "abc", 3, 1, 70, 'x', "abcx", 4, 0},
        EditCase{"OverwriteLastOfFull", "abc", 2, 1, 3, 'x', "abx", 3, 0},
        EditCase{"OverwriteAtMax", "abc", 3, 1, 3, 'x', "abc", 3, 0},
        EditCase{"EnterReturned", "abc", 1, 0, 70, KEY_ENTER, "abc", 1, KEY_ENTER},
        EditCase{"EscReturned", "abc", 1, 0, 70, KEY_ESC, "abc", 1, KEY_ESC},
        EditCase{"F10Returned", "abc", 1, 0, 70, KEY_F10, "abc", 1, KEY_F10},
        EditCase{"HighByteReturned", "abc", 1, 0, 70, 0xE9, "abc", 1, 0xE9},
        EditCase{"TabReturned", "abc", 1, 0, 70, 9, "abc", 1, 9}),
    [](const ::testing::TestParamInfo<EditCase>& i) { return i.param.name; });

// Each call handles one key: Ins switches to overwrite with a block cursor, 'x' replaces 'a', Ins
// switches back with an underline cursor, and 'y' is inserted at position 1, which gives "xybc".
TEST_F(ScrollTest, InsTogglesOverwriteAndCursor) {
  char buf[81] = "abc";
  int pos = 0;
  kb_state.overwrite = FALSE;
  con->push_keys({KEY_INS, 'x', KEY_INS, 'y'});
  EXPECT_EQ(edit_string(buf, &pos, 70), 0);
  EXPECT_EQ(kb_state.overwrite, TRUE);
  EXPECT_EQ(con->cursor_shape(), host::CursorShape::Block);
  edit_string(buf, &pos, 70);
  EXPECT_STREQ(buf, "xbc");
  EXPECT_EQ(edit_string(buf, &pos, 70), 0);
  EXPECT_EQ(kb_state.overwrite, FALSE);
  EXPECT_EQ(con->cursor_shape(), host::CursorShape::Underline);
  edit_string(buf, &pos, 70);
  EXPECT_STREQ(buf, "xybc");
}

// The dialogue starts in insert mode even with overwrite set, so 'x' goes in between "c" and "a".
TEST_F(ScrollTest, SearchStartsInInsertMode) {
  open(kSearchText);
  kb_state.overwrite = TRUE;
  press_and_stop({'s', 'c', 'a', KEY_LEFT, 'x'});
  EXPECT_EQ(row(24).substr(0, 11), "Search: cxa");
}

TEST_F(ScrollTest, FullPatternIgnoresFurtherCharacters) {
  open(kSearchText);
  std::vector<int> keys{'s'};
  // 75 letters are typed, but the field keeps only 70.
  for (int i = 0; i < 75; ++i) keys.push_back('a' + i % 26);
  press_and_stop(keys);
  std::string typed;
  for (int i = 0; i < 70; ++i) typed += static_cast<char>('a' + i % 26);
  // The 72 columns from column 8 show the 70 kept letters and two blanks, so none of the last five
  // letters went in.
  EXPECT_EQ(row(24).substr(8, 72), typed + "  ");
}

// ------------------------------------------------ legends and wait message

class BarHelpers : public ScreenSizeTest {
 protected:
  // Every cell an 'x' in a colour no helper uses, so what a helper leaves
  // alone shows.
  void fill_screen() {
    // An attribute no helper uses, so any cell a helper leaves alone still shows 'x' in this
    // colour.
    set_attrib(0x4700);
    for (int r = 1; r <= rows(); ++r) pstring(r, 0, "%s", std::string(cols(), 'x').c_str());
    video_update();
  }
  // The attributes of columns [0, len) of a row as letters: b the bar
  // colour, k the key colour, ? anything else.
  std::string colours(int r, int len, uint8_t key) const {
    // Letters per column: 'b' for the bar colour, 'k' for the given key colour, '?' for anything
    // else.
    std::string s;
    for (int c = 0; c < len; ++c)
      s += attr(r, c) == 0x1F ? 'b' : attr(r, c) == key ? 'k' : '?';
    return s;
  }
};

// A '<' with no '>' after it keeps the rest of the text in the key colour. A tab from column 1
// reaches column 4. Width 3 cuts both the text and the tab. Empty text returns column 0.
TEST_P(BarHelpers, KeyLegendColoursKeysAndStopsAtItsWidth) {
  struct Case {
    const char* text;
    int width;
    int end;            // the column returned
    std::string shown;  // columns [0, end)
    std::string attrs;
  } cases[] = {
      {" <S>-Srch", 80, 9, " <S>-Srch", "bkkkbbbbb"},
      {"<Esc>x<F1>", 80, 10, "<Esc>x<F1>", "kkkkkbkkkk"},
      {"<S>-Srch", 5, 5, "<S>-S", "kkkbb"},
      {"<unclosed", 80, 9, "<unclosed", "kkkkkkkkk"},
      {"a\tb", 80, 5, "a   b", "bbbbb"},
      {"a\tb", 3, 3, "a  ", "bbb"},
      {"", 80, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fill_screen();
    EXPECT_EQ(draw_key_legend(2, c.text, c.width, 0x1B00), c.end);
    video_update();
    EXPECT_EQ(text_at(2, 0, c.end), c.shown);
    EXPECT_EQ(colours(2, c.end, 0x1B), c.attrs);
    // The three cells after the returned column must still hold 'x'.
    EXPECT_EQ(text_at(2, c.end, 3), "xxx") << "nothing after the text";
  }
}

TEST_P(BarHelpers, ScreenLegendRunsUpToTheCursorKeyLegend) {
  // The cursor-key legend takes the last 14 columns.
  const int legend = cols() - 14;
  struct Case {
    std::string text;
    std::string shown;  // columns [0, legend)
    std::string attrs;  // of columns [0, 25)
  } cases[] = {
      {" <Enter>-Select  <C>-Copy", " <Enter>-Select  <C>-Copy", "bkkkkkkkbbbbbbbbbkkkbbbbb"},
      {std::string(200, 'L'), std::string(static_cast<size_t>(legend), 'L'), std::string(25, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fill_screen();
    draw_screen_legend(c.text.c_str());
    video_update();
    // The legend is padded with blanks up to the cursor-key legend; text of 200 characters is cut
    // at that column.
    std::string want = c.shown + std::string(static_cast<size_t>(legend) - c.shown.size(), ' ');
    EXPECT_EQ(text_at(rows(), 0, legend), want) << screen();
    EXPECT_EQ(text_at(rows(), legend, 14), std::string(14, 'x')) << "the cursor-key legend's place";
    EXPECT_EQ(text_at(rows() - 1, 0, 3), "xxx") << "the row above";
    EXPECT_EQ(colours(rows(), 25, 0x1A), c.attrs) << "keys in the title colour";
    EXPECT_TRUE(attr_run(rows(), 25, legend - 25, 0x1F)) << "the rest in the bar colour";
  }
}

TEST_P(BarHelpers, WaitMessageIsCentredOnTheLastRow) {
  const std::string wait = "********** Please Wait **********";
  // On 80 columns the message starts at (80 - 33) / 2 = 23.
  const int col = (cols() - static_cast<int>(wait.size())) / 2;
  for (unsigned short colour : {0x1F00, 0x9C00}) {
    SCOPED_TRACE(colour);
    fill_screen();
    draw_wait_message(colour);
    video_update();
    EXPECT_EQ(row_trim(rows()), std::string(col, ' ') + wait);
    // Only the message takes text_colour; the rest of the row is in the bar colour.
    EXPECT_EQ(attr(rows(), col), colour >> 8);
    EXPECT_EQ(attr(rows(), 0), 0x1F);
    EXPECT_EQ(attr(rows(), cols() - 1), 0x1F);
    EXPECT_EQ(text_at(rows() - 1, 0, 3), "xxx") << "the row above";
  }
}

// With Bars, the view rows keep their 'x' cells. With Screen, they become blanks in attribute
// 0x07. In both cases the title row and the first bar row are blank in the bar colour.
TEST_P(BarHelpers, WaitScreenBlanksItsBackdrop) {
  const std::string wait = "********** Please Wait **********";
  struct Case {
    WaitBackdrop backdrop;
    std::string view_row;  // the start of row 2 afterwards
    uint8_t view_attr;
  } cases[] = {
      {WaitBackdrop::Bars, "xxx", 0x47},
      {WaitBackdrop::Screen, "   ", 0x07},
  };
  for (const Case& c : cases) {
    fill_screen();
    prnt_wait(c.backdrop);
    for (int r : {1, rows() - 1}) {
      EXPECT_EQ(row_trim(r), "") << r;
      EXPECT_TRUE(attr_run(r, 0, cols(), 0x1F)) << r;
    }
    EXPECT_EQ(row_trim(rows()).substr((cols() - wait.size()) / 2), wait);
    EXPECT_EQ(text_at(2, 0, 3), c.view_row);
    EXPECT_EQ(attr(rows() - 2, 0), c.view_attr);
  }
}

// Runs every BarHelpers test for each screen size the macro provides.
INSTANTIATE_SCREEN_SIZES(BarHelpers);

}  // namespace
