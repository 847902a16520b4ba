// The terminal backend: the cell grid drawn with ncurses (wide characters),
// as large as the terminal and at least 80x24, keys read from the terminal
// and decoded into PC key codes.  When the terminal changes size the grid
// follows and the key KEY_RESIZED tells the program; while the terminal is
// smaller than 80x24 it shows a message instead and keys are dropped.  A
// terminal that cannot place the cursor (TERM=dumb) is not used at all.
//
// While full-screen mode is on, the terminal's own modes are saved and
// restored on every way out: end(), normal exit, and the signals that end a
// program (SIGINT, SIGTERM, SIGHUP and the crash signals).  Text that the
// program writes to standard output in full-screen mode is shown at the
// cursor, as a text console does; text written to standard error is kept and
// shown after the terminal has been restored, so a fatal message stays
// readable.
//
// Where the terminal names cursor styles (terminfo Ss/Se), the cursor is the
// PC's blinking underline, or a blinking block for the line editor's
// overwrite mode; the terminal's own style comes back with the terminal.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

// Before the curses headers: term.h defines macros named like the
// terminal's capabilities (set_attributes, ...).
#include "console.h"
#include "host.h"

#include <ncurses.h>
#include <term.h>

namespace host {

namespace {

// Code point of the glyph a PC console shows for a byte (the control glyphs
// below 32 and at 127 included).
uint32_t cp437_point(unsigned char c) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (int i = 0; i < 256; ++i) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(cp437_utf8(static_cast<unsigned char>(i)));
      uint32_t cp = p[0];
      int more = 0;
      if (cp >= 0xF0) { cp &= 0x07; more = 3; }
      else if (cp >= 0xE0) { cp &= 0x0F; more = 2; }
      else if (cp >= 0xC0) { cp &= 0x1F; more = 1; }
      for (int k = 1; k <= more && p[k]; ++k) cp = cp << 6 | (p[k] & 0x3F);
      table[i] = cp;
    }
    ready = true;
  }
  return table[c];
}

// PC colour number -> curses colour number.
const short pc_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Milliseconds to wait for the rest of a key sequence after ESC.
constexpr int ESC_WAIT_MS = 60;
// Milliseconds to wait for further bytes inside a sequence.
constexpr int SEQ_WAIT_MS = 30;

class TerminalConsole;
TerminalConsole* g_terminal = nullptr;  // the instance the signal handlers restore

volatile sig_atomic_t g_resized = 0;

// Everything a signal handler needs to put the terminal back, prepared in
// advance so the handler only calls async-signal-safe functions.
struct EmergencyState {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t full_screen = 0;  // the screen modes need resetting too
  int tty_fd = -1;
  struct termios saved_modes {};
  char reset_seq[256] = {};
  size_t reset_len = 0;
  volatile sig_atomic_t cursor_styled = 0;  // a cursor style is set
  char style_reset[32] = {};                // what takes it back
  size_t style_reset_len = 0;
  int saved_out = -1, saved_err = -1;  // the real fds 1 and 2
  int cap_out = -1, cap_err = -1;      // the capture files
};
EmergencyState g_emerg;

const int end_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_old_actions[sizeof end_signals / sizeof end_signals[0]];
bool g_handlers_installed = false;

void copy_fd(int from, int to) {
  char buf[4096];
  off_t off = 0;
  for (;;) {
    ssize_t n = pread(from, buf, sizeof buf, off);
    if (n <= 0) break;
    off += n;
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = write(to, buf + done, static_cast<size_t>(n - done));
      if (w <= 0) return;
      done += w;
    }
  }
}

