// The console: a grid of character/attribute cells (the "real screen") as
// large as the terminal, at least 80x24, and a keyboard that delivers PC key
// codes.  Two backends sit
// behind it: the terminal (ncurses, wide characters) and a scripted console
// for tests, fed a script of keys, whose cells tests read back.
//
// Cells hold the character byte in the low 8 bits and the text-mode colour
// attribute in the high 8 bits, as on a PC text screen.  Rows and columns of
// this interface count from 0.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host_fatal.h"

namespace host {

// The smallest grid the display works in, and the size of the scripted
// console unless a test sets another.
constexpr int MIN_ROWS = 24;
constexpr int MIN_COLS = 80;
constexpr int DEFAULT_ROWS = 25;
constexpr int DEFAULT_COLS = 80;

// The raw key a console delivers (as 0 followed by this scan code) when the
// grid changed size: everything on the screen has to be laid out again.
constexpr int RESIZE_SCAN = 0xFF;
constexpr int KEY_RESIZED = RESIZE_SCAN * 256;

enum class CursorShape { Hidden, Underline, Block };

// Thrown by the scripted console when a test's key script runs dry, so a
// test never blocks waiting for a key.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("console key script ran dry") {}
};

class Console {
 public:
  virtual ~Console() = default;

  // Full-screen mode on/off.  begin() blanks the real screen.
  virtual void begin() = 0;
  virtual void end() = 0;
  virtual bool active() const = 0;
  // Why full-screen mode cannot work here (a terminal that cannot place the
  // cursor); empty when it can.  Set by begin().
  virtual std::string unusable() const { return ""; }

  // Size of the grid.  A change shows as the key KEY_RESIZED; the cells in
  // the part both sizes share are kept, new cells are blank.
  virtual int rows() const = 0;
  virtual int cols() const = 0;

  // Writes a rectangle of cells (row-major, width*height cells) at (row,col).
  virtual void write_cells(int row, int col, int width, int height,
                           const uint16_t* cells) = 0;
  // Reads a rectangle of cells from the real screen.
  virtual void read_cells(int row, int col, int width, int height,
                          uint16_t* cells) const = 0;

  virtual void set_cursor(int row, int col) = 0;
  virtual void get_cursor(int& row, int& col) const = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;

  // Next key as a raw PC key: 1..255 for a character, 0 followed (on the
  // next call) by the scan code for an extended key, as the PC BIOS/OS/2
  // keyboard service delivers them.  Blocks until a key arrives.
  virtual int read_key() = 0;
  // True when a key is waiting.
  virtual bool key_waiting() = 0;

  // Makes the terminal show the real screen (after a batch of writes).
  virtual void flush() = 0;

  // Sounds the bell (the console's answer to character 7).
  virtual void beep() = 0;

  // Lends the terminal to a program run while full-screen mode is on: its
  // output appears on the screen as on a text console, and it may read the
  // keyboard.  resume() takes the terminal back; the next full repaint of
  // the screen replaces what the program left.  No effect when not active.
  virtual void suspend() {}
  virtual void resume() {}
};

// The console in use.  Defaults to the terminal backend.
Console& console();
// Installs a console (tests install a ScriptedConsole); returns the old one.
std::unique_ptr<Console> set_console(std::unique_ptr<Console> c);

// The terminal backend (ncurses).
std::unique_ptr<Console> make_terminal_console();

// The keyboard is gone (the terminal closed, standard input ended): ends
// full-screen mode as after Alt-X, so the terminal is usable again, and
// throws Fatal with END_OF_INPUT_STATUS.
[[noreturn]] void end_of_input(Console& con);

