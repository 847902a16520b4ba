// The console in use, the scripted backend, the plain-console services and
// the decoding of terminal key sequences.
#include "console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

namespace host {

namespace {

std::unique_ptr<Console>& current_console() {
  static std::unique_ptr<Console> c;
  return c;
}

// Text attribute of the plain console services (one byte).
uint8_t con_attr = 0x07;

}  // namespace

Console& console() {
  auto& c = current_console();
  if (!c) c = make_terminal_console();
  return *c;
}

std::unique_ptr<Console> set_console(std::unique_ptr<Console> c) {
  auto& cur = current_console();
  std::unique_ptr<Console> old = std::move(cur);
  cur = std::move(c);
  return old;
}

// ------------------------------------------------------ scripted console

ScriptedConsole::ScriptedConsole() : cells_(CON_ROWS * CON_COLS, 0x0720) {}

void ScriptedConsole::push_keys(const std::vector<int>& keys) {
  for (int k : keys) {
    if (k >= 256) {
      keys_.push_back(0);
      keys_.push_back((k >> 8) & 0xFF);
    } else if (k > 0) {
      keys_.push_back(k);
    }
  }
}

void ScriptedConsole::push_text(const std::string& text) {
  for (unsigned char c : text)
    if (c) keys_.push_back(c);
}

size_t ScriptedConsole::keys_left() const { return keys_.size() - next_; }

std::string ScriptedConsole::row_text(int row) const {
  std::string s;
  if (row < 0 || row >= CON_ROWS) return s;
  for (int c = 0; c < CON_COLS; ++c) s += static_cast<char>(cells_[row * CON_COLS + c] & 0xFF);
  return s;
}

uint8_t ScriptedConsole::attr_at(int row, int col) const {
  if (row < 0 || row >= CON_ROWS || col < 0 || col >= CON_COLS) return 0;
  return static_cast<uint8_t>(cells_[row * CON_COLS + col] >> 8);
}

uint8_t ScriptedConsole::char_at(int row, int col) const {
  if (row < 0 || row >= CON_ROWS || col < 0 || col >= CON_COLS) return 0;
  return static_cast<uint8_t>(cells_[row * CON_COLS + col] & 0xFF);
}

std::string ScriptedConsole::dump() const {
  std::string s;
  for (int r = 0; r < CON_ROWS; ++r) {
    char num[8];
    std::snprintf(num, sizeof num, "%2d|", r + 1);
    std::string line = row_text(r);
    for (char& ch : line)
      if (static_cast<unsigned char>(ch) < 32) ch = '.';
    s += num + line + "|\n";
  }
  return s;
}

void ScriptedConsole::begin() {
  active_ = true;
  std::fill(cells_.begin(), cells_.end(), 0x0720);
  row_ = col_ = 0;
}

void ScriptedConsole::end() { active_ = false; }

void ScriptedConsole::write_cells(int row, int col, int width, int height,
                                  const uint16_t* cells) {
  ++writes_;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      int rr = row + r, cc = col + c;
      if (rr >= 0 && rr < CON_ROWS && cc >= 0 && cc < CON_COLS)
        cells_[rr * CON_COLS + cc] = cells[r * width + c];
    }
}

void ScriptedConsole::read_cells(int row, int col, int width, int height,
                                 uint16_t* cells) const {
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      int rr = row + r, cc = col + c;
      cells[r * width + c] = (rr >= 0 && rr < CON_ROWS && cc >= 0 && cc < CON_COLS)
                                 ? cells_[rr * CON_COLS + cc]
                                 : 0x0720;
    }
}

void ScriptedConsole::set_cursor(int row, int col) {
  row_ = std::clamp(row, 0, CON_ROWS - 1);
  col_ = std::clamp(col, 0, CON_COLS - 1);
}

void ScriptedConsole::get_cursor(int& row, int& col) const {
  row = row_;
  col = col_;
}

int ScriptedConsole::read_key() {
  if (next_ >= keys_.size()) throw ScriptExhausted();
  return keys_[next_++];
}

bool ScriptedConsole::key_waiting() { return next_ < keys_.size(); }

// ------------------------------------------------------- plain console

namespace {

void scroll_up(Console& con) {
  std::vector<uint16_t> cells(CON_ROWS * CON_COLS);
  con.read_cells(0, 0, CON_COLS, CON_ROWS, cells.data());
  std::copy(cells.begin() + CON_COLS, cells.end(), cells.begin());
  std::fill(cells.end() - CON_COLS, cells.end(), static_cast<uint16_t>(con_attr << 8 | ' '));
  con.write_cells(0, 0, CON_COLS, CON_ROWS, cells.data());
}

// Writes text at the cursor of an active console.
void screen_puts(Console& con, const std::string& text) {
  int row, col;
  con.get_cursor(row, col);
  auto newline = [&] {
    if (++row >= CON_ROWS) {
      scroll_up(con);
      row = CON_ROWS - 1;
    }
  };
  for (unsigned char ch : text) {
    switch (ch) {
      case '\n':
        col = 0;
        newline();
        break;
      case '\r':
        col = 0;
        break;
      case '\b':
        if (col > 0) --col;
        break;
      case '\a':
        con.beep();
        break;
      case '\t': {
        int n = 8 - col % 8;
        uint16_t blank = static_cast<uint16_t>(con_attr << 8 | ' ');
        for (int i = 0; i < n && col < CON_COLS; ++i) con.write_cells(row, col++, 1, 1, &blank);
        if (col >= CON_COLS) {
          col = 0;
          newline();
        }
        break;
      }
      default: {
        uint16_t cell = static_cast<uint16_t>(con_attr << 8 | ch);
        con.write_cells(row, col, 1, 1, &cell);
        if (++col >= CON_COLS) {
          col = 0;
          newline();
        }
      }
    }
  }
  con.set_cursor(row, col);
  con.flush();
}

}  // namespace

void con_puts_on(Console& con, const std::string& text) { screen_puts(con, text); }

void con_clear() {
  Console& con = console();
  if (!con.active()) return;
  std::vector<uint16_t> cells(CON_ROWS * CON_COLS, static_cast<uint16_t>(con_attr << 8 | ' '));
  con.write_cells(0, 0, CON_COLS, CON_ROWS, cells.data());
  con.set_cursor(0, 0);
  con.flush();
}

void con_goto(int row, int col) {
  Console& con = console();
  if (!con.active()) return;
  con.set_cursor(row, col);
  con.flush();
}

void con_text_attr(uint8_t attr) { con_attr = attr; }

void con_puts(const std::string& text) {
  Console& con = console();
  if (!con.active()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return;
  }
  screen_puts(con, text);
}

void con_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string s;
  if (n > 0) {
    s.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(s.data(), s.size(), fmt, ap2);
    s.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  con_puts(s);
}

int con_getch() { return console().read_key(); }

bool con_kbhit() { return console().key_waiting(); }

std::string con_gets(size_t max_len) {
  std::string line;
  for (;;) {
    int c = con_getch();
    if (c == 0) {
      int scan = con_getch();
      if (scan == 0x4B && !line.empty()) {  // Left removes like Backspace
        line.pop_back();
        con_puts("\b \b");
      }
      continue;
    }
    if (c == '\r' || c == '\n') break;
    if (c == '\b' || c == 127) {
      if (!line.empty()) {
        line.pop_back();
        con_puts("\b \b");
      }
      continue;
    }
    if (c < 32 || line.size() >= max_len) continue;
    line += static_cast<char>(c);
    con_puts(std::string(1, static_cast<char>(c)));
  }
  return line;
}

}  // namespace host
