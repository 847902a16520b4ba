/*
 * Checks the host console layer in three groups. decode_key_sequence is run over a table of
 * terminal byte sequences and the PC key codes they must give. ScriptedConsole is a console fed
 * from a script of pushed keys, text, size changes and an end-of-input marker; it is checked for
 * key delivery, for its grid of attribute-and-character cells, for regrid and for resizing. The
 * PlainConsole fixture installs a ScriptedConsole with set_console, so the free con_* functions
 * write into its cells and read its keys, and it puts the previous console back afterwards.
 */
#include "console.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using host::ScriptedConsole;

// ------------------------------------------------------- key decoding

struct KeyCase {
  // NUL-terminated, so the empty string "" stands for no bytes at all.
  const char* seq;
  // -1 when the bytes are not a key; an extended key carries its code in the high byte with a zero
  // low byte, as in 0x3B00.
  int code;
};

// Names a case by its bytes, so a failing row is easy to find.
void PrintTo(const KeyCase& k, std::ostream* os) { *os << testing::PrintToString(std::string(k.seq)); }

// Value-parameterized suite: each KeyCase in the table below becomes a test of its own, named
// through PrintTo.
class DecodeKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DecodeKey, GivesPcCode) {
  const KeyCase& k = GetParam();
  // Building a std::string lets the failure message show control bytes as escapes rather than raw
  // terminal bytes.
  EXPECT_EQ(host::decode_key_sequence(k.seq), k.code) << "sequence: " << testing::PrintToString(std::string(k.seq));
}

// Plain bytes give themselves, except that both 0x7f and 0x08 give 8. Several sequences share one
// code: the xterm, vt220 and Linux forms of a function key, and the ";2" form of Up, which gives
// the same 0x4800 as plain Up. The row "\x1b" "1" is split because a hex escape would swallow the
// following digit as part of "\x1b1". Two plain bytes such as "ab" are no key and give -1, as does
// a sequence cut short like "\x1b[1;5".
INSTANTIATE_TEST_SUITE_P(
    Sequences, DecodeKey,
    ::testing::Values(
        // plain characters and control keys
        KeyCase{"a", 'a'}, KeyCase{"Z", 'Z'}, KeyCase{"\r", 13}, KeyCase{"\n", 10},
        KeyCase{"\t", 9}, KeyCase{"\x7f", 8}, KeyCase{"\x08", 8}, KeyCase{"\x1b", 27},
        KeyCase{"\x03", 3}, KeyCase{"\x12", 18}, KeyCase{"\x13", 19}, KeyCase{"\x01", 1},
        KeyCase{"\x82", 0x82},
        // function keys: xterm, vt220 and the Linux console
        KeyCase{"\x1bOP", 0x3B00}, KeyCase{"\x1bOQ", 0x3C00}, KeyCase{"\x1bOR", 0x3D00},
        KeyCase{"\x1bOS", 0x3E00}, KeyCase{"\x1b[11~", 0x3B00}, KeyCase{"\x1b[14~", 0x3E00},
        KeyCase{"\x1b[15~", 0x3F00}, KeyCase{"\x1b[17~", 0x4000}, KeyCase{"\x1b[18~", 0x4100},
        KeyCase{"\x1b[19~", 0x4200}, KeyCase{"\x1b[20~", 0x4300}, KeyCase{"\x1b[21~", 0x4400},
        KeyCase{"\x1b[[A", 0x3B00}, KeyCase{"\x1b[[E", 0x3F00},
        KeyCase{"\x1b[23~", 0x8500}, KeyCase{"\x1b[24~", 0x8600},
        // the cursor block in normal and application mode, and the keypad
        KeyCase{"\x1b[A", 0x4800}, KeyCase{"\x1bOA", 0x4800}, KeyCase{"\x1b[B", 0x5000},
        KeyCase{"\x1bOB", 0x5000}, KeyCase{"\x1b[C", 0x4D00}, KeyCase{"\x1b[D", 0x4B00},
        KeyCase{"\x1b[H", 0x4700}, KeyCase{"\x1bOH", 0x4700}, KeyCase{"\x1b[1~", 0x4700},
        KeyCase{"\x1b[7~", 0x4700}, KeyCase{"\x1b[F", 0x4F00}, KeyCase{"\x1bOF", 0x4F00},
        KeyCase{"\x1b[4~", 0x4F00}, KeyCase{"\x1b[8~", 0x4F00}, KeyCase{"\x1b[5~", 0x4900},
        KeyCase{"\x1b[6~", 0x5100}, KeyCase{"\x1b[2~", 0x5200}, KeyCase{"\x1b[3~", 0x5300},
        KeyCase{"\x1bOx", 0x4800}, KeyCase{"\x1bOr", 0x5000}, KeyCase{"\x1bOM", 13},
        // modifiers on the cursor block and function keys
        KeyCase{"\x1b[1;5D", 0x7300}, KeyCase{"\x1b[1;5C", 0x7400}, KeyCase{"\x1b[1;5H", 0x7700},
        KeyCase{"\x1b[1;5F", 0x7500}, KeyCase{"\x1b[5;5~", 0x8400}, KeyCase{"\x1b[6;5~", 0x7600},
        KeyCase{"\x1b[1;3A", 0x9800}, KeyCase{"\x1b[1;3B", 0xA000}, KeyCase{"\x1b[1;2A", 0x4800},
        KeyCase{"\x1b[1;2P", 0x5400}, KeyCase{"\x1b[15;5~", 0x6200}, KeyCase{"\x1b[21;3~", 0x7100},
        KeyCase{"\x1b[Z", 0x0F00},
        // Alt + letter as ESC + letter, either case; Alt + digit
        KeyCase{"\x1bx", 0x2D00}, KeyCase{"\x1bX", 0x2D00}, KeyCase{"\x1bg", 0x2200},
        KeyCase{"\x1br", 0x1300}, KeyCase{"\x1bj", 0x2400}, KeyCase{"\x1bp", 0x1900},
        KeyCase{"\x1bv", 0x2F00}, KeyCase{"\x1bq", 0x1000}, KeyCase{"\x1bm", 0x3200},
        KeyCase{"\x1b" "1", 0x7800}, KeyCase{"\x1b" "0", 0x8100}, KeyCase{"\x1bO", 0x1800},
        KeyCase{"\x1b[", 0x1A00},
        // unknown or broken sequences
        KeyCase{"", -1}, KeyCase{"\x1b[99~", -1}, KeyCase{"\x1b[1;5", -1},
        KeyCase{"\x1b[?1;2c", -1}, KeyCase{"ab", -1}, KeyCase{"\x1b[[Z", -1},
        KeyCase{"\x1b[1x", -1}));

