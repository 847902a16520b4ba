// The scrolling screens fill the console at any size from 80x24 up: the
// title on the first row, the bars on the last two, the view on every row
// between, lines as wide as the screen; a size change lays them out again
// with the bar on the same entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config.h"
#include "display.h"
#include "file.h"
#include "host.h"
#include "language.h"
#include "screen_test_util.h"
#include "stflindx.h"
#include "stvwfile.h"
#include "view.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t BAR = 0x74;

// "NAME001   description ..." entries, each description longer than any
// screen is wide.
std::string index_of(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    char head[32];
    std::snprintf(head, sizeof head, "NAME%03d    ", i);
    s += head + std::string(150, static_cast<char>('a' + i % 26)) + "\n";
  }
  return s;
}

std::string numbered(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + (i == 150 ? " needle" : "") + "\n";
  return s;
}

class Layout : public ScreenTest {
 protected:
  fs::path disc;

  void SetUp() override {
    ScreenTest::SetUp();
    char tmpl[] = "/tmp/layout_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    disc = fs::canonical(tmpl);
    host::map_drive('D', disc.string());
    config_reset();
    config.cdrom_drive = 'D';
    std::snprintf(config.DISC_TITLE, sizeof config.DISC_TITLE, "Test Disc");
    browser_reset();
    language_reset();
  }
  void TearDown() override {
    file_reset();
    browser_reset();
    config_reset();
    host::map_drive('D', "");
    fs::remove_all(disc);
    ScreenTest::TearDown();
  }