// The scripted backend: keys come from the script; when it runs dry,
// read_key() throws ScriptExhausted (a test never blocks).
class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(int rows = DEFAULT_ROWS, int cols = DEFAULT_COLS);
  // Queues keys: each int is a raw key as read_key() returns it after
  // expansion: values 1..255 are characters, values >= 256 are extended keys
  // (scan code * 256) and are delivered as 0 then the scan code.
  void push_keys(const std::vector<int>& keys);
  void push_text(const std::string& text);
  // The terminal changes to rows x cols when the script reaches this point.
  // While it is smaller than MIN_ROWS x MIN_COLS the keys after it are
  // swallowed, as the terminal does while it shows its "too small" message;
  // the change is announced (KEY_RESIZED) once the size is usable again.
  void push_resize(int rows, int cols);
  // The input ends when the script reaches this point, as when the terminal
  // goes away: read_key() ends full-screen mode and throws Fatal with
  // END_OF_INPUT_STATUS.
  void push_end_of_input();
  size_t keys_left() const;
  bool too_small() const { return rows_ < MIN_ROWS || cols_ < MIN_COLS; }

  // Text of one row (as wide as the grid, code page 437 bytes as they are).
  std::string row_text(int row) const;
  uint8_t attr_at(int row, int col) const;
  uint8_t char_at(int row, int col) const;
  // The whole screen as lines of text, for test failure messages.
  std::string dump() const;
  // How often the bell sounded, and how many write_cells calls reached the
  // screen (a full-screen copy counts once).
  int bells() const { return bells_; }
  int writes() const { return writes_; }

  void begin() override;
  void end() override;
  bool active() const override { return active_; }
  int rows() const override { return grid_rows_; }
  int cols() const override { return grid_cols_; }
  void write_cells(int row, int col, int width, int height,
                   const uint16_t* cells) override;
  void read_cells(int row, int col, int width, int height,
                  uint16_t* cells) const override;
  void set_cursor(int row, int col) override;
  void get_cursor(int& row, int& col) const override;
  void set_cursor_shape(CursorShape shape) override { shape_ = shape; }
  CursorShape cursor_shape() const { return shape_; }
  int read_key() override;
  bool key_waiting() override;
  void flush() override {}
  void beep() override { ++bells_; }

 private:
  void apply_size(int rows, int cols);

  std::vector<uint16_t> cells_;
  // Raw keys still to deliver; SIZE_CHANGE and INPUT_END mark the events.
  static constexpr int SIZE_CHANGE = -1;
  static constexpr int INPUT_END = -2;
  std::vector<int> keys_;
  std::vector<std::pair<int, int>> sizes_;  // the size changes, in order
  size_t next_ = 0;
  size_t next_size_ = 0;
  int rows_, cols_;            // the terminal's size
  int grid_rows_, grid_cols_;  // the grid's: the last usable size
  bool active_ = false;
  int row_ = 0, col_ = 0;
  CursorShape shape_ = CursorShape::Underline;
  int bells_ = 0;
  int writes_ = 0;
};

// ------------------------------------------------- the plain console
// The runtime's console functions, drawing into the same real screen:
// clear, cursor, text attribute, output at the cursor with scrolling, one
// key, key waiting, a line with echo.  Outside full-screen mode output goes
// to standard output.

// Writes text at the cursor of the given (active) console, with the plain
// console's text attribute; used by backends for text written to standard
// output in full-screen mode.
void con_puts_on(Console& con, const std::string& text);

void con_clear();                          // blank screen, cursor home
void con_goto(int row, int col);           // 0-based
void con_text_attr(uint8_t attr);
// At the cursor: \n \r \b \t handled, \a sounds the bell, scrolls at the
// bottom row.
void con_puts(const std::string& text);
// An error message: at the cursor while full-screen mode is up (writing
// past the screen would garble the terminal; the dialogue shows it), on
// standard error otherwise.
void con_error(const std::string& text);
void con_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int con_getch();                           // raw key as Console::read_key
bool con_kbhit();
// Reads a line of at most max_len characters with echo; Backspace or Left
// removes the last one, Enter ends it, other extended keys and characters
// beyond max_len are ignored.  Returns the text without the Enter.  A size
// change of the grid while it reads calls the resize handler.
std::string con_gets(size_t max_len);

// The program's answer to KEY_RESIZED, for readers of keys that do not
// return it (con_gets); none by default.
void set_resize_handler(void (*handler)());
void call_resize_handler();

// Copies the part that both sizes share of a row-major grid into a grid of
// another size; new cells are `blank`.
std::vector<uint16_t> regrid(const std::vector<uint16_t>& cells, int rows, int cols,
                             int new_rows, int new_cols, uint16_t blank);

// -------------------------------------------- decoding terminal keys

// Decodes one terminal input sequence (as ncurses delivers it, or as raw
// bytes: "\x1b[A", "\x1bOP", "\x1bx") into a PC key code (character 1..255
// or scan code * 256).  Returns -1 for an unknown sequence.  Exposed for
// table tests of the decoding.
int decode_key_sequence(const std::string& seq);

}  // namespace host
