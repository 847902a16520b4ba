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

void (*resize_handler)() = nullptr;

}  // namespace

// The terminal backend is created lazily on the first call when nothing is installed, so a test
// must call set_console before anything reaches console(), or a terminal console gets built.
Console& console() {
  auto& c = current_console();
  if (!c) c = make_terminal_console();
  return *c;
}

// The returned console is empty if console() was never called; installing a null pointer empties
// the slot, so the next console() builds a terminal console again.
std::unique_ptr<Console> set_console(std::unique_ptr<Console> c) {
  auto& cur = current_console();
  std::unique_ptr<Console> old = std::move(cur);
  cur = std::move(c);
  return old;
}

// Full-screen mode is ended only when it is on; the throw happens either way, so this never
// returns.
void end_of_input(Console& con) {
  if (con.active()) con.end();
  throw Fatal(END_OF_INPUT_STATUS);
}

void set_resize_handler(void (*handler)()) { resize_handler = handler; }

void call_resize_handler() {
  if (resize_handler) resize_handler();
}

// Source cells are indexed with the old width and target cells with the new one. For example,
// 25x80 to 24x100 copies rows 0..23 and columns 0..79, blanks columns 80..99, and drops row 24.
std::vector<uint16_t> regrid(const std::vector<uint16_t>& cells, int rows, int cols,
                             int new_rows, int new_cols, uint16_t blank) {
  std::vector<uint16_t> out(static_cast<size_t>(new_rows) * new_cols, blank);
  for (int r = 0; r < std::min(rows, new_rows); ++r)
    for (int c = 0; c < std::min(cols, new_cols); ++c)
      out[static_cast<size_t>(r) * new_cols + c] = cells[static_cast<size_t>(r) * cols + c];
  return out;
}

// ------------------------------------------------------ scripted console

ScriptedConsole::ScriptedConsole(int rows, int cols)
    : cells_(static_cast<size_t>(rows) * cols, 0x0720),
      rows_(rows), cols_(cols), grid_rows_(rows), grid_cols_(cols) {}

// Each SIZE_CHANGE marker pairs with the entry at the same position in sizes_; read_key takes them
// in order through next_size_.
void ScriptedConsole::push_resize(int rows, int cols) {
  keys_.push_back(SIZE_CHANGE);
  sizes_.emplace_back(rows, cols);
}

void ScriptedConsole::push_end_of_input() { keys_.push_back(INPUT_END); }

// rows_/cols_ always follow the terminal, but the grid only follows a usable size. A too-small
// size therefore keeps the last usable grid and its cells, and the cursor is clamped into the new
// grid.
void ScriptedConsole::apply_size(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  if (too_small()) return;
  cells_ = regrid(cells_, grid_rows_, grid_cols_, rows, cols, 0x0720);
  grid_rows_ = rows;
  grid_cols_ = cols;
  row_ = std::min(row_, rows - 1);
  col_ = std::min(col_, cols - 1);
}

// A key of 256 or more becomes 0 followed by its high byte (0x4800 gives 0, 0x48), and its low
// byte is dropped. Zero and negative keys are skipped so they cannot look like the SIZE_CHANGE or
// INPUT_END markers.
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

// NUL bytes are skipped because a 0 would be read as the start of an extended key.
void ScriptedConsole::push_text(const std::string& text) {
  for (unsigned char c : text)
    if (c) keys_.push_back(c);
}

size_t ScriptedConsole::keys_left() const { return keys_.size() - next_; }

std::string ScriptedConsole::row_text(int row) const {
  std::string s;
  if (row < 0 || row >= grid_rows_) return s;
  for (int c = 0; c < grid_cols_; ++c) s += static_cast<char>(cells_[row * grid_cols_ + c] & 0xFF);
  return s;
}

uint8_t ScriptedConsole::attr_at(int row, int col) const {
  if (row < 0 || row >= grid_rows_ || col < 0 || col >= grid_cols_) return 0;
  return static_cast<uint8_t>(cells_[row * grid_cols_ + col] >> 8);
}

uint8_t ScriptedConsole::char_at(int row, int col) const {
  if (row < 0 || row >= grid_rows_ || col < 0 || col >= grid_cols_) return 0;
  return static_cast<uint8_t>(cells_[row * grid_cols_ + col] & 0xFF);
}

// Rows are numbered from 1 in the output, and bytes below 32 are shown as '.' so the dump stays
// readable.
std::string ScriptedConsole::dump() const {
  std::string s;
  for (int r = 0; r < grid_rows_; ++r) {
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

// Cells outside the grid are skipped while the source is still indexed by width, so a clipped
// rectangle stays aligned. writes_ counts a call even when all of its cells fall outside.
void ScriptedConsole::write_cells(int row, int col, int width, int height,
                                  const uint16_t* cells) {
  ++writes_;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      int rr = row + r, cc = col + c;
      if (rr >= 0 && rr < grid_rows_ && cc >= 0 && cc < grid_cols_)
        cells_[rr * grid_cols_ + cc] = cells[r * width + c];
    }
}

// Cells outside the grid read back as a blank with attribute 7 (0x0720).
void ScriptedConsole::read_cells(int row, int col, int width, int height,
                                 uint16_t* cells) const {
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      int rr = row + r, cc = col + c;
      cells[r * width + c] = (rr >= 0 && rr < grid_rows_ && cc >= 0 && cc < grid_cols_)
                                 ? cells_[rr * grid_cols_ + cc]
                                 : 0x0720;
    }
}