// ---------------------------------------------------- scripted console

TEST(ScriptedConsole, DeliversExtendedKeysAsZeroThenScanAndNeverBlocks) {
  // A default console; begin() is not needed to queue and read keys.
  ScriptedConsole con;
  // An extended key is queued as one entry but read in two steps, first 0 and then its high byte.
  con.push_keys({'a', 0x4400, 27});
  con.push_text("hi");
  // 'a' counts 1, 0x4400 counts 2, 27 counts 1 and "hi" counts 2, which gives 6 reads left.
  EXPECT_EQ(con.keys_left(), 6u);
  std::vector<int> got;
  while (con.key_waiting()) got.push_back(con.read_key());
  EXPECT_EQ(got, (std::vector<int>{'a', 0, 0x44, 27, 'h', 'i'}));
  EXPECT_FALSE(con.key_waiting());
  // An empty script throws rather than waiting for input, so a test that reads too far fails at
  // once.
  EXPECT_THROW(con.read_key(), host::ScriptExhausted);
}

TEST(ScriptedConsole, CellsReadBackAndClipAtTheEdges) {
  ScriptedConsole con;
  con.begin();
  // Each cell holds the attribute in the high byte and the character in the low byte: 0x1F41 is
  // 'A' in attribute 0x1F.
  const uint16_t cells[] = {0x1F41, 0x1F42, 0x7443, 0x7444};
  con.write_cells(24, 78, 2, 2, cells);  // the second row lies below the screen
  EXPECT_EQ(con.char_at(24, 78), 'A');
  EXPECT_EQ(con.char_at(24, 79), 'B');
  EXPECT_EQ(con.attr_at(24, 79), 0x1F);
  // Cells that were never written start out with attribute 0x07.
  EXPECT_EQ(con.attr_at(0, 0), 0x07);
  uint16_t back[4];
  con.read_cells(24, 78, 2, 2, back);
  EXPECT_EQ(back[0], 0x1F41);
  EXPECT_EQ(back[1], 0x1F42);
  // The part of the block below the screen reads back as a blank, 0x0720: a space in attribute
  // 0x07.
  EXPECT_EQ(back[2], 0x0720);
  // row_text gives all 80 columns, so its last four characters are the two untouched blanks
  // followed by "AB".
  EXPECT_EQ(con.row_text(24).substr(76), "  AB");
  // A row outside the 25-row grid gives an empty string.
  EXPECT_EQ(con.row_text(25), "");
}

