// The terminal backend (placeholder until the ncurses drawing lands).
#include <cstdio>

#include "console.h"

namespace host {

namespace {

class TerminalConsole : public Console {
 public:
  void begin() override { active_ = true; }
  void end() override { active_ = false; }
  bool active() const override { return active_; }
  void write_cells(int row, int col, int width, int height, const uint16_t* cells) override {
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        if (row + r >= 0 && row + r < CON_ROWS && col + c >= 0 && col + c < CON_COLS)
          cells_[(row + r) * CON_COLS + col + c] = cells[r * width + c];
  }
  void read_cells(int row, int col, int width, int height, uint16_t* cells) const override {
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        cells[r * width + c] = (row + r >= 0 && row + r < CON_ROWS && col + c >= 0 && col + c < CON_COLS)
                                   ? cells_[(row + r) * CON_COLS + col + c]
                                   : 0x0720;
  }
  void set_cursor(int row, int col) override { row_ = row; col_ = col; }
  void get_cursor(int& row, int& col) const override { row = row_; col = col_; }
  void set_cursor_shape(CursorShape) override {}
  int read_key() override {
    int c = std::getchar();
    return c == EOF ? 27 : c;
  }
  bool key_waiting() override { return false; }
  void flush() override {}
  void beep() override { std::fputc('\a', stdout); }

 private:
  uint16_t cells_[CON_ROWS * CON_COLS] = {};
  bool active_ = false;
  int row_ = 0, col_ = 0;
};

}  // namespace

std::unique_ptr<Console> make_terminal_console() { return std::make_unique<TerminalConsole>(); }

}  // namespace host
