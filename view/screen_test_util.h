// Helpers for tests of screens: a fixture that puts a scripted console in
// place of the terminal (keys come from a script, the cells can be read
// back) and starts full-screen mode.  The console is 80x25 unless the test
// asks for another size (console_size, or ScreenSizeTest's parameter).
//
// Rows are numbered from 1 and columns from 0 here, as pstring takes them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "datadef.h"
#include "display.h"
#include "file.h"
#include "kb.h"
#include "language.h"
#include "stflindx.h"
#include "stvwfile.h"
#include "video.h"

// A size of the console: rows and columns.
struct ConsoleSize {
  int rows, cols;
};
inline void PrintTo(const ConsoleSize& s, std::ostream* os) { *os << s.cols << "x" << s.rows; }
inline std::string size_name(const ::testing::TestParamInfo<ConsoleSize>& i) {
  return std::to_string(i.param.cols) + "x" + std::to_string(i.param.rows);
}

class ScreenTest : public ::testing::Test {
 protected:
  // The size the console starts with.
  virtual ConsoleSize console_size() const { return {host::DEFAULT_ROWS, host::DEFAULT_COLS}; }

  void SetUp() override {
    ConsoleSize size = console_size();
    auto c = std::make_unique<host::ScriptedConsole>(size.rows, size.cols);
    con_ = c.get();
    old_ = host::set_console(std::move(c));
    // Every module starts as the program does, whatever ran before.
    kb_reset();
    display_reset();
    video_reset();
    language_reset();
    file_reset();
    browser_reset();
    stvwfile_reset();
    host::con_text_attr(0x07);
    video_init();
  }
  void TearDown() override {
    display_reset();
    language_reset();
    video_done();
    host::set_console(std::move(old_));
  }

  // Keys for the screen under test: characters 1..255 or scan code * 256.
  void keys(const std::vector<int>& k) { con_->push_keys(k); }
  // Characters typed, one key each.
  void type(const std::string& text) { con_->push_text(text); }

  // Size of the real screen, and its first bar row (24 on 80x25).
  int rows() const { return con_->rows(); }
  int cols() const { return con_->cols(); }
  int bar_row() const { return rows() - 1; }
  // The terminal changes size when the key script reaches this point.
  void resize(int rows, int cols) { con_->push_resize(rows, cols); }

  // Text of a row of the real screen (code page 437 bytes, as wide as it).
  std::string row(int r) const { return con_->row_text(r - 1); }
  // The same without the blanks at its end.
  std::string row_trim(int r) const {
    std::string s = row(r);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  // Columns [col, col + len) of a row.
  std::string text_at(int r, int col, int len) const { return row(r).substr(col, len); }
  uint8_t attr(int r, int col) const { return con_->attr_at(r - 1, col); }
  uint8_t ch(int r, int col) const { return con_->char_at(r - 1, col); }
  // True when every cell of columns [col, col + len) of row r has the attribute.
  bool attr_run(int r, int col, int len, uint8_t a) const {
    for (int c = col; c < col + len; ++c)
      if (attr(r, c) != a) return false;
    return true;
  }
  // Column where text starts on row r, or -1.
  int find(int r, const std::string& text) const {
    auto p = row(r).find(text);
    return p == std::string::npos ? -1 : static_cast<int>(p);
  }
  // Row holding text, or 0.
  int find_row(const std::string& text) const {
    for (int r = 1; r <= rows(); ++r)
      if (find(r, text) >= 0) return r;
    return 0;
  }
  // The whole screen, for failure messages: EXPECT_...(...) << screen();
  std::string screen() const { return con_->dump(); }
  size_t keys_left() const { return con_->keys_left(); }
  int bells() const { return con_->bells(); }
  host::ScriptedConsole& con() { return *con_; }

 private:
  host::ScriptedConsole* con_ = nullptr;
  std::unique_ptr<host::Console> old_;
};

// The same screen test at each of the sizes a terminal commonly has: the
// smallest (80x24, also an 80x25 window in tmux), a PC's 80x25, and a large
// one.
class ScreenSizeTest : public ScreenTest, public ::testing::WithParamInterface<ConsoleSize> {
 protected:
  ConsoleSize console_size() const override { return GetParam(); }
};
#define INSTANTIATE_SCREEN_SIZES(suite)                                                   \
  INSTANTIATE_TEST_SUITE_P(Sizes, suite,                                                  \
                           ::testing::Values(ConsoleSize{24, 80}, ConsoleSize{25, 80},    \
                                             ConsoleSize{43, 132}),                       \
                           size_name)