// Restores the terminal from a signal handler (async-signal-safe calls only).
void emergency_restore() {
  if (!g_emerg.armed) return;
  g_emerg.armed = 0;
  if (g_emerg.tty_fd >= 0 && g_emerg.full_screen) {
    ssize_t w = write(g_emerg.tty_fd, g_emerg.reset_seq, g_emerg.reset_len);
    (void)w;
  }
  if (g_emerg.tty_fd >= 0 && g_emerg.cursor_styled) {
    ssize_t w = write(g_emerg.tty_fd, g_emerg.style_reset, g_emerg.style_reset_len);
    (void)w;
    g_emerg.cursor_styled = 0;
  }
  if (g_emerg.tty_fd >= 0) tcsetattr(g_emerg.tty_fd, TCSAFLUSH, &g_emerg.saved_modes);
  if (g_emerg.saved_out >= 0) {
    dup2(g_emerg.saved_out, 1);
    if (g_emerg.cap_out >= 0) copy_fd(g_emerg.cap_out, 1);
    g_emerg.saved_out = g_emerg.cap_out = -1;
  }
  if (g_emerg.saved_err >= 0) {
    dup2(g_emerg.saved_err, 2);
    if (g_emerg.cap_err >= 0) copy_fd(g_emerg.cap_err, 2);
    g_emerg.saved_err = g_emerg.cap_err = -1;
  }
}

void on_end_signal(int sig) {
  emergency_restore();
  // Hand the signal on to whoever had it before (the program's own exit
  // routine, or the default action that ends the process).
  for (size_t i = 0; i < sizeof end_signals / sizeof end_signals[0]; ++i)
    if (end_signals[i] == sig) {
      sigaction(sig, &g_old_actions[i], nullptr);
      break;
    }
  raise(sig);
}

void on_winch(int) { g_resized = 1; }

void install_handlers() {
  if (g_handlers_installed) return;
  g_handlers_installed = true;
  struct sigaction sa {};
  sa.sa_handler = on_end_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  for (size_t i = 0; i < sizeof end_signals / sizeof end_signals[0]; ++i) {
    sigaction(end_signals[i], nullptr, &g_old_actions[i]);
    if (g_old_actions[i].sa_handler == SIG_IGN) continue;  // started with nohup and the like
    sigaction(end_signals[i], &sa, nullptr);
  }
  struct sigaction sw {};
  sw.sa_handler = on_winch;
  sigemptyset(&sw.sa_mask);
  sw.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sw, nullptr);
}

class TerminalConsole : public Console {
 public:
  TerminalConsole() : cells_(static_cast<size_t>(rows_) * cols_, 0x0720) {}
  ~TerminalConsole() override {
    if (active_) end();
    if (g_terminal == this) g_terminal = nullptr;
  }

  void begin() override;
  void end() override;
  bool active() const override { return active_; }
  std::string unusable() const override { return unusable_; }
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  void suspend() override;
  void resume() override;
  void write_cells(int row, int col, int width, int height, const uint16_t* cells) override {
    if (row <= 0 && col <= 0 && row + height >= rows_ && col + width >= cols_) full_write_ = true;
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        if (row + r >= 0 && row + r < rows_ && col + c >= 0 && col + c < cols_)
          cells_[static_cast<size_t>(row + r) * cols_ + col + c] = cells[r * width + c];
  }
  void read_cells(int row, int col, int width, int height, uint16_t* cells) const override {
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        cells[r * width + c] =
            (row + r >= 0 && row + r < rows_ && col + c >= 0 && col + c < cols_)
                ? cells_[static_cast<size_t>(row + r) * cols_ + col + c]
                : 0x0720;
  }
  void set_cursor(int row, int col) override {
    row_ = row < 0 ? 0 : row >= rows_ ? rows_ - 1 : row;
    col_ = col < 0 ? 0 : col >= cols_ ? cols_ - 1 : col;
  }
  void get_cursor(int& row, int& col) const override {
    row = row_;
    col = col_;
  }
  void set_cursor_shape(CursorShape shape) override {
    shape_ = shape;
    if (active_ && screen_ok()) show_cursor();
  }
  int read_key() override;
  bool key_waiting() override;
  void flush() override;
  void beep() override {
    if (active_ && curses_on_) {
      ::beep();
    } else {
      std::fputc('\a', stdout);
      std::fflush(stdout);
    }
  }

 private:
  bool screen_ok() const { return curses_on_ && LINES >= MIN_ROWS && COLS >= MIN_COLS; }
  void take_size();
  void show_cursor();
  void unstyle_cursor();
  void put_sequence(const std::string& seq);
  void render();
  void draw_small_message();
  void check_resize();
  void pump_output();
  void start_capture();
  void stop_capture();
  void build_terminfo_keys();
  void ensure_tty();
  int plain_read_key();
  int read_byte(int timeout_ms);
  void read_one_key();
  void deliver(int code);
  cchar_t cell_char(uint16_t cell);