// The terminal changes size in the middle of the script: the change is
// announced as the key KEY_RESIZED, the cells both sizes share are kept, and
// while the terminal is too small its keys are dropped.
TEST(ScriptedConsole, SizeChangesAreAnnouncedAndKeepTheCellsTheyShare) {
  // A case with no keys expected is one where the terminal is still too small at the end.
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> sizes;  // pushed one after the other, before 'k'
    int rows, cols;                          // the grid afterwards
    std::vector<int> got;                    // keys read
  } cases[] = {
      {"larger", {{43, 132}}, 43, 132, {0, host::RESIZE_SCAN, 'k'}},
      {"smaller", {{24, 80}}, 24, 80, {0, host::RESIZE_SCAN, 'k'}},
      {"the same size", {{25, 80}}, 25, 80, {'k'}},
      {"too small, then back", {{20, 70}, {25, 80}}, 25, 80, {0, host::RESIZE_SCAN, 'k'}},
      {"too small and staying so", {{20, 70}}, 25, 80, {}},
      {"too narrow only", {{30, 79}}, 25, 80, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole con;
    con.begin();
    const uint16_t corner[] = {0x1F41, 0x1F42};
    // The corner at row 23, columns 78 and 79, lies inside every accepted size, so it has to
    // survive each change.
    con.write_cells(23, 78, 2, 1, corner);
    con.push_keys({0x5000});  // Down: dropped while the terminal is too small
    for (auto [r, k] : c.sizes) con.push_resize(r, k);
    // In the cases where the terminal stays too small, these two keys must be dropped just like
    // 'k'.
    if (c.got.empty()) con.push_keys({'x', 0x4400});  // dropped too
    con.push_keys({'k'});
    EXPECT_EQ(con.read_key(), 0);
    EXPECT_EQ(con.read_key(), 0x50);
    std::vector<int> got;
    // key_waiting can report true while every entry left is one that will be dropped, so the
    // script may run out inside read_key; the catch ends the loop there.
    while (con.key_waiting()) {
      try {
        got.push_back(con.read_key());
      } catch (const host::ScriptExhausted&) {
        break;
      }
    }
    EXPECT_EQ(con.too_small(), c.got.empty());
    EXPECT_EQ(got, c.got);
    EXPECT_EQ(con.rows(), c.rows);
    EXPECT_EQ(con.cols(), c.cols);
    EXPECT_EQ(con.char_at(23, 78), 'A');
    EXPECT_EQ(con.char_at(23, 79), 'B');
    // The length of row_text follows the current column count.
    EXPECT_EQ(con.row_text(0).size(), static_cast<size_t>(c.cols));
  }
}