  void write(const std::string& rel, const std::string& text) {
    fs::path p = disc / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  // The index screen until the key script runs dry.
  void browse_until_dry(const char* path = "D:\\dirs.txt") {
    char p[260], t[160];
    std::snprintf(p, sizeof p, "%s", path);
    std::snprintf(t, sizeof t, "Test Disc Directories");
    EXPECT_THROW(view_index(p, t), host::ScriptExhausted);
  }
  // The viewer until the key script runs dry.
  void view_until_dry(const char* path = "D:\\T.TXT") {
    char p[260];
    std::snprintf(p, sizeof p, "%s", path);
    EXPECT_THROW(viewfile(p), host::ScriptExhausted);
  }

  // First and last row in the bar colour, {0, 0} when none.
  std::pair<int, int> bar() const {
    int first = 0, last = 0;
    for (int r = 2; r <= rows() - 2; ++r)
      if (attr(r, 0) == BAR) {
        if (!first) first = r;
        last = r;
      }
    return {first, last};
  }
  // The bars of a scrolling screen on the last two rows, their cursor-key
  // legend at the right edge.
  void expect_bars() const {
    EXPECT_EQ(find(bar_row(), "<S>-Srch"), 1) << screen();
    EXPECT_EQ(find(bar_row(), "Home  Up  PgUp"), cols() - 14) << screen();
    EXPECT_EQ(find(rows(), "End  Down PgDn"), cols() - 14) << screen();
    EXPECT_EQ(attr(bar_row(), 0), 0x1F) << screen();
    EXPECT_EQ(attr(rows(), cols() - 1), 0x13) << screen();
  }
};

class LayoutSizes : public Layout, public ::testing::WithParamInterface<ConsoleSize> {
 protected:
  ConsoleSize console_size() const override { return GetParam(); }
};

TEST_P(LayoutSizes, IndexScreenFillsTheTerminal) {
  write("dirs.txt", index_of(100));
  const int view = rows() - 3;
  struct Case {
    std::vector<int> keys;
    int top;  // entry on row 2
    int bar;  // bar row
  } cases[] = {
      {{}, 1, 2},
      {{KEY_PGDN}, view, 2},                     // pages overlap by one line
      {{KEY_END}, 100 - view + 1, rows() - 2},   // the last entry on the last view row
      {{KEY_END, KEY_PGUP}, 100 - 2 * view + 2, rows() - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    keys(c.keys);
    browse_until_dry();
    char top[16];
    std::snprintf(top, sizeof top, "NAME%03d", c.top);
    EXPECT_EQ(row(2).substr(0, 7), top) << screen();
    EXPECT_EQ(bar(), std::make_pair(c.bar, c.bar)) << screen();
    // Every view row is filled, and each line is cut at the right edge.
    for (int r = 2; r <= rows() - 2; ++r) {
      EXPECT_EQ(row(r).substr(0, 4), "NAME") << "row " << r << "\n" << screen();
      EXPECT_NE(ch(r, cols() - 1), ' ') << "row " << r;
    }
    const std::string title = "Test Disc Directories";
    EXPECT_EQ(find(1, title), cols() / 2 - static_cast<int>(title.size()) / 2) << screen();
    EXPECT_TRUE(attr_run(1, 0, cols(), attr(1, 0))) << "the title row is one colour\n" << screen();
    expect_bars();
    EXPECT_EQ(find(rows(), "<Enter>-Select"), 1) << screen();
    close_file();
  }
}

TEST_P(LayoutSizes, GlobalIndexFillsTheTerminal) {
  write("dirs.txt", "NAME001 x\n");
  write("00global.txt", "path: \\\n" + index_of(80));
  keys({KEY_ALT_G, KEY_END});
  browse_until_dry();
  EXPECT_GE(find(1, "Test Disc Global File Index"), 0) << screen();
  EXPECT_EQ(row(rows() - 2).substr(0, 7), "NAME080") << screen();
  EXPECT_EQ(bar(), std::make_pair(rows() - 2, rows() - 2));
  char top[16];
  std::snprintf(top, sizeof top, "NAME%03d", 80 - (rows() - 3) + 1);
  EXPECT_EQ(row(2).substr(0, 7), top) << screen();
  expect_bars();
  close_file();
}

TEST_P(LayoutSizes, ViewerSearchAndPositionUseTheLastRows) {
  write("T.TXT", numbered(200));
  // The search prompt on the bars, the match on the screen and marked.
  keys({'s'});
  type("needle");
  view_until_dry();
  EXPECT_EQ(row(bar_row()).substr(0, 14), "Search: needle") << screen();
  EXPECT_GE(find(rows(), "<F10>-Find Next Occur."), 0) << screen();
  int r = find_row("line 150 needle");
  ASSERT_GT(r, 1) << screen();
  EXPECT_LE(r, rows() - 2);
  EXPECT_EQ(attr(r, 9), BAR) << screen();
  EXPECT_TRUE(attr_run(bar_row(), 8, cols() - 8, 0x17)) << "the pattern field reaches the edge\n"
                                                        << screen();
  close_file();

  // Enter leaves the bar on the match; Alt-P reports on the bars and a key
  // puts them back.
  keys({'s'});
  type("needle\r");
  keys({KEY_ALT_P});
  view_until_dry();
  EXPECT_EQ(row(bar_row()).substr(0, 10), "Cursor at ") << screen();
  EXPECT_GE(find(bar_row(), " 150/200 line"), 0) << screen();
  EXPECT_EQ(row(rows()).substr(0, 28), "Press any key to continue...");
  close_file();

  keys({'s'});
  type("needle\r");
  keys({KEY_ALT_P, 'x'});
  view_until_dry();
  expect_bars();
  EXPECT_GE(find(rows(), "<Alt-P>-Show Cursor Position"), 0) << screen();
  EXPECT_EQ(row(bar().first).substr(0, 15), "line 150 needle") << screen();
  close_file();
}

TEST_P(LayoutSizes, ViewerJumpAsksOnTheBarRow) {
  write("T.TXT", numbered(200));
  keys({KEY_ALT_J});
  view_until_dry();
  EXPECT_EQ(row_trim(bar_row()), "Jump to [P]ercent, [W]ord, [L]ine?") << screen();
  close_file();
  keys({KEY_ALT_J, 'l'});
  type("100\r");
  view_until_dry();
  EXPECT_EQ(bar().first, 10);
  EXPECT_EQ(row_trim(10), "line 100");
  expect_bars();
  close_file();
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutSizes,
                         ::testing::Values(ConsoleSize{24, 80}, ConsoleSize{25, 80},
                                           ConsoleSize{43, 132}),
                         size_name);

// ---------------------------------------------------------------- resizing

struct Resize {
  ConsoleSize from, to;
};
void PrintTo(const Resize& r, std::ostream* os) {
  *os << r.from.cols << "x" << r.from.rows << " to " << r.to.cols << "x" << r.to.rows;
}

class Resizing : public Layout, public ::testing::WithParamInterface<Resize> {
 protected:
  ConsoleSize console_size() const override { return GetParam().from; }
  ConsoleSize to() const { return GetParam().to; }
  // Where a bar on row `r` stands after the change.
  int bar_after(int r) const { return std::min(r, to().rows - 2); }
};

TEST_P(Resizing, ViewerKeepsTheBarOnItsLine) {
  write("T.TXT", numbered(200));
  // Line 30 on row 21 with the bar (PgDn from the top puts line 21 on row 2).
  keys({KEY_PGDN});
  for (int i = 0; i < 19; ++i) keys({KEY_DOWN});
  resize(to().rows, to().cols);
  view_until_dry();
  ASSERT_EQ(rows(), to().rows);
  ASSERT_EQ(cols(), to().cols);
  const int at = bar_after(21);
  EXPECT_EQ(bar(), std::make_pair(at, at)) << screen();
  EXPECT_EQ(row_trim(at), "line " + std::to_string(GetParam().from.rows + 16)) << screen();
  EXPECT_EQ(cursor_start_line(), at);
  for (int r = 2; r <= rows() - 2; ++r) EXPECT_NE(row_trim(r), "") << "row " << r << "\n" << screen();
  expect_bars();
  EXPECT_GE(find(1, "Viewfile: D:\\T.TXT"), cols() / 2 - 16) << screen();
  close_file();
}

TEST_P(Resizing, SearchPromptFollows) {
  write("T.TXT", numbered(200));
  keys({'s'});
  type("need");
  resize(to().rows, to().cols);
  type("le");
  view_until_dry();
  EXPECT_EQ(row(rows() - 1).substr(0, 14), "Search: needle") << screen();
  EXPECT_GE(find(rows(), "<F10>-Find Next Occur."), 0) << screen();
  int r = find_row("line 150 needle");
  ASSERT_GT(r, 1) << screen();
  EXPECT_EQ(attr(r, 9), BAR) << screen();
  close_file();
}

TEST_P(Resizing, IndexKeepsTheBarOnItsEntry) {
  write("dirs.txt", index_of(100));
  for (int i = 0; i < 19; ++i) keys({KEY_DOWN});
  resize(to().rows, to().cols);
  browse_until_dry();
  const int at = bar_after(21);
  EXPECT_EQ(bar(), std::make_pair(at, at)) << screen();
  EXPECT_EQ(row(at).substr(0, 7), "NAME020") << screen();
  expect_bars();
  close_file();
}

TEST_P(Resizing, HelpPageStaysAndTheScreenBehindFollows) {
  write("dirs.txt", index_of(100));
  keys({'?'});
  resize(to().rows, to().cols);
  view_until_dry("D:\\dirs.txt");
  EXPECT_EQ(row(1).substr(0, 20), "View, Version 2.32  ") << screen();
  close_file();
  keys({'?'});
  resize(to().rows, to().cols);
  keys({'x'});
  view_until_dry("D:\\dirs.txt");
  expect_bars();
  EXPECT_GE(find(1, "Viewfile: D:\\dirs.txt"), 0) << screen();
  EXPECT_EQ(row(2).substr(0, 7), "NAME001") << screen();
  close_file();
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resizing,
                         ::testing::Values(Resize{{25, 80}, {43, 132}}, Resize{{43, 132}, {24, 80}},
                                           Resize{{24, 80}, {25, 80}}, Resize{{25, 80}, {24, 120}}));

// While the terminal is too small its keys do nothing; the screen comes
// back as it was once it is large enough again.
TEST_F(Layout, KeysDoNothingWhileTheTerminalIsTooSmall) {
  write("T.TXT", numbered(200));
  keys({KEY_DOWN});
  resize(20, 70);
  keys({KEY_DOWN, KEY_DOWN, KEY_PGDN, KEY_ESC});
  resize(25, 80);
  keys({KEY_DOWN});
  view_until_dry();
  EXPECT_EQ(bar(), std::make_pair(4, 4)) << screen();
  EXPECT_EQ(row_trim(4), "line 3");
  close_file();
}

// ------------------------------------------------------- keys of less

// j, k, g and G move as Down, Up, Home and End do; the screens they are
// tried on give those letters no meaning of their own.
TEST_F(Layout, LessKeysMoveAsTheCursorKeys) {
  write("T.TXT", numbered(200));
  write("dirs.txt", index_of(100));
  struct Case {
    const char* name;
    std::vector<int> less, cursor;
  } cases[] = {
      {"j", {'j', 'j', 'j'}, {KEY_DOWN, KEY_DOWN, KEY_DOWN}},
      {"k", {KEY_PGDN, 'k', 'k'}, {KEY_PGDN, KEY_UP, KEY_UP}},
      {"G", {'G'}, {KEY_END}},
      {"g", {'G', 'g'}, {KEY_END, KEY_HOME}},
  };
  for (bool index : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (index ? " on the index" : " in the viewer"));
      auto run = [&](const std::vector<int>& k) {
        keys(k);
        if (index)
          browse_until_dry();
        else
          view_until_dry();
        close_file();
        return screen();
      };
      std::string by_cursor = run(c.cursor);
      std::string by_less = run(c.less);
      EXPECT_EQ(by_less, by_cursor);
      EXPECT_NE(by_less.substr(0, 300), "");
    }
  }
}

// q and Q leave a screen as Esc does.
TEST_F(Layout, QLeavesAsEsc) {
  write("T.TXT", numbered(20));
  write("dirs.txt", index_of(5));
  for (int q : {'q', 'Q'}) {
    SCOPED_TRACE(static_cast<char>(q));
    keys({KEY_DOWN, q});
    char p[] = "D:\\T.TXT";
    viewfile(p);
    EXPECT_EQ(keys_left(), 0u);
    keys({q});
    char d[] = "D:\\dirs.txt";
    char t[] = "Test Disc Directories";
    view_index(d, t);
    EXPECT_EQ(keys_left(), 0u);
    // Out of a viewer opened from the index, then out of the index.
    write("dirs.txt", "T.TXT  a text\n");
    keys({KEY_ENTER, q, q});
    view_index(d, t);
    EXPECT_EQ(keys_left(), 0u);
    write("dirs.txt", index_of(5));
  }
}

}  // namespace