  int rows_ = MIN_ROWS, cols_ = MIN_COLS;  // the grid
  std::vector<uint16_t> cells_;
  bool resize_pending_ = false;  // KEY_RESIZED still to be delivered
  bool was_small_ = false;       // the "too small" message is up
  std::string unusable_;
  bool active_ = false;
  bool curses_on_ = false;  // ncurses set up on the terminal
  bool color_full_ = false;  // 16 colours x 16 backgrounds
  bool color_basic_ = false;  // 8 colours, bold for bright
  bool utf8_ = false;
  int row_ = 0, col_ = 0;
  CursorShape shape_ = CursorShape::Underline;
  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  int tty_fd_ = -1;
  bool pair_ready_[257] = {};
  std::deque<int> pending_;  // raw keys (0, scan) already decoded
  std::string unread_;       // bytes read but not yet decoded
  std::string style_underline_, style_block_;  // cursor styles, where the terminal has them
  CursorShape styled_ = CursorShape::Hidden;      // the style set last (Hidden: none)
  std::map<std::string, int> terminfo_keys_;
  bool pumping_ = false;
  bool input_eof_ = false;
  bool tty_tried_ = false;
  bool suspended_ = false;
  bool stale_ = false;       // a program wrote over the terminal
  bool full_write_ = false;  // the whole grid was written since the last flush
};

void TerminalConsole::begin() {
  std::fill(cells_.begin(), cells_.end(), 0x0720);
  row_ = col_ = 0;
  if (active_) {
    if (suspended_) resume();
    full_write_ = true;
    flush();
    return;
  }
  g_terminal = this;
  if (!screen_) {
    ensure_tty();
    if (tty_fd_ >= 0) {
      out_ = fdopen(dup(tty_fd_), "w");
      in_ = fdopen(dup(tty_fd_), "r");
      if (out_ && in_) screen_ = newterm(nullptr, out_, in_);
      const char* cup = screen_ ? tigetstr(const_cast<char*>("cup")) : nullptr;
      if (screen_ && (!cup || cup == reinterpret_cast<char*>(-1))) {
        // A terminal without cursor addressing cannot show a screen.
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
      }
      if (!screen_) {
        const char* term = std::getenv("TERM");
        unusable_ = "This terminal (TERM=" + std::string(term ? term : "") +
                    ") cannot place the cursor, which the full-screen display needs; "
                    "set TERM to your terminal's type (xterm-256color, linux, screen, ...).";
        if (out_) std::fclose(out_);
        if (in_) std::fclose(in_);
        out_ = in_ = nullptr;
        return;
      }
    }
    if (screen_) {
      set_term(screen_);
      raw();
      noecho();
      nonl();
      intrflush(stdscr, FALSE);
      keypad(stdscr, FALSE);
      leaveok(stdscr, FALSE);
      if (has_colors()) {
        start_color();
        color_full_ = COLORS >= 16 && COLOR_PAIRS >= 257;
        color_basic_ = !color_full_ && COLORS >= 8;
      }
      g_emerg.tty_fd = tty_fd_;
      std::string seq;
      for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
        const char* s = tigetstr(const_cast<char*>(cap));
        if (s && s != reinterpret_cast<char*>(-1)) seq += s;
      }
      g_emerg.reset_len = std::min(seq.size(), sizeof g_emerg.reset_seq);
      std::memcpy(g_emerg.reset_seq, seq.data(), g_emerg.reset_len);
      build_terminfo_keys();
      // Cursor styles (DECSCUSR), where the terminal names them: the PC's
      // blinking underline as the normal cursor, a blinking block for the
      // overwrite mode of the line editor.
      const char* ss = tigetstr(const_cast<char*>("Ss"));
      const char* se = tigetstr(const_cast<char*>("Se"));
      if (ss && ss != reinterpret_cast<char*>(-1) && se && se != reinterpret_cast<char*>(-1) &&
          std::strlen(se) < sizeof g_emerg.style_reset) {
        const char* u = tiparm(ss, 3);
        if (u) style_underline_ = u;
        const char* b = tiparm(ss, 1);
        if (b) style_block_ = b;
        std::memcpy(g_emerg.style_reset, se, std::strlen(se));
        g_emerg.style_reset_len = std::strlen(se);
      }
      static bool at_exit_set = false;
      if (!at_exit_set) {
        at_exit_set = true;
        std::atexit([] {
          if (g_terminal && g_terminal->active()) g_terminal->end();
        });
      }
    }
  } else {
    // Back from end(): the saved program modes come back with the refresh.
    reset_prog_mode();
    clearok(curscr, TRUE);
  }
  curses_on_ = screen_ != nullptr;
  active_ = true;
  if (curses_on_) {
    g_emerg.full_screen = 1;
    g_emerg.armed = 1;
    start_capture();
  }
  if (curses_on_) {
    // The program reads the size after begin(): nothing to announce.
    take_size();
    resize_pending_ = false;
  }
  flush();
}

