/*
 * Checks the buffered reader of file.h against plain models built over strings. It covers reading
 * one character at a time in both directions with carriage returns hidden and an optional 7-bit
 * mask, how the block window moves and how many block reads that costs, opening and its failures,
 * offsets past 2 and 4 GB, word and line counts and offsets, and case-insensitive searches with
 * their progress polls. Fixtures are opened through open_bytes, and each test closes its file
 * before it ends, since the reader holds one open file for the whole process. Model and
 * SearchModel apply the same rules to a std::string, and random texts and walks are compared with
 * them step by step.
 */
#include "file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "exit_test_util.h"
#include "host.h"
#include "test_files.h"

namespace {

// Opens a fixture with the given bytes as the one open file, at offset 0,
// with the 8-bit mask.
void open_bytes(const std::string& bytes, const std::string& name = "fixture.txt") {
  // write_fixture gives back the path it wrote. open_file leaves the current offset as an earlier
  // test left it, so the offset is set to 0 here and the mask to 8 bits.
  std::string path = write_fixture(name, bytes);
  open_file(path.c_str());
  set_current_offset(0);
  set_char_mask(0xFF);
}

// The reader as plain logic over a string, to compare the window against.
struct Model {
  std::string s;
  // Mirrors get_current_offset: the byte offset of the next character next() looks at.
  int64_t cur = 0;
  int mask = 0xFF;
  // Skips carriage returns forwards and returns the masked byte with cur just past it; at the end
  // it returns -1 with cur at s.size().
  int next() {
    while (cur < static_cast<int64_t>(s.size())) {
      unsigned char b = s[cur++];
      if (b != '\r') return b & mask;
    }
    return -1;
  }
  // Steps back over carriage returns and leaves cur on the byte it returns, so a following next()
  // returns that byte again, as get_prev_char does.
  int prev() {
    while (cur > 0) {
      unsigned char b = s[--cur];
      if (b != '\r') return b & mask;
    }
    return -1;
  }
};

// Reads from the current offset to the end, which leaves the offset at the file size.
std::vector<int> read_forward() {
  std::vector<int> out;
  for (int c; (c = get_next_char()) != -1;) out.push_back(c);
  return out;
}

std::vector<int> read_backward() {
  std::vector<int> out;
  for (int c; (c = get_prev_char()) != -1;) out.push_back(c);
  return out;
}

// 100000 bytes of words, blanks, tabs, line feeds and carriage returns.
std::string window_fixture(bool with_cr = true) {
  // A fixed seed gives the same text in every run. Of each 20 draws, about one is a line feed, one
  // a CR LF pair, one a blank, one a tab, and the rest are lowercase letters.
  std::mt19937 rng(1234);
  std::string s;
  while (s.size() < 100000) {
    int r = rng() % 20;
    if (r == 0) s += '\n';
    else if (r == 1 && with_cr) s += "\r\n";
    else if (r == 2) s += ' ';
    else if (r == 3) s += '\t';
    else s += static_cast<char>('a' + rng() % 26);
  }
  // The last append can overshoot by one byte (a CR LF pair added at 99999), so the text is cut
  // back to exactly 100000, which may leave a lone carriage return at the end.
  s.resize(100000);
  return s;
}

// ---------------------------------------------------------- reading

struct DirectionCase {
  const char* name;
  std::string bytes;
  std::vector<int> forward;   // from offset 0 to the end
  std::vector<int> backward;  // from the end to offset 0
};

// Each case reads from the start to the end and back, and checks that a read past either end
// answers -1.
TEST(TextFile, ReadsBothDirectionsHidingCarriageReturns) {
  const std::vector<DirectionCase> cases = {
      {"empty", "", {}, {}},
      {"crlf", "A\r\nB", {'A', 10, 'B'}, {'B', 10, 'A'}},
      {"leading lf", "\nX", {10, 'X'}, {'X', 10}},
      {"only cr", "\r\r\r", {}, {}},
      {"cr around", "\rA\r", {'A'}, {'A'}},
      {"high byte", "\xE9\x01", {0xE9, 1}, {1, 0xE9}},
  };
  // A file of only carriage returns reads as empty both ways, yet the offset still travels from 3
  // to 0, because each skipped byte is stepped over.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_bytes(c.bytes);
    EXPECT_EQ(read_forward(), c.forward);
    EXPECT_EQ(get_current_offset(), static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(get_next_char(), -1);  // stays at the end
    EXPECT_EQ(read_backward(), c.backward);
    EXPECT_EQ(get_current_offset(), 0);
    EXPECT_EQ(get_prev_char(), -1);
    close_file();
  }
}

TEST(TextFile, PrevCharBecomesCurrentAndNextReturnsItAgain) {
  // Offsets are a 0, b 1, CR 2 and 3, c 4, d 5. Reading back from 6 lands on d at 5, c at 4, then
  // b at 1; reading forward from 1 gives b, skips both carriage returns and stops after c at 5.
  open_bytes("ab\r\rcd");
  set_current_offset(6);
  EXPECT_EQ(get_prev_char(), 'd');
  EXPECT_EQ(get_prev_char(), 'c');
  EXPECT_EQ(get_current_offset(), 4);
  EXPECT_EQ(get_prev_char(), 'b');  // both carriage returns skipped
  EXPECT_EQ(get_current_offset(), 1);
  EXPECT_EQ(get_next_char(), 'b');
  EXPECT_EQ(get_next_char(), 'c');
  EXPECT_EQ(get_current_offset(), 5);
  close_file();
}

// Reads all 100000 bytes forwards, then backwards, and checks after every character that the
// window never holds more than six blocks and, going forwards, starts on a block edge.
TEST(TextFile, WholeFileAcrossWindowBoundariesBothWays) {
  std::string s = window_fixture();
  open_bytes(s);
  Model m{s};
  std::vector<int> expect_fwd;
  for (int c; (c = m.next()) != -1;) expect_fwd.push_back(c);
  std::vector<int> got;
  for (int c; (c = get_next_char()) != -1;) {
    got.push_back(c);
    FileWindow w = get_file_window();
    ASSERT_LE(w.end - w.start, WINDOW_SIZE);
    ASSERT_EQ(w.start % BUF_SIZE, 0);
  }
  EXPECT_EQ(got, expect_fwd);
  // Sequential reading costs one read per block.
  EXPECT_EQ(get_file_window().reads, (100000 + BUF_SIZE - 1) / BUF_SIZE);
  // The backward pass starts where the forward one stopped, at the end, so it must give the same
  // characters in reverse order.
  std::vector<int> expect_back(expect_fwd.rbegin(), expect_fwd.rend());
  got.clear();
  for (int c; (c = get_prev_char()) != -1;) {
    got.push_back(c);
    FileWindow w = get_file_window();
    ASSERT_LE(w.end - w.start, WINDOW_SIZE);
  }
  EXPECT_EQ(got, expect_back);
  close_file();
}

// 3000 steps, each a run of up to 299 characters in a random direction, sometimes after a jump or
// a mask change; every character and offset is compared with Model.
TEST(TextFile, RandomWalkMatchesModel) {
  std::string s = window_fixture();
  open_bytes(s);
  Model m{s};
  std::mt19937 rng(99);
  // Jumps near block and window edges as well as anywhere.
  const int64_t hot[] = {0, 1, 8191, 8192, 8193, 49151, 49152, 49153, 57344, 98303, 98304, 99999, 100000};
  for (int step = 0; step < 3000; ++step) {
    int what = rng() % 10;
    if (what == 0) {
      // rng() % 100001 lets a jump land on the end offset 100000 too.
      int64_t to = (rng() % 2) ? hot[rng() % std::size(hot)] : static_cast<int64_t>(rng() % 100001);
      set_current_offset(to);
      m.cur = to;
    } else if (what == 1) {
      int mask = (rng() % 4 == 0) ? 0x7F : 0xFF;
      set_char_mask(mask);
      m.mask = mask;
    }
    bool fwd = rng() % 2;
    int run = rng() % 300;
    for (int i = 0; i < run; ++i) {
      int expect = fwd ? m.next() : m.prev();
      int got = fwd ? get_next_char() : get_prev_char();
      ASSERT_EQ(got, expect) << "step " << step << " offset " << m.cur;
      ASSERT_EQ(get_current_offset(), m.cur);
    }
  }
  close_file();
}

struct WindowMove {
  const char* name;
  int64_t first;         // offset read first (window built there)
  int64_t then;          // offset read next
  int64_t start, end;    // the window afterwards
  int64_t extra_reads;   // block reads the second read cost
};

// Each case reads one x at first, then one at then, and checks the block-aligned window
// afterwards, whose end is capped at the file size.
TEST(TextFile, WindowIsAbandonedOrSlidTowardsTheOffset) {
  const std::vector<WindowMove> cases = {
      // Far beyond the window: rebuilt at the target with one read.
      {"far forward", 0, 90000, 81920, 90112, 1},
      // Within a window's length after the end: extended block by block,
      // the oldest blocks leaving.
      {"near forward", 0, 50000, 8192, 57344, 6},
      // Within a window's length before the start: extended backwards,
      // the newest blocks leaving.
      {"near backward", 90000, 40000, 32768, 81920, 6},
      {"far backward", 90000, 100, 0, 8192, 1},
      {"inside", 0, 8191, 0, 8192, 0},
      {"last short block", 0, 99999, 98304, 100000, 1},
  };
  // Near forward: after a read at 0 the window is [0, 8192). 50000 lies in block 6 (49152), 41808
  // bytes past the end, which is under a window's 49152, so blocks 1 to 6 are read and block 0
  // drops out, leaving [8192, 57344) after 6 reads. Near backward: [81920, 90112) grows down to
  // block 4 at 32768 by reading blocks 9 to 4, and block 10 drops out.
  std::string s(100000, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_bytes(s);
    set_current_offset(c.first);
    ASSERT_EQ(get_next_char(), 'x');
    int64_t reads = get_file_window().reads;
    set_current_offset(c.then);
    ASSERT_EQ(get_next_char(), 'x');
    FileWindow w = get_file_window();
    EXPECT_EQ(w.start, c.start);
    EXPECT_EQ(w.end, c.end);
    EXPECT_EQ(w.reads - reads, c.extra_reads);
    close_file();
  }
}

TEST(TextFile, SevenBitMask) {
  struct Case {
    int mask;
    int expect;
  };
  // 0xE9 with its high bit cleared is 0x69, and the mask applies in both directions.
  for (Case c : {Case{0x7F, 0x69}, Case{0xFF, 0xE9}}) {
    open_bytes("\xE9");
    set_char_mask(c.mask);
    EXPECT_EQ(get_next_char(), c.expect);
    EXPECT_EQ(get_prev_char(), c.expect);
    close_file();
  }
  // Put back to 8 bits so that a later reader that does not go through open_bytes gets whole
  // bytes.
  set_char_mask(0xFF);
}

TEST(TextFile, OpenRemembersNameAndSize) {
  std::string path = write_fixture("name.txt", "12345");
  // Set before the open to show that opening keeps the offset: reading goes on at byte 3.
  set_current_offset(3);
  open_file(path.c_str());
  EXPECT_STREQ(get_filename(), path.c_str());
  EXPECT_EQ(get_filesize(), 5);
  EXPECT_EQ(get_current_offset(), 3);  // left for the caller to set
  EXPECT_EQ(get_next_char(), '4');
  close_file();
}

TEST(TextFile, OpensDosPathsThroughTheDriveMap) {
  std::string dir = scratch_dir() + "/disc";
  mkdir(dir.c_str(), 0755);
  write_fixture("disc/readme.txt", "hello");
  host::map_drive('Q', dir);
  // The drive letter Q stands for the scratch directory; the upper-case DOS name finds the
  // lower-case file, and get_filename returns the path as typed.
  open_file("Q:\\README.TXT");
  EXPECT_STREQ(get_filename(), "Q:\\README.TXT");
  EXPECT_EQ(get_filesize(), 5);
  set_current_offset(0);
  EXPECT_EQ(get_next_char(), 'h');
  close_file();
  host::map_drive('Q', "");
}

TEST(TextFileDeathTest, OpenFailureEndsTheProgram) {
  // Status -1 shows as exit code 255, its low eight bits, and the pattern requires the message to
  // be the whole error output.
  EXPECT_EXIT(run_as_main([] { open_file("/no/such/dir/file.txt"); }), ::testing::ExitedWithCode(255),
              "^Cannot open `/no/such/dir/file.txt': No such file or directory\n$");
  std::string dir = scratch_dir();
  EXPECT_EXIT(run_as_main([&] { open_file(dir.c_str()); }), ::testing::ExitedWithCode(255),
              "^Cannot open `" + dir + "': Is a directory\n$");
}

TEST(TextFile, OnlyRegularFilesAreOpenedAndAFailureLeavesNoFileOpen) {
  std::string ok = write_fixture("regular.txt", "abc");
  std::string fifo = scratch_dir() + "/pipe.txt";
  // mkfifo fails on a name that already exists, so one left from an earlier run is removed first.
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct {
    std::string path;
    const char* reason;  // nullptr: opened
  } cases[] = {
      {ok, nullptr},
      {fifo, "Not a regular file"},  // opening it must not wait for a writer
      {"/dev/null", "Not a regular file"},
      {scratch_dir(), "Is a directory"},
      {scratch_dir() + "/missing.txt", "No such file or directory"},
      {"", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    open_bytes("left over");  // a file open before: closed either way
    std::string why = "unchanged";
    bool opened = try_open_file(c.path.c_str(), &why);
    EXPECT_EQ(opened, c.reason == nullptr);
    if (c.reason) {
      EXPECT_EQ(why, "Cannot open `" + c.path + "': " + c.reason + "\n");
      set_current_offset(0);
      EXPECT_EQ(get_next_char(), -1) << "no file is open";
    } else {
      EXPECT_EQ(get_filesize(), 3);
      set_current_offset(0);
      EXPECT_EQ(get_next_char(), 'a');
    }
    close_file();
  }
}

// Offsets past 2^31 and 2^32 on a sparse file (no disk space used).
TEST(TextFile, SparseFileBeyondFourGigabytes) {
  // 2^32 + 3 * 8192 + 100 bytes; ftruncate makes the gaps read as zero bytes.
  const int64_t size = (int64_t{1} << 32) + 3 * BUF_SIZE + 100;  // > 4 GB
  std::string path = scratch_dir() + "/big.txt";
  int fdsc = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
  ASSERT_GE(fdsc, 0);
  ASSERT_EQ(ftruncate(fdsc, size), 0);
  struct Mark {
    int64_t at;
    const char* text;
  };
  // two-GB starts 2 bytes before 2^31 and four-GB 3 bytes before 2^32, so each crosses that
  // boundary; THE END plus a line feed fills the last 8 bytes.
  const Mark marks[] = {
      {(int64_t{1} << 31) - 2, "two-GB"},
      {(int64_t{1} << 32) - 3, "four-GB"},
      {size - 8, "THE END\n"},
  };
  for (const Mark& m : marks)
    ASSERT_EQ(pwrite(fdsc, m.text, strlen(m.text), m.at), static_cast<ssize_t>(strlen(m.text)));
  close(fdsc);

  open_file(path.c_str());
  EXPECT_EQ(get_filesize(), size);
  // End: one read at the target.
  set_current_offset(get_filesize());
  EXPECT_EQ(get_prev_char(), '\n');
  EXPECT_EQ(get_prev_char(), 'D');
  EXPECT_EQ(get_current_offset(), size - 2);
  // Only the block at the end was read, not the 4 GB before it.
  EXPECT_EQ(get_file_window().reads, 1);
  for (const Mark& m : marks) {
    SCOPED_TRACE(m.text);
    set_current_offset(m.at);
    std::string got;
    for (size_t i = 0; i < strlen(m.text); ++i) got += static_cast<char>(get_next_char());
    EXPECT_EQ(got, m.text);
    EXPECT_EQ(get_current_offset(), m.at + static_cast<int64_t>(strlen(m.text)));
    EXPECT_EQ(get_prev_char(), static_cast<unsigned char>(m.text[strlen(m.text) - 1]));
  }
  // Jumps of gigabytes place the window at the target instead of reading the gap, so the read
  // count stays small.
  EXPECT_LE(get_file_window().reads, 8);
  // Searches near the far end report 64-bit offsets.
  EXPECT_EQ(search_file((int64_t{1} << 32) - 100, "FOUR-gb", nullptr), (int64_t{1} << 32) - 3);
  // From size - 1 the start is moved back to size - 7, the last place seven characters fit, and
  // THE END is found one byte earlier, at size - 8.
  EXPECT_EQ(reverse_search_file(size - 1, "the end", nullptr), size - 8);
  EXPECT_EQ(reverse_search_file(int64_t{1} << 31, "TWO-GB", nullptr), (int64_t{1} << 31) - 2);
  close_file();
  unlink(path.c_str());
}

// ---------------------------------------------------- counts and positions

struct CountCase {
  const char* name;
  std::string bytes;
  int64_t cur_pos;
  int64_t n_word, t_word, n_line, t_line;
};

TEST(WordCount, PositionReport) {
  const std::vector<CountCase> cases = {
      {"two lines, at 0", "one\ntwo\n", 0, 1, 2, 1, 2},
      {"two lines, second line", "one\ntwo\n", 4, 2, 2, 2, 2},
      {"two lines, at end", "one\ntwo\n", 8, 3, 2, 3, 2},
      {"no final lf", "one two\nthree", 0, 1, 3, 1, 2},
      {"no final lf, last line", "one two\nthree", 8, 3, 3, 2, 2},
      {"empty", "", 0, 1, 0, 1, 0},
      {"mid word", "alpha beta", 2, 2, 2, 1, 1},
      {"crlf hidden", "a\r\nb\r\n", 3, 2, 2, 2, 2},
      {"separators only", " \t \n\n", 0, 1, 0, 1, 2},
      {"punctuation is word", "a,b -- c.\n", 0, 1, 3, 1, 1},
      {"tabs separate", "a\tb\tc", 4, 3, 3, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_bytes(c.bytes);
    WordPosition at = word_position(c.cur_pos);
    EXPECT_EQ(at.word, c.n_word);
    EXPECT_EQ(at.words, c.t_word);
    EXPECT_EQ(at.line, c.n_line);
    EXPECT_EQ(at.lines, c.t_line);
    close_file();
  }
}

// The totals must not depend on where the first report was taken.
TEST(WordCount, TotalsIndependentOfFirstPosition) {
  const std::string texts[] = {"alpha beta\ngamma", "  x  y\n\nz \n", "word", "a\r\nbb\r\n ccc"};
  for (const std::string& t : texts) {
    // Each position gets a fresh open, because the totals are counted once per open file and the
    // first report could otherwise be reused.
    open_bytes(t);
    const WordPosition first = word_position(0);
    close_file();
    for (int64_t pos = 0; pos <= static_cast<int64_t>(t.size()); ++pos) {
      SCOPED_TRACE(t + " at " + std::to_string(pos));
      open_bytes(t);
      WordPosition at = word_position(pos);
      EXPECT_EQ(at.words, first.words);
      EXPECT_EQ(at.lines, first.lines);
      close_file();
    }
  }
}

// Counts over a file larger than the window agree with a plain count.
TEST(WordCount, LargeFileAgainstPlainCount) {
  std::string s = window_fixture();
  // The plain count skips carriage returns, separates words at blanks, tabs and line feeds, and
  // counts a last line that has no line feed.
  int64_t words = 0, lines = 0;
  bool in = false;
  for (char ch : s) {
    if (ch == '\r') continue;
    bool sep = ch == ' ' || ch == '\t' || ch == '\n';
    if (ch == '\n') ++lines;
    if (!sep && !in) ++words;
    in = !sep;
  }
  if (s.back() != '\n') ++lines;
  open_bytes(s);
  WordPosition at = word_position(60000);
  EXPECT_EQ(at.words, words);
  EXPECT_EQ(at.lines, lines);
  int64_t lf_before = 0;
  for (int i = 0; i < 60000; ++i) lf_before += s[i] == '\n';
  EXPECT_EQ(at.line, lf_before + 1);
  // Every line's offset lies right after the previous line feed.
  std::vector<int64_t> line_starts = {0};
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '\n') line_starts.push_back(static_cast<int64_t>(i) + 1);
  for (int64_t n : {int64_t{2}, int64_t{100}, lines / 2, lines - 1}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(get_line_offset(n), line_starts[n - 1]);
  }
  close_file();
}

struct OffsetCase {
  const char* name;
  bool word;  // get_word_offset, else get_line_offset
  int64_t n;
  int64_t expect;
};

TEST(WordCount, WordAndLineOffsets) {
  // Lines start at 0, 8 and 19, and the last byte is at 22. A word's offset comes out one past its
  // first character: one at 0 gives 1, two at 4 gives 5, and three at 8 gives 9.
  const std::string text = "one two\nthree four\nfive";  // 5 words, 3 lines
  const std::vector<OffsetCase> cases = {
      {"line 1", false, 1, 0},
      {"line 0", false, 0, -1},
      {"line negative", false, -3, -1},
      {"line 2", false, 2, 8},
      {"line at total", false, 3, 22},
      {"line beyond", false, 99, 22},
      {"word 1", true, 1, 1},
      {"word 2", true, 2, 5},
      {"word 3 on line 2", true, 3, 9},
      {"word 0", true, 0, -1},
      {"word at total", true, 5, 22},
      {"word beyond", true, 50, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_bytes(text);
    EXPECT_EQ(c.word ? get_word_offset(c.n) : get_line_offset(c.n), c.expect);
    close_file();
  }
  // In an empty file both lookups give 0 for a number beyond the total.
  open_bytes("");
  EXPECT_EQ(get_line_offset(5), 0);
  EXPECT_EQ(get_word_offset(5), 0);
  close_file();
}

// ------------------------------------------------------------ searching

struct SearchCase {
  const char* name;
  std::string bytes;
  bool reverse;
  int64_t offset;
  std::string pattern;
  int64_t expect;
  int mask = 0xFF;
};

TEST(Search, ForwardAndReverse) {
  const std::vector<SearchCase> cases = {
      {"fwd any case", "hello world", false, 0, "WORLD", 6},
      {"fwd at offset", "hello world", false, 6, "world", 6},
      {"fwd past match", "hello world", false, 7, "world", -1},
      {"fwd mixed case", "abc xYz", false, 0, "XYZ", 4},
      {"fwd runs off end", "abc", false, 0, "abcd", -1},
      {"fwd restart after first char", "aab", false, 0, "ab", 1},
      {"fwd overlapping", "aaab", false, 0, "aab", 1},
      {"fwd across cr", "a\r\nb", false, 0, "a\nb", 0},
      {"fwd at file start", "needle", false, 0, "NEEDLE", 0},
      {"fwd at file end", "xxneedle", false, 1, "needle", 2},
      {"fwd high byte same form", "caf\xE9", false, 0, "\xE9", 3},
      {"fwd high byte no case", "caf\xE9", false, 0, "\xC9", -1},
      {"fwd high byte in 7-bit", "caf\xE9", false, 0, "\xE9", -1, 0x7F},
      {"fwd 7-bit folds", "caf\xE9", false, 0, "I", 3, 0x7F},
      {"fwd digits exact", "a1b2", false, 0, "B2", 2},
      {"empty file", "", false, 0, "x", -1},
      {"rev clamps to last fit", "hello world", true, 10, "WORLD", 6},
      {"rev finds at start position", "abcabc", true, 3, "abc", 3},
      {"rev earlier match", "world hello world", true, 5, "world", 0},
      {"rev from end to offset 0", "needle and hay", true, 13, "NEEDLE", 0},
      {"rev not found", "hello", true, 4, "xyz", -1},
      {"rev pattern longer than file", "ab", true, 1, "abc", -1},
      {"rev empty file", "", true, 0, "x", -1},
      {"rev across cr", "xa\r\nb", true, 4, "A\nB", 1},
      {"rev partial at end", "abab", true, 3, "ab", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_bytes(c.bytes);
    set_char_mask(c.mask);
    int64_t got = c.reverse ? reverse_search_file(c.offset, c.pattern.c_str(), nullptr)
                            : search_file(c.offset, c.pattern.c_str(), nullptr);
    EXPECT_EQ(got, c.expect);
    set_char_mask(0xFF);
    close_file();
  }
}

// Needle sits at 0, at 8190 across the first block edge, at 49150 across 49152, at 57340 across
// 57344, and at 99994 ending at the file end. Each step starts one past the previous match, or one
// before it when going backwards.
TEST(Search, MatchesAcrossBlockAndWindowBoundaries) {
  std::string s(100000, '.');
  const int64_t at[] = {0, 8190, 49150, 57340, 100000 - 6};
  for (int64_t a : at) s.replace(a, 6, "Needle");
  struct Step {
    bool reverse;
    int64_t from;
    int64_t expect;
  };
  // 8195 is the last byte of the needle at 8190, so a reverse search from there finds that needle.
  const Step steps[] = {
      {false, 0, 0},         {false, 1, 8190},      {false, 8191, 49150},
      {false, 49151, 57340}, {false, 57341, 99994}, {false, 99995, -1},
      {true, 99999, 99994},  {true, 99993, 57340},  {true, 57339, 49150},
      {true, 49149, 8190},   {true, 8189, 0},       {true, 8195, 8190},
  };
  open_bytes(s);
  for (const Step& st : steps) {
    SCOPED_TRACE((st.reverse ? "rev from " : "fwd from ") + std::to_string(st.from));
    // Start each search from a window somewhere else.
    set_current_offset(st.reverse ? 0 : 99999);
    get_next_char();
    int64_t got = st.reverse ? reverse_search_file(st.from, "NEEDLE", nullptr)
                             : search_file(st.from, "needle", nullptr);
    EXPECT_EQ(got, st.expect);
  }
  close_file();
}

// Shared by the poll tests: record_poll logs each percentage and returns poll_answer, where
// non-zero aborts.
std::vector<int> poll_seen;
int poll_answer = 0;
int record_poll(int percent) {
  poll_seen.push_back(percent);
  return poll_answer;
}

TEST(Search, PollShowsProgressAndAborts) {
  open_bytes(std::string(100000, 'x'));
  struct Case {
    const char* name;
    bool reverse;
    int64_t offset;
    int answer;
    int64_t expect;
    std::vector<int> percents;
  };
  const std::vector<Case> cases = {
      // One call per 16383 start positions, with the share done so far.
      {"fwd runs", false, 0, 0, -1, {16, 32, 49, 65, 81, 98}},
      {"fwd aborted", false, 100, 1, 100, {16}},
      {"rev runs", true, 99998, 0, -1, {16, 32, 49, 65, 81, 98}},
      {"rev aborted", true, 90000, 1, 90000, {18}},
  };
  // Forward from 0, the 16383rd start is 16382, giving (16382 + 1) * 100 / 100000 = 16, and six
  // multiples fit before 100000. Reverse from 90000, the 16383rd start is 73618, giving (90000 -
  // 73618) * 100 / 90000 = 18; the non-zero answer then returns 90000.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    poll_seen.clear();
    poll_answer = c.answer;
    int64_t got = c.reverse ? reverse_search_file(c.offset, "zz", record_poll)
                            : search_file(c.offset, "zz", record_poll);
    EXPECT_EQ(got, c.expect);
    EXPECT_EQ(poll_seen, c.percents);
  }
  close_file();
}

}  // namespace

namespace {

// Plain searches and counts over a string, to compare with the file layer.
struct SearchModel {
  std::string s;
  int mask;
  std::vector<int64_t> pos;  // offsets of the characters that are not CR
  std::vector<int> ch;       // those characters, masked

  // Raw carriage returns are dropped before masking, so a byte that masks to 0x0D still counts as
  // a character.
  SearchModel(std::string bytes, int m) : s(std::move(bytes)), mask(m) {
    for (size_t i = 0; i < s.size(); ++i)
      if (s[i] != '\r') {
        pos.push_back(static_cast<int64_t>(i));
        ch.push_back(static_cast<unsigned char>(s[i]) & mask);
      }
  }
  // Only a-z are folded to A-Z; every other byte compares exactly.
  static int fold(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
  // A pattern that runs past the last character does not match.
  bool match_at(size_t k, const std::string& pat) const {
    for (size_t j = 0; j < pat.size(); ++j)
      if (k + j >= ch.size() || fold(ch[k + j]) != fold(static_cast<unsigned char>(pat[j]))) return false;
    return true;
  }
  int64_t forward(int64_t offset, const std::string& pat) const {
    for (size_t k = 0; k < ch.size(); ++k)
      if (pos[k] >= offset && match_at(k, pat)) return pos[k];
    return -1;
  }
  // Clamps the start to the last byte offset where the pattern fits, with carriage returns counted
  // in the size, then returns the nearest match at or before it.
  int64_t reverse(int64_t offset, const std::string& pat) const {
    int64_t start = offset;
    int64_t last_fit = static_cast<int64_t>(s.size()) - static_cast<int64_t>(pat.size());
    if (start >= last_fit) start = last_fit;
    for (size_t k = ch.size(); k-- > 0;)
      if (pos[k] <= start && match_at(k, pat)) return pos[k];
    return -1;
  }
};

TEST(Search, RandomTextsAgainstPlainSearch) {
  const char alphabet[] = {'a', 'b', 'A', 'B', ' ', '\n', '\r', '\x8A', '\xE1', '\xC1'};
  std::mt19937 rng(7);
  std::string text;
  // In each 9000 characters, the first 8000 are only a and b, which gives many partial matches;
  // the last 1000 draw from the whole alphabet.
  for (int i = 0; i < 60000; ++i) text += alphabet[rng() % (i % 9000 < 8000 ? 2 : std::size(alphabet))];
  open_bytes(text);
  // Under 0x7F, 0xE1 reads as a, 0xC1 as A and 0x8A as a line feed, so the same text searches
  // differently.
  for (int mask : {0xFF, 0x7F}) {
    set_char_mask(mask);
    SearchModel m(text, mask);
    for (int round = 0; round < 300; ++round) {
      std::string pat;
      for (int n = 1 + rng() % 5; n > 0; --n) pat += alphabet[rng() % std::size(alphabet)];
      // Patterns with a carriage return are skipped, since the model's text has none left to
      // compare them with.
      if (pat.find('\r') != std::string::npos) continue;
      int64_t off = rng() % text.size();
      SCOPED_TRACE("mask " + std::to_string(mask) + " offset " + std::to_string(off));
      ASSERT_EQ(search_file(off, pat.c_str(), nullptr), m.forward(off, pat));
      ASSERT_EQ(reverse_search_file(off, pat.c_str(), nullptr), m.reverse(off, pat));
    }
  }
  set_char_mask(0xFF);
  close_file();
}

// Counts under either mask: with 7 bits a byte 0x8A is a line feed and
// 0xA0 a blank.
TEST(WordCount, RandomTextsAgainstPlainCount) {
  // 0x89 masks to a tab; 0x8D masks to 0x0D, which is not hidden (only a raw carriage return is)
  // and so counts as a word character.
  const char alphabet[] = {'w', 'w', 'w', ' ', '\t', '\n', '\r', '\x8A', '\xA0', '\x89', '\x8D'};
  std::mt19937 rng(11);
  for (int round = 0; round < 12; ++round) {
    std::string text;
    // Six short texts of 0 to 39 bytes reach the empty and tiny cases; six of 20000 to 59999 bytes
    // reach past the window.
    size_t len = round < 6 ? rng() % 40 : 20000 + rng() % 40000;
    for (size_t i = 0; i < len; ++i) text += alphabet[rng() % std::size(alphabet)];
    for (int mask : {0xFF, 0x7F}) {
      SearchModel m(text, mask);
      auto sep = [](int c) { return c == ' ' || c == '\t' || c == '\n'; };
      int64_t pos = len ? rng() % (len + 1) : 0;
      int64_t words_before = 0, lf_before = 0, words = 0, lines = 0;
      for (size_t k = 0; k < m.ch.size(); ++k) {
        bool start = !sep(m.ch[k]) && (k == 0 || sep(m.ch[k - 1]));
        words += start;
        lines += m.ch[k] == '\n';
        if (m.pos[k] < pos) {
          // A word cut by pos counts as begun before it.
          words_before += !sep(m.ch[k]) && (k == 0 || sep(m.ch[k - 1]));
          lf_before += m.ch[k] == '\n';
        }
      }
      // A last line without a line feed still counts, but an empty text has 0 lines.
      if (!m.ch.empty() && m.ch.back() != '\n') ++lines;
      SCOPED_TRACE("round " + std::to_string(round) + " mask " + std::to_string(mask) +
                   " pos " + std::to_string(pos));
      open_bytes(text);
      set_char_mask(mask);
      WordPosition at = word_position(pos);
      EXPECT_EQ(at.word, words_before + 1);
      EXPECT_EQ(at.line, lf_before + 1);
      EXPECT_EQ(at.words, words);
      EXPECT_EQ(at.lines, lines);
      // Line and word positions agree with the same plain count.
      for (int64_t n = 1; n < lines && n < 50; ++n) {
        int64_t feeds = 0, expect = 0;
        for (size_t k = 0; k < m.ch.size() && feeds < n - 1; ++k)
          if (m.ch[k] == '\n' && ++feeds == n - 1) expect = m.pos[k] + 1;
        ASSERT_EQ(get_line_offset(n), expect) << "line " << n;
      }
      // The expected word offset is one past the word's first character, as in WordAndLineOffsets.
      for (int64_t n = 1; n < words && n < 50; ++n) {
        int64_t starts = 0, expect = 0;
        for (size_t k = 0; k < m.ch.size(); ++k)
          if (!sep(m.ch[k]) && (k == 0 || sep(m.ch[k - 1])) && ++starts == n) {
            expect = m.pos[k] + 1;
            break;
          }
        ASSERT_EQ(get_word_offset(n), expect) << "word " << n;
      }
      set_char_mask(0xFF);
      close_file();
    }
  }
}

}  // namespace

namespace {

// The scans call the poll function at every 16383rd character they try as
// a start, carriage returns not counted, with the share done at that
// character; a plain walk over the characters gives the same calls.
TEST(Search, PollPointsAgainstPlainWalk) {
  std::mt19937 rng(23);
  std::string text;
  for (int i = 0; i < 90000; ++i) {
    // Only letters a to g, Q, line feeds and carriage returns, with no z, so z matches only where
    // it is placed below.
    unsigned r = rng() % 40;
    text += r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? 'Q' : static_cast<char>('a' + r % 7);
  }
  // A match that straddles a block edge with a carriage return inside it.
  text.replace(8190, 5, "Zz\rzZ");
  // In the first run, 8190 and 8191 hold Z and z, the carriage return sits on the block edge at
  // 8192, and z and Z follow; 70000 gets a plain run of four.
  text.replace(70000, 4, "zzzz");
  struct Case {
    const char* name;
    bool reverse;
    int64_t offset;
    std::string pattern;
  };
  const std::vector<Case> cases = {
      {"fwd none", false, 5, "ZZZZZ"},        {"fwd to block edge", false, 3, "zzzz"},
      {"fwd far match", false, 8200, "ZZZZ"}, {"fwd common start", false, 0, "QQQQQQ"},
      {"rev none", true, 89999, "ZZZZZ"},     {"rev far match", true, 89000, "zzzz"},
      {"rev to block edge", true, 69999, "zzzz"}, {"rev common start", true, 60000, "QQQQQQ"},
  };
  open_bytes(text);
  SearchModel m(text, 0xFF);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> expect;
    int64_t count = 0, found = -1;
    // Forward, every character from offset on is a start, the matching one included in the count.
    // The share is (position + 1 - offset) * 100 over the bytes from offset to the end.
    if (!c.reverse) {
      int64_t span = static_cast<int64_t>(text.size()) - c.offset;
      for (size_t k = 0; k < m.ch.size() && found < 0; ++k) {
        if (m.pos[k] < c.offset) continue;
        if (++count % 16383 == 0)
          expect.push_back(static_cast<int>((m.pos[k] + 1 - c.offset) * 100 / span));
        if (m.match_at(k, c.pattern)) found = m.pos[k];
      }
    } else {
      // Backward, starts run from the clamped start down to 0. The share is the distance back from
      // the given offset, not the clamped one, times 100 over that offset.
      int64_t last_fit = static_cast<int64_t>(text.size() - c.pattern.size());
      int64_t start = std::min<int64_t>(c.offset, last_fit);
      for (size_t k = m.ch.size(); k-- > 0 && found < 0;) {
        if (m.pos[k] > start) continue;
        if (++count % 16383 == 0)
          expect.push_back(static_cast<int>((c.offset - m.pos[k]) * 100 / c.offset));
        if (m.match_at(k, c.pattern)) found = m.pos[k];
      }
    }
    poll_seen.clear();
    poll_answer = 0;
    int64_t got = c.reverse ? reverse_search_file(c.offset, c.pattern.c_str(), record_poll)
                            : search_file(c.offset, c.pattern.c_str(), record_poll);
    EXPECT_EQ(got, found);
    EXPECT_EQ(poll_seen, expect);
  }
  close_file();
}

}  // namespace
