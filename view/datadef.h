// Records and constants shared by every module of discview.
#pragma once

using BOOL = int;
constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Key codes: an ordinary key is its character code 1..255, an extended key
// its scan code times 256.
enum : int {
  KEY_ESC = 27,
  KEY_ENTER = 13,
  KEY_TAB = 9,
  KEY_BACKSPACE = 8,
  KEY_CTRL_C = 3,
  KEY_CTRL_R = 18,
  KEY_CTRL_S = 19,
  KEY_F1 = 0x3B00,
  KEY_F2 = 0x3C00,
  KEY_F3 = 0x3D00,
  KEY_F4 = 0x3E00,
  KEY_F5 = 0x3F00,
  KEY_F6 = 0x4000,
  KEY_F7 = 0x4100,
  KEY_F8 = 0x4200,
  KEY_F9 = 0x4300,
  KEY_F10 = 0x4400,
  KEY_HOME = 0x4700,
  KEY_UP = 0x4800,
  KEY_PGUP = 0x4900,
  KEY_LEFT = 0x4B00,
  KEY_RIGHT = 0x4D00,
  KEY_END = 0x4F00,
  KEY_DOWN = 0x5000,
  KEY_PGDN = 0x5100,
  KEY_INS = 0x5200,
  KEY_DEL = 0x5300,
  KEY_ALT_X = 0x2D00,
  KEY_ALT_G = 0x2200,
  KEY_ALT_R = 0x1300,
  KEY_ALT_J = 0x2400,
  KEY_ALT_P = 0x1900,
};