void TerminalConsole::end() {
  if (!active_) return;
  if (suspended_) resume();
  if (curses_on_ && !g_emerg.armed) {
    // Already put back from a signal handler: only forget the screen.
    active_ = curses_on_ = false;
    return;
  }
  if (curses_on_) {
    pump_output();
    erase();
    refresh();
    curs_set(1);
    unstyle_cursor();
    endwin();
    std::fflush(out_);
    g_emerg.armed = 0;
    stop_capture();
  }
  active_ = false;
  curses_on_ = false;
}

void TerminalConsole::start_capture() {
  std::fflush(stdout);
  std::fflush(stderr);
  auto capture = [](int fd, int& saved, int& cap) {
    saved = cap = -1;
    if (!isatty(fd)) return;
    char name[] = "/tmp/console-XXXXXX";
    int f = mkstemp(name);
    if (f < 0) return;
    unlink(name);
    int flags = fcntl(f, F_GETFL);
    fcntl(f, F_SETFL, flags | O_APPEND);
    saved = dup(fd);
    if (saved < 0) {
      close(f);
      return;
    }
    fcntl(saved, F_SETFD, FD_CLOEXEC);
    fcntl(f, F_SETFD, FD_CLOEXEC);
    dup2(f, fd);
    cap = f;
  };
  capture(1, g_emerg.saved_out, g_emerg.cap_out);
  capture(2, g_emerg.saved_err, g_emerg.cap_err);
}

void TerminalConsole::stop_capture() {
  std::fflush(stdout);
  std::fflush(stderr);
  auto release = [](int fd, int& saved, int& cap) {
    if (saved < 0) return;
    int s = saved, c = cap;
    saved = cap = -1;
    dup2(s, fd);
    close(s);
    if (c >= 0) {
      copy_fd(c, fd);
      close(c);
    }
  };
  release(1, g_emerg.saved_out, g_emerg.cap_out);
  release(2, g_emerg.saved_err, g_emerg.cap_err);
}

// Shows what the program wrote to standard output at the cursor.
void TerminalConsole::pump_output() {
  if (pumping_ || g_emerg.cap_out < 0) return;
  std::fflush(stdout);
  char buf[4096];
  std::string text;
  off_t off = 0;
  for (;;) {
    ssize_t n = pread(g_emerg.cap_out, buf, sizeof buf, off);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    off += n;
  }
  if (text.empty()) return;
  if (ftruncate(g_emerg.cap_out, 0) != 0) return;
  pumping_ = true;
  con_puts_on(*this, text);
  pumping_ = false;
}

