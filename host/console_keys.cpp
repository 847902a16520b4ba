// Terminal key sequences -> PC key codes (character 1..255, or scan code
// times 256 for an extended key).
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

#include "console.h"

namespace host {

namespace {

// Scan codes of the PC keyboard.
enum : int {
  SC_F1 = 0x3B, SC_F11 = 0x85, SC_F12 = 0x86,
  SC_HOME = 0x47, SC_UP = 0x48, SC_PGUP = 0x49, SC_LEFT = 0x4B, SC_RIGHT = 0x4D,
  SC_END = 0x4F, SC_DOWN = 0x50, SC_PGDN = 0x51, SC_INS = 0x52, SC_DEL = 0x53,
};

// The cursor block and function keys with their codes under Ctrl and Alt.
struct ExtKey {
  int plain, ctrl, alt;
};

ExtKey ext_key(int scan) {
  switch (scan) {
    case SC_HOME: return {0x4700, 0x7700, 0x9700};
    case SC_UP: return {0x4800, 0x8D00, 0x9800};
    case SC_PGUP: return {0x4900, 0x8400, 0x9900};
    case SC_LEFT: return {0x4B00, 0x7300, 0x9B00};
    case SC_RIGHT: return {0x4D00, 0x7400, 0x9D00};
    case SC_END: return {0x4F00, 0x7500, 0x9F00};
    case SC_DOWN: return {0x5000, 0x9100, 0xA000};
    case SC_PGDN: return {0x5100, 0x7600, 0xA100};
    case SC_INS: return {0x5200, 0x9200, 0xA200};
    case SC_DEL: return {0x5300, 0x9300, 0xA300};
    case SC_F11: return {0x8500, 0x8900, 0x8B00};
    case SC_F12: return {0x8600, 0x8A00, 0x8C00};
    default: break;
  }
  if (scan >= SC_F1 && scan < SC_F1 + 10) {
    int n = scan - SC_F1;  // F1..F10
    return {(SC_F1 + n) << 8, (0x5E + n) << 8, (0x68 + n) << 8};
  }
  return {-1, -1, -1};
}

// Applies an xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...).
int with_modifier(int scan, int modifier) {
  ExtKey k = ext_key(scan);
  if (k.plain < 0) return -1;
  int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & 4) return k.ctrl;
  if (bits & 2) return k.alt;
  if ((bits & 1) && scan >= SC_F1 && scan < SC_F1 + 10) return (0x54 + scan - SC_F1) << 8;
  return k.plain;
}

// Alt + a character key: its scan code times 256.
int alt_key(unsigned char c) {
  static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int first[] = {0x10, 0x1E, 0x2C};
  int lc = std::tolower(c);
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i]; ++i)
      if (rows[r][i] == lc) return (first[r] + i) << 8;
  if (c >= '1' && c <= '9') return (0x78 + c - '1') << 8;
  switch (c) {
    case '0': return 0x8100;
    case '-': return 0x8200;
    case '=': return 0x8300;
    case '[': return 0x1A00;
    case ']': return 0x1B00;
    case ';': return 0x2700;
    case '\'': return 0x2800;
    case '`': return 0x2900;
    case '\\': return 0x2B00;
    case ',': return 0x3300;
    case '.': return 0x3400;
    case '/': return 0x3500;
    case '\r': return 0x1C00;
    case '\t': return 0xA500;
    case 8:
    case 127: return 0x0E00;
    default: return -1;
  }
}

// "ESC [ n ~" key numbers.
int tilde_scan(int n) {
  switch (n) {
    case 1: case 7: return SC_HOME;
    case 2: return SC_INS;
    case 3: return SC_DEL;
    case 4: case 8: return SC_END;
    case 5: return SC_PGUP;
    case 6: return SC_PGDN;
    case 11: case 12: case 13: case 14: case 15: return SC_F1 + n - 11;
    case 17: case 18: case 19: case 20: case 21: return SC_F1 + 5 + n - 17;
    case 23: return SC_F11;
    case 24: return SC_F12;
    default: return -1;
  }
}