void ScriptedConsole::set_cursor(int row, int col) {
  row_ = std::clamp(row, 0, grid_rows_ - 1);
  col_ = std::clamp(col, 0, grid_cols_ - 1);
}

void ScriptedConsole::get_cursor(int& row, int& col) const {
  row = row_;
  col = col_;
}

int ScriptedConsole::read_key() {
  for (;;) {
    if (next_ >= keys_.size()) throw ScriptExhausted();
    int k = keys_[next_++];
    if (k == INPUT_END) {
      --next_;  // every later read ends the same way
      end_of_input(*this);
    }
    if (k == SIZE_CHANGE) {
      // sizes_ holds one entry per SIZE_CHANGE marker, so next_size_ never passes its end.
      auto [r, c] = sizes_[next_size_++];
      bool was_small = too_small();
      int old_rows = grid_rows_, old_cols = grid_cols_;
      apply_size(r, c);
      // While the terminal is too small, nothing is announced; the keys that follow are swallowed
      // below.
      if (too_small()) continue;
      // An unchanged size is announced only when coming back from too small.
      if (!was_small && old_rows == grid_rows_ && old_cols == grid_cols_) continue;
      // Announced as an extended key: 0, then the scan code.
      keys_.insert(keys_.begin() + static_cast<long>(next_), RESIZE_SCAN);
      // RESIZE_SCAN was inserted at next_, so the following call returns it. For example, a 30x100
      // change from 25x80 gives 0, then 0xFF.
      return 0;
    }
    if (too_small()) {
      // Swallowed with the rest of an extended key.
      if (k == 0 && next_ < keys_.size() && keys_[next_] >= 0) ++next_;
      continue;
    }
    return k;
  }
}

// Pending markers also count, so this is true even when the next entry is an INPUT_END or a resize
// that will be swallowed.
bool ScriptedConsole::key_waiting() { return next_ < keys_.size(); }

// ------------------------------------------------------- plain console

namespace {

// The whole screen is read back, shifted up by one row, and the bottom row is filled with blanks
// in the current text attribute.
void scroll_up(Console& con) {
  const int rows = con.rows(), cols = con.cols();
  std::vector<uint16_t> cells(static_cast<size_t>(rows) * cols);
  con.read_cells(0, 0, cols, rows, cells.data());
  std::copy(cells.begin() + cols, cells.end(), cells.begin());
  std::fill(cells.end() - cols, cells.end(), static_cast<uint16_t>(con_attr << 8 | ' '));
  con.write_cells(0, 0, cols, rows, cells.data());
}

// Writes text at the cursor of an active console.
void screen_puts(Console& con, const std::string& text) {
  // The cursor is tracked locally and written back once at the end, followed by a single flush.
  int row, col;
  con.get_cursor(row, col);
  const int rows = con.rows(), cols = con.cols();
  auto newline = [&] {
    if (++row >= rows) {
      scroll_up(con);
      row = rows - 1;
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
        // The blanks run to the next multiple of 8, so from column 13 three blanks reach column
        // 16; at the right edge they stop and the line wraps.
        int n = 8 - col % 8;
        uint16_t blank = static_cast<uint16_t>(con_attr << 8 | ' ');
        for (int i = 0; i < n && col < cols; ++i) con.write_cells(row, col++, 1, 1, &blank);
        if (col >= cols) {
          col = 0;
          newline();
        }
        break;
      }
      default: {
        uint16_t cell = static_cast<uint16_t>(con_attr << 8 | ch);
        con.write_cells(row, col, 1, 1, &cell);
        // Writing the last column wraps at once, scrolling on the bottom row, so the cursor never
        // rests past the edge.
        if (++col >= cols) {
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

// Nothing is cleared outside full-screen mode.
void con_clear() {
  Console& con = console();
  if (!con.active()) return;
  std::vector<uint16_t> cells(static_cast<size_t>(con.rows()) * con.cols(),
                              static_cast<uint16_t>(con_attr << 8 | ' '));
  con.write_cells(0, 0, con.cols(), con.rows(), cells.data());
  con.set_cursor(0, 0);
  con.flush();
}

void con_goto(int row, int col) {
  Console& con = console();
  if (!con.active()) return;
  con.set_cursor(row, col);
  con.flush();
}

// Only later writes take the new attribute; existing cells keep theirs.
void con_text_attr(uint8_t attr) { con_attr = attr; }

// Outside full-screen mode the text goes to standard output unchanged, with no handling of \b, \t
// or \a.
void con_puts(const std::string& text) {
  Console& con = console();
  if (!con.active()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return;
  }
  screen_puts(con, text);
}

void con_error(const std::string& text) {
  Console& con = console();
  if (con.active())
    screen_puts(con, text);
  else
    std::fputs(text.c_str(), stderr);
}

// The first vsnprintf only measures and uses up ap, hence the va_copy for the second pass. The
// buffer gets n+1 bytes for the terminator and is then trimmed; if n is zero or negative, an empty
// string is written.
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

// An extended key is read as the pair 0, scan, so its scan code is never taken as a character. "\b
// \b" erases the echoed character on screen. At max_len further characters are ignored, but
// Backspace still works.
std::string con_gets(size_t max_len) {
  std::string line;
  for (;;) {
    int c = con_getch();
    if (c == 0) {
      int scan = con_getch();
      if (scan == RESIZE_SCAN) call_resize_handler();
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
    // Control characters other than those handled above are dropped.
    if (c < 32 || line.size() >= max_len) continue;
    line += static_cast<char>(c);
    con_puts(std::string(1, static_cast<char>(c)));
  }
  return line;
}

}  // namespace host