cchar_t TerminalConsole::cell_char(uint16_t cell) {
  unsigned ch = cell & 0xFF;
  unsigned attr = cell >> 8;
  unsigned fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
  attr_t a = A_NORMAL;
  short pair = 0;
  if (color_full_) {
    pair = static_cast<short>(1 + bg * 16 + fg);
    if (!pair_ready_[pair]) {
      init_pair(pair, static_cast<short>(pc_to_curses[fg & 7] + (fg & 8)),
                static_cast<short>(pc_to_curses[bg & 7] + (bg & 8)));
      pair_ready_[pair] = true;
    }
  } else if (color_basic_) {
    int p = 1 + (bg & 7) * 8 + (fg & 7);
    if (p < COLOR_PAIRS) {
      pair = static_cast<short>(p);
      if (!pair_ready_[pair]) {
        init_pair(pair, pc_to_curses[fg & 7], pc_to_curses[bg & 7]);
        pair_ready_[pair] = true;
      }
    }
    if (fg & 8) a |= A_BOLD;
  } else {
    if (bg & 7) a |= A_REVERSE;
    if (fg & 8) a |= A_BOLD;
  }
  wchar_t w[2] = {L' ', 0};
  uint32_t cp = cp437_point(static_cast<unsigned char>(ch));
  if (utf8_) {
    w[0] = static_cast<wchar_t>(cp);
  } else if (ch >= 32 && ch < 127) {
    w[0] = static_cast<wchar_t>(ch);
  } else {
    // No Unicode on this terminal: line drawing through its own charset.
    cchar_t out;
    const cchar_t* acs = nullptr;
    switch (cp) {
      case 0x2500: case 0x2550: acs = WACS_HLINE; break;
      case 0x2502: case 0x2551: acs = WACS_VLINE; break;
      case 0x250C: case 0x2554: case 0x2552: case 0x2553: acs = WACS_ULCORNER; break;
      case 0x2510: case 0x2557: case 0x2555: case 0x2556: acs = WACS_URCORNER; break;
      case 0x2514: case 0x255A: case 0x2558: case 0x2559: acs = WACS_LLCORNER; break;
      case 0x2518: case 0x255D: case 0x255B: case 0x255C: acs = WACS_LRCORNER; break;
      case 0x251C: case 0x2560: case 0x255E: case 0x255F: acs = WACS_LTEE; break;
      case 0x2524: case 0x2563: case 0x2561: case 0x2562: acs = WACS_RTEE; break;
      case 0x252C: case 0x2566: case 0x2564: case 0x2565: acs = WACS_TTEE; break;
      case 0x2534: case 0x2569: case 0x2567: case 0x2568: acs = WACS_BTEE; break;
      case 0x253C: case 0x256C: case 0x256A: case 0x256B: acs = WACS_PLUS; break;
      case 0x2591: case 0x2592: case 0x2593: acs = WACS_CKBOARD; break;
      case 0x2588: acs = WACS_BLOCK; break;
      case 0x2191: acs = WACS_UARROW; break;
      case 0x2193: acs = WACS_DARROW; break;
      case 0x2190: acs = WACS_LARROW; break;
      case 0x2192: acs = WACS_RARROW; break;
      case 0x00B7: case 0x2219: case 0x2022: acs = WACS_BULLET; break;
      case 0x00B0: acs = WACS_DEGREE; break;
      default: break;
    }
    if (acs) {
      wchar_t aw[CCHARW_MAX + 1];
      attr_t aa;
      short ap;
      getcchar(acs, aw, &aa, &ap, nullptr);
      setcchar(&out, aw, a | (aa & A_ALTCHARSET), pair, nullptr);
      return out;
    }
    w[0] = ch == 0 || ch == 255 ? L' ' : L'?';
  }
  cchar_t out;
  setcchar(&out, w, a, pair, nullptr);
  return out;
}

void TerminalConsole::draw_small_message() {
  erase();
  std::string msg = "The display needs a terminal of at least " + std::to_string(MIN_COLS) +
                    " columns and " + std::to_string(MIN_ROWS) + " rows; this one has " +
                    std::to_string(COLS) + " columns and " + std::to_string(LINES) +
                    " rows. Please enlarge the window.";
  int width = COLS > 0 ? COLS : 1;
  int r = 0;
  size_t pos = 0;
  while (pos < msg.size() && r < LINES) {
    size_t len = std::min(msg.size() - pos, static_cast<size_t>(width));
    if (pos + len < msg.size()) {
      size_t sp = msg.rfind(' ', pos + len);
      if (sp != std::string::npos && sp > pos) len = sp - pos;
    }
    mvaddnstr(r++, 0, msg.c_str() + pos, static_cast<int>(len));
    pos += len;
    while (pos < msg.size() && msg[pos] == ' ') ++pos;
  }
  curs_set(0);
  refresh();
}