// Final letters of "ESC [ x", "ESC O x" and "ESC [ 1 ; m x".
int letter_scan(char c) {
  switch (c) {
    case 'A': return SC_UP;
    case 'B': return SC_DOWN;
    case 'C': return SC_RIGHT;
    case 'D': return SC_LEFT;
    case 'H': return SC_HOME;
    case 'F': return SC_END;
    case 'P': return SC_F1;
    case 'Q': return SC_F1 + 1;
    case 'R': return SC_F1 + 2;
    case 'S': return SC_F1 + 3;
    default: return -1;
  }
}

// Keypad keys in application mode ("ESC O x") without NumLock meaning.
int keypad_scan(char c) {
  switch (c) {
    case 'w': return SC_HOME;
    case 'x': return SC_UP;
    case 'y': return SC_PGUP;
    case 't': return SC_LEFT;
    case 'v': return SC_RIGHT;
    case 'q': return SC_END;
    case 'r': return SC_DOWN;
    case 's': return SC_PGDN;
    case 'p': return SC_INS;
    case 'n': return SC_DEL;
    default: return -1;
  }
}

}  // namespace

int decode_key_sequence(const std::string& seq) {
  if (seq.empty()) return -1;
  unsigned char first = static_cast<unsigned char>(seq[0]);
  if (seq.size() == 1) {
    if (first == 127) return 8;  // the Backspace key of most terminals
    return first == 0 ? -1 : first;
  }
  if (first != 27) return -1;
  if (seq.size() == 2) {
    unsigned char c = static_cast<unsigned char>(seq[1]);
    if (c == 27) return 0x0100;  // Alt-Esc
    return alt_key(c);
  }
  char intro = seq[1];
  std::string rest = seq.substr(2);
  if (intro == 'O') {
    if (rest.size() != 1) {
      // "ESC O 5 P" style modifiers of some terminals
      if (rest.size() == 2 && std::isdigit(static_cast<unsigned char>(rest[0])))
        return with_modifier(letter_scan(rest[1]), rest[0] - '0');
      return -1;
    }
    int scan = letter_scan(rest[0]);
    if (scan < 0) scan = keypad_scan(rest[0]);
    if (scan < 0 && rest[0] == 'M') return 13;  // keypad Enter
    return scan < 0 ? -1 : with_modifier(scan, 1);
  }
  if (intro != '[') return -1;
  // Linux console: "ESC [ [ A" .. "ESC [ [ E" are F1..F5.
  if (rest.size() == 2 && rest[0] == '[') {
    if (rest[1] >= 'A' && rest[1] <= 'E') return (SC_F1 + rest[1] - 'A') << 8;
    return -1;
  }
  if (rest.empty()) return -1;
  char final = rest.back();
  std::string params = rest.substr(0, rest.size() - 1);
  // Parameters: digits separated by ';'.
  int p[2] = {0, 0};
  int np = 0;
  if (!params.empty()) {
    size_t i = 0;
    np = 1;
    while (i < params.size()) {
      char ch = params[i++];
      if (std::isdigit(static_cast<unsigned char>(ch))) {
        if (p[np - 1] > 1000) return -1;
        p[np - 1] = p[np - 1] * 10 + (ch - '0');
      } else if (ch == ';' && np < 2) {
        ++np;
      } else {
        return -1;
      }
    }
  }
  if (final == '~') {
    if (np == 0) return -1;
    int scan = tilde_scan(p[0]);
    if (scan < 0) return -1;
    return with_modifier(scan, np == 2 ? p[1] : 1);
  }
  if (final == 'Z' && np == 0) return 0x0F00;  // Shift-Tab
  // rxvt: "ESC [ a".."ESC [ d" are Shift-cursor keys (plain codes here).
  if (np == 0 && final >= 'a' && final <= 'd') return with_modifier(letter_scan(final - 'a' + 'A'), 1);
  int scan = letter_scan(final);
  if (scan < 0) return -1;
  if (np == 0) return with_modifier(scan, 1);
  if (np == 2 && p[0] == 1) return with_modifier(scan, p[1]);
  if (np == 1 && scan >= SC_F1 && p[0] >= 2) return with_modifier(scan, p[0]);  // "ESC [ 2 P"
  return -1;
}

}  // namespace host