// The end of the script's input ends the program as the terminal's does:
// the keys before it arrive, then full-screen mode ends and Fatal carries
// the status; reading again ends the same way.
TEST(ScriptedConsole, EndOfInputEndsFullScreenModeAndThrowsTheStatus) {
  struct Case {
    const char* name;
    bool full_screen;
    std::vector<std::pair<int, int>> sizes;  // before the end of input
    std::vector<int> got;                    // keys read before it
  } cases[] = {
      {"in full-screen mode", true, {}, {'a', 0, 0x44, 'x'}},
      {"outside full-screen mode", false, {}, {'a', 0, 0x44, 'x'}},
      {"while the terminal is too small", true, {{20, 70}}, {'a', 0, 0x44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole con;
    // begin() enters full-screen mode; the second case reads without ever entering it.
    if (c.full_screen) con.begin();
    con.push_keys({'a', 0x4400});
    for (auto [r, k] : c.sizes) con.push_resize(r, k);
    // In the too-small case this key is dropped, yet the end of input behind it still arrives.
    con.push_keys({'x'});  // dropped when too small, else read
    con.push_end_of_input();
    con.push_keys({'z'});  // never read: the input has ended
    std::vector<int> got;
    int status = -1;
    try {
      // The loop can only end through the Fatal thrown at the end of input.
      for (;;) got.push_back(con.read_key());
    } catch (const host::Fatal& e) {
      status = e.status;
    }
    EXPECT_EQ(got, c.got);
    EXPECT_EQ(status, host::END_OF_INPUT_STATUS);
    EXPECT_EQ(status, 1);
    // active() is false afterwards in every case, including the ones that called begin().
    EXPECT_FALSE(con.active());
    // Reaching the end marker does not consume it, so each later read hits it again.
    EXPECT_TRUE(con.key_waiting()) << "the end is still there to read";
    EXPECT_THROW(con.read_key(), host::Fatal);
  }
}

TEST(Regrid, KeepsTheSharedCornerAndBlanksTheRest) {
  const std::vector<uint16_t> cells = {1, 2, 3, 4, 5, 6};  // 2 rows of 3
  // The arguments are the cells, the old rows and columns, the new rows and columns, and the fill
  // value. Going from 2x3 to 3x2 keeps {1,2} and {4,5} and adds a third row filled with 0.
  EXPECT_EQ(host::regrid(cells, 2, 3, 3, 2, 0), (std::vector<uint16_t>{1, 2, 4, 5, 0, 0}));
  // Going to 1x4 keeps row 0 as {1,2,3} and fills the new fourth column with 9.
  EXPECT_EQ(host::regrid(cells, 2, 3, 1, 4, 9), (std::vector<uint16_t>{1, 2, 3, 9}));
}

// ------------------------------------------------------- plain console

class PlainConsole : public ::testing::Test {
 protected:
  // Ownership passes to set_console, and con keeps a raw pointer for the checks.
  void SetUp() override {
    auto c = std::make_unique<ScriptedConsole>();
    con = c.get();
    // set_console returns the console it replaced, which TearDown puts back.
    old = host::set_console(std::move(c));
    con->begin();
    // The text attribute is shared by all the con_* calls, so it is reset here and in TearDown to
    // keep one test from leaking into the next.
    host::con_text_attr(0x07);
  }
  void TearDown() override {
    host::con_text_attr(0x07);
    host::set_console(std::move(old));
  }
  std::string trimmed(int row) const {
    std::string s = con->row_text(row);
    // For a row of only blanks, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // whole row is erased and the result is "".
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  ScriptedConsole* con = nullptr;
  std::unique_ptr<host::Console> old;
};

TEST_F(PlainConsole, WritesAtTheCursorInTheTextAttribute) {
  host::con_goto(3, 10);
  host::con_text_attr(0x0F);
  host::con_printf("%s=%d", "n", 42);
  // "n=42" fills columns 10 to 13, which leaves the cursor at column 14.
  EXPECT_EQ(trimmed(3), std::string(10, ' ') + "n=42");
  EXPECT_EQ(con->attr_at(3, 10), 0x0F);
  // Only the cells that were written take 0x0F; the cell after them keeps 0x07.
  EXPECT_EQ(con->attr_at(3, 14), 0x07);
  int r, c;
  con->get_cursor(r, c);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 14);
}

TEST_F(PlainConsole, ControlCharactersMoveTheCursor) {
  struct Case {
    const char* text;
    const char* row0;
    int row, col;
  } cases[] = {
      {"abc\rX", "Xbc", 0, 1},
      {"abc\bX", "abX", 0, 3},
      {"\bX", "X", 0, 1},  // Backspace stops at column 0
      {"a\tb", "a       b", 0, 9},
      {"ab\ncd", "ab", 1, 2},
      {"x\a", "x", 0, 1},
  };
  // con_clear resets the cells and puts the cursor at 0,0 before each case.
  for (const Case& k : cases) {
    host::con_clear();
    host::con_puts(k.text);
    EXPECT_EQ(trimmed(0), k.row0) << testing::PrintToString(std::string(k.text));
    int r, c;
    con->get_cursor(r, c);
    EXPECT_EQ(r, k.row) << k.text;
    EXPECT_EQ(c, k.col) << k.text;
  }
  // Only "x\a" rings the bell, once, and the bell moves nothing.
  EXPECT_EQ(con->bells(), 1);
}

TEST_F(PlainConsole, LongLinesWrapAndTheBottomRowScrolls) {
  host::con_goto(23, 0);
  // The newline moves the cursor to row 24, the bottom row.
  host::con_puts("first\n");
  // The 80 x's fill row 24 completely, so "tail" wraps and scrolls the screen once: "first" moves
  // up to row 22 and the x's to row 23.
  host::con_puts(std::string(80, 'x') + "tail");  // fills row 24, wraps: scrolls once
  EXPECT_EQ(trimmed(22), "first");
  EXPECT_EQ(trimmed(23), std::string(80, 'x'));
  EXPECT_EQ(trimmed(24), "tail");
  int r, c;
  con->get_cursor(r, c);
  EXPECT_EQ(r, 24);
  EXPECT_EQ(c, 4);
  host::con_text_attr(0x1F);
  // A newline on the bottom row scrolls once more.
  host::con_puts("\n");
  EXPECT_EQ(trimmed(23), "tail");
  EXPECT_EQ(con->attr_at(24, 0), 0x1F) << "a new bottom row is blank in the text attribute";
}

TEST_F(PlainConsole, ClearBlanksInTheTextAttributeAndHomesTheCursor) {
  host::con_puts("junk");
  host::con_text_attr(0x1E);
  host::con_clear();
  EXPECT_EQ(trimmed(0), "");
  EXPECT_EQ(con->attr_at(12, 40), 0x1E);
  int r, c;
  con->get_cursor(r, c);
  // r * 100 + c is 0 only when both the row and the column are 0.
  EXPECT_EQ(r * 100 + c, 0);
}

TEST_F(PlainConsole, GetsEditsWithEchoAndKeepsTheLimit) {
  struct Case {
    std::vector<int> keys;
    size_t max;
    const char* want;
    const char* echo;
  } cases[] = {
      {{'a', 'b', 'c', 13}, 79, "abc", "abc"},
      {{'a', 'b', 8, 'c', 13}, 79, "ac", "ac"},
      {{'a', 'b', 0x4B00, 'd', 10}, 79, "ad", "ad"},         // Left removes like Backspace
      {{8, 'a', 0x4800, 0x3B00, 'b', 13}, 79, "ab", "ab"},  // other extended keys ignored
      {{'1', '2', '3', '4', 13}, 3, "123", "123"},           // beyond the limit ignored
      {{27, 'x', 13}, 79, "x", "x"},                         // control characters ignored
  };
  // Keys 13 and 10 both end the input. Backspace and Left both drop the last character, and a
  // Backspace on an empty line does nothing. Characters past max are ignored but do not end the
  // input.
  for (const Case& k : cases) {
    host::con_clear();
    con->push_keys(k.keys);
    EXPECT_EQ(host::con_gets(k.max), k.want);
    EXPECT_EQ(trimmed(0), k.echo);
    // The input is read exactly up to Enter, including both halves of each extended key.
    EXPECT_EQ(con->keys_left(), 0u);
  }
}

TEST_F(PlainConsole, OutsideFullScreenTextGoesToStandardOutput) {
  // end() leaves full-screen mode, so text written from now on bypasses the cells.
  con->end();
  testing::internal::CaptureStdout();
  host::con_printf("hello %d\n", 7);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "hello 7\n");
  EXPECT_EQ(trimmed(0), "") << "nothing reaches the cells";
}

TEST_F(PlainConsole, ErrorsGoOnTheScreenWhileItIsUpElseToStandardError) {
  // While the screen is up, the error is written into the cells, and its "\n" starts a new row.
  host::con_error("Can't open file X\n.");
  EXPECT_EQ(trimmed(0), "Can't open file X");
  EXPECT_EQ(trimmed(1), ".");
  con->end();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // Once full-screen mode has ended, the error goes to standard error only and standard output
  // stays empty.
  host::con_error("Can't open file Y\n");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open file Y\n");
  EXPECT_EQ(out, "");
  EXPECT_EQ(trimmed(2), "") << "nothing more reaches the cells";
}

TEST_F(PlainConsole, KeysComeFromTheConsoleInUse) {
  con->push_keys({0x4800, 'y'});
  EXPECT_TRUE(host::con_kbhit());
  // con_getch splits an extended key the same way read_key does: 0 first, then the high byte.
  EXPECT_EQ(host::con_getch(), 0);
  EXPECT_EQ(host::con_getch(), 0x48);
  EXPECT_EQ(host::con_getch(), 'y');
  EXPECT_FALSE(host::con_kbhit());
  EXPECT_THROW(host::con_getch(), host::ScriptExhausted);
}

}  // namespace