// Takes the terminal's size: a usable one becomes the grid's; a change of
// the grid, or the end of the "too small" message, is announced.
void TerminalConsole::take_size() {
  struct winsize ws {};
  if (ioctl(tty_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS))
    resize_term(ws.ws_row, ws.ws_col);
  if (!screen_ok()) {
    was_small_ = true;
    return;
  }
  if (LINES != rows_ || COLS != cols_) {
    cells_ = regrid(cells_, rows_, cols_, LINES, COLS, 0x0720);
    rows_ = LINES;
    cols_ = COLS;
    row_ = std::min(row_, rows_ - 1);
    col_ = std::min(col_, cols_ - 1);
    resize_pending_ = true;
  }
  if (was_small_) resize_pending_ = true;
  was_small_ = false;
}

void TerminalConsole::check_resize() {
  if (!g_resized || !curses_on_) return;
  g_resized = 0;
  take_size();
  clearok(curscr, TRUE);
  erase();
}

// Writes a control sequence straight to the terminal (standard output is
// not the terminal while full-screen mode is on).
void TerminalConsole::put_sequence(const std::string& seq) {
  if (tty_fd_ < 0) return;
  ssize_t w = write(tty_fd_, seq.data(), seq.size());
  (void)w;
}

// Shows the cursor in its shape: hidden, an underline or a block (where the
// terminal has no cursor styles, its normal and its most visible cursor).
void TerminalConsole::show_cursor() {
  if (shape_ == CursorShape::Hidden) {
    curs_set(0);
    return;
  }
  bool block = shape_ == CursorShape::Block;
  if (style_block_.empty() || style_underline_.empty()) {
    curs_set(block ? 2 : 1);
    return;
  }
  curs_set(1);
  if (styled_ != shape_) {
    put_sequence(block ? style_block_ : style_underline_);
    styled_ = shape_;
    g_emerg.cursor_styled = 1;
  }
}

// Gives the terminal its own cursor style back.
void TerminalConsole::unstyle_cursor() {
  styled_ = CursorShape::Hidden;
  if (!g_emerg.cursor_styled) return;
  put_sequence(std::string(g_emerg.style_reset, g_emerg.style_reset_len));
  g_emerg.cursor_styled = 0;
}

void TerminalConsole::render() {
  if (!screen_ok()) {
    draw_small_message();
    return;
  }
  for (int r = 0; r < rows_ && r < LINES; ++r)
    for (int c = 0; c < cols_ && c < COLS; ++c) {
      cchar_t cc = cell_char(cells_[static_cast<size_t>(r) * cols_ + c]);
      mvadd_wch(r, c, &cc);
    }
  show_cursor();
  move(row_, col_);
  refresh();
}

void TerminalConsole::flush() {
  if (!active_ || !curses_on_ || suspended_) return;
  pump_output();
  check_resize();
  if (stale_ && full_write_) {
    clearok(curscr, TRUE);
    stale_ = false;
  }
  full_write_ = false;
  render();
}

void TerminalConsole::suspend() {
  if (!active_ || !curses_on_ || suspended_) return;
  flush();
  stop_capture();
  vidattr(A_NORMAL);
  curs_set(1);
  unstyle_cursor();
  std::fflush(out_);
  reset_shell_mode();
  g_emerg.armed = 0;
  suspended_ = true;
}

void TerminalConsole::resume() {
  if (!suspended_) return;
  suspended_ = false;
  reset_prog_mode();
  g_emerg.armed = 1;
  stale_ = true;
  // Where did the program leave the cursor?  Ask the terminal.
  static const char ask[] = "\x1b[6n";
  if (write(tty_fd_, ask, sizeof ask - 1) == static_cast<ssize_t>(sizeof ask - 1)) {
    std::string got;
    for (int i = 0; i < 32; ++i) {
      int b = read_byte(300);
      if (b < 0) break;
      got += static_cast<char>(b);
      if (b == 'R') break;
    }
    size_t esc = got.rfind("\x1b[");
    int r = 0, c = 0;
    if (esc != std::string::npos && got.back() == 'R' &&
        std::sscanf(got.c_str() + esc, "\x1b[%d;%dR", &r, &c) == 2) {
      got.erase(esc);
      if (r >= 1 && c >= 1) {
        // mvcur writes to standard output: done before output is captured
        // again, so the move reaches the terminal instead of the screen.
        mvcur(-1, -1, r - 1, c - 1);
        std::fflush(stdout);
        set_cursor(r - 1, c - 1);
      }
    }
    unread_ = got + unread_;  // keys typed meanwhile stay
  }
  start_capture();
}

