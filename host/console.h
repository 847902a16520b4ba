// The console: an 80x25 grid of character/attribute cells (the "real
// screen") and a keyboard that delivers PC key codes.  Two backends sit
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
#include <vector>

namespace host {

constexpr int CON_ROWS = 25;
constexpr int CON_COLS = 80;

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

// The scripted backend: keys come from the script; when it runs dry,
// read_key() throws ScriptExhausted (a test never blocks).
class ScriptedConsole : public Console {
 public:
  ScriptedConsole();
  // Queues keys: each int is a raw key as read_key() returns it after
  // expansion: values 1..255 are characters, values >= 256 are extended keys
  // (scan code * 256) and are delivered as 0 then the scan code.
  void push_keys(const std::vector<int>& keys);
  void push_text(const std::string& text);
  size_t keys_left() const;

  // Text of one row (80 characters, code page 437 bytes as they are).
  std::string row_text(int row) const;
  uint8_t attr_at(int row, int col) const;
  uint8_t char_at(int row, int col) const;
  // The whole screen as 25 lines of text, for test failure messages.
  std::string dump() const;
  // How often the bell sounded, and how many write_cells calls reached the
  // screen (a full-screen copy counts once).
  int bells() const { return bells_; }
  int writes() const { return writes_; }

  void begin() override;
  void end() override;
  bool active() const override { return active_; }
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
  std::vector<uint16_t> cells_;
  std::vector<int> keys_;  // raw keys still to deliver
  size_t next_ = 0;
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
void con_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int con_getch();                           // raw key as Console::read_key
bool con_kbhit();
// Reads a line of at most max_len characters with echo; Backspace or Left
// removes the last one, Enter ends it, other extended keys and characters
// beyond max_len are ignored.  Returns the text without the Enter.
std::string con_gets(size_t max_len);

// -------------------------------------------- decoding terminal keys

// Decodes one terminal input sequence (as ncurses delivers it, or as raw
// bytes: "\x1b[A", "\x1bOP", "\x1bx") into a PC key code (character 1..255
// or scan code * 256).  Returns -1 for an unknown sequence.  Exposed for
// table tests of the decoding.
int decode_key_sequence(const std::string& seq);

}  // namespace host