void TerminalConsole::build_terminfo_keys() {
  static const struct {
    const char* cap;
    int code;
  } caps[] = {
      {"kf1", 0x3B00}, {"kf2", 0x3C00}, {"kf3", 0x3D00}, {"kf4", 0x3E00}, {"kf5", 0x3F00},
      {"kf6", 0x4000}, {"kf7", 0x4100}, {"kf8", 0x4200}, {"kf9", 0x4300}, {"kf10", 0x4400},
      {"khome", 0x4700}, {"kcuu1", 0x4800}, {"kpp", 0x4900}, {"kcub1", 0x4B00},
      {"kcuf1", 0x4D00}, {"kend", 0x4F00}, {"kcud1", 0x5000}, {"knp", 0x5100},
      {"kich1", 0x5200}, {"kdch1", 0x5300},
  };
  for (const auto& c : caps) {
    const char* s = tigetstr(const_cast<char*>(c.cap));
    if (s && s != reinterpret_cast<char*>(-1) && s[0] == 27 && s[1]) terminfo_keys_[s] = c.code;
  }
}

// One byte from the terminal, or -1 when none came within timeout_ms
// (-1 waits for ever).  Handles resizes while waiting.
int TerminalConsole::read_byte(int timeout_ms) {
  if (!unread_.empty()) {
    unsigned char b = static_cast<unsigned char>(unread_[0]);
    unread_.erase(0, 1);
    return b;
  }
  if (tty_fd_ < 0 || input_eof_) return -1;
  int waited = 0;
  for (;;) {
    if (g_resized && active_) flush();
    // A size change ends a wait for a key, so that it is announced at once.
    if (resize_pending_ && timeout_ms < 0) return -1;
    int slice = timeout_ms < 0 ? 200 : std::min(200, timeout_ms - waited);
    struct pollfd p {tty_fd_, POLLIN, 0};
    int r = poll(&p, 1, slice);
    if (r > 0) {
      unsigned char b;
      ssize_t n = read(tty_fd_, &b, 1);
      if (n == 1) return b;
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        input_eof_ = true;
        return -1;
      }
    } else if (r < 0 && errno != EINTR) {
      input_eof_ = true;
      return -1;
    }
    if (r == 0) waited += slice;
    if (timeout_ms >= 0 && waited >= timeout_ms) return -1;
  }
}

void TerminalConsole::deliver(int code) {
  if (code <= 0) return;
  if (code >= 256) {
    pending_.push_back(0);
    pending_.push_back((code >> 8) & 0xFF);
  } else {
    pending_.push_back(code);
  }
}

// Reads one key's bytes (waiting for the first) and queues its code.
void TerminalConsole::read_one_key() {
  int b = read_byte(-1);
  if (b < 0) return;
  if (b == 27) {
    std::string seq(1, '\x1b');
    int n = read_byte(ESC_WAIT_MS);
    if (n < 0) {
      deliver(27);
      return;
    }
    if (n == 27) {  // a second Esc starts the next key
      unread_.insert(unread_.begin(), static_cast<char>(27));
      deliver(27);
      return;
    }
    seq += static_cast<char>(n);
    if (n == '[' || n == 'O') {
      // Gather a control sequence: parameters, then one final byte.
      for (int i = 0; i < 16; ++i) {
        int m = read_byte(SEQ_WAIT_MS);
        if (m < 0) break;
        seq += static_cast<char>(m);
        bool linux_fkey = n == '[' && seq.size() == 3 && m == '[';
        if (linux_fkey) continue;
        if (n == 'O' && !(m >= '0' && m <= '9')) break;
        if (n == '[' && m >= 0x40 && m <= 0x7E) break;
      }
    }
    auto t = terminfo_keys_.find(seq);
    int code = t != terminfo_keys_.end() ? t->second : decode_key_sequence(seq);
    deliver(code);  // unknown sequences are dropped
    return;
  }
  if (b >= 0x80) {
    if (utf8_) {
      int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (len == 1) return;  // stray continuation byte
      uint32_t cp = static_cast<uint32_t>(b & (0x3F >> (len - 1)));
      for (int i = 1; i < len; ++i) {
        int m = read_byte(SEQ_WAIT_MS);
        if (m < 0 || (m & 0xC0) != 0x80) return;
        cp = (cp << 6) | static_cast<uint32_t>(m & 0x3F);
      }
      for (int i = 128; i < 256; ++i)
        if (cp437_point(static_cast<unsigned char>(i)) == cp) {
          deliver(i);
          return;
        }
      return;  // a character the code page does not have
    }
    // A byte with the meta bit: Alt + the key.
    int code = decode_key_sequence(std::string("\x1b") + static_cast<char>(b & 0x7F));
    deliver(code > 0 ? code : b);
    return;
  }
  deliver(decode_key_sequence(std::string(1, static_cast<char>(b))));
}

void TerminalConsole::ensure_tty() {
  if (tty_fd_ >= 0 || tty_tried_) return;
  tty_tried_ = true;
  // The terminal's character set is the locale's.
  std::setlocale(LC_CTYPE, "");
  const char* cs = nl_langinfo(CODESET);
  utf8_ = cs && std::strcmp(cs, "UTF-8") == 0;
  tty_fd_ = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty_fd_ < 0 && isatty(0)) tty_fd_ = dup(0);
  if (tty_fd_ < 0) return;
  tcgetattr(tty_fd_, &g_emerg.saved_modes);
  g_emerg.tty_fd = tty_fd_;
  // The program's exit routine puts the terminal back too, whichever signal
  // handler ends up in charge.
  add_exit_routine([] { emergency_restore(); });
  install_handlers();
}

// A key outside full-screen mode: the terminal is switched to reading single
// keys without echo only while waiting.
int TerminalConsole::plain_read_key() {
  std::fflush(stdout);
  struct termios keys = g_emerg.saved_modes;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  keys.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  g_emerg.full_screen = 0;
  g_emerg.armed = 1;
  tcsetattr(tty_fd_, TCSANOW, &keys);
  while (pending_.empty() && !input_eof_) read_one_key();
  tcsetattr(tty_fd_, TCSANOW, &g_emerg.saved_modes);
  g_emerg.armed = 0;
  if (pending_.empty()) end_of_input(*this);  // the terminal went away
  int c = pending_.front();
  pending_.pop_front();
  return c;
}

int TerminalConsole::read_key() {
  if (!active_) {
    if (!pending_.empty()) {
      int c = pending_.front();
      pending_.pop_front();
      return c;
    }
    ensure_tty();
    if (tty_fd_ >= 0) return plain_read_key();
  }
  if (!curses_on_ && tty_fd_ < 0) {
    // No terminal: keys are the bytes of standard input.
    int c = std::getchar();
    if (c == EOF) end_of_input(*this);
    return c;
  }
  if (active_) flush();
  for (;;) {
    if (resize_pending_ && active_ && curses_on_ && screen_ok()) {
      resize_pending_ = false;
      pending_.push_front(RESIZE_SCAN);
      return 0;
    }
    while (pending_.empty()) {
      if (input_eof_) end_of_input(*this);  // the terminal went away
      if (resize_pending_ && active_ && curses_on_ && screen_ok()) break;
      read_one_key();
    }
    if (pending_.empty()) continue;
    int c = pending_.front();
    pending_.pop_front();
    if (active_ && curses_on_ && !screen_ok()) {
      // Keys do nothing while the screen cannot be seen.
      if (c == 0 && !pending_.empty()) pending_.pop_front();
      continue;
    }
    return c;
  }
}

bool TerminalConsole::key_waiting() {
  if (g_resized && active_) flush();
  if (resize_pending_ && active_ && screen_ok()) return true;
  if (!pending_.empty()) return true;
  if (active_) pump_output();
  if (tty_fd_ < 0) return false;
  if (!unread_.empty()) return true;
  struct pollfd p {tty_fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

}  // namespace

std::unique_ptr<Console> make_terminal_console() { return std::make_unique<TerminalConsole>(); }

}  // namespace host
