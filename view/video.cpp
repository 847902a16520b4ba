// The screen buffer and formatted text output into it.
#include "video.h"

#include <cstdarg>
#include <cstdio>

#include "console.h"

static uint16_t video_buf[25 * 80];
static short num_rows = 25;
static short num_cols = 80;
static int video_changed = 0;
static unsigned short text_attrib = 0x0700;

void video_init() {
  host::Console& con = host::console();
  con.begin();
  num_rows = 25;
  num_cols = 80;
  con.set_cursor_shape(host::CursorShape::Hidden);
  cls();
  set_attrib(0x0700);
  video_update();
}

void video_done() {
  host::Console& con = host::console();
  cls();
  if (!con.active()) return;
  con.set_cursor(0, 0);
  con.set_cursor_shape(host::CursorShape::Underline);
  con.flush();
  con.end();
}

void cls() {
  for (int i = 0; i < num_rows * num_cols; ++i) video_buf[i] = 0x0720;
  video_changed = 1;
  video_update();
}

void set_attrib(unsigned short new_attrib) { text_attrib = new_attrib; }

int pstring(int row, int col, const char* fmt, ...) {
  video_changed = 1;
  char work[200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(work, sizeof work, fmt, ap);
  va_end(ap);
  if (row < 1 || row > num_rows || col < 0) return 0;
  uint16_t* line = video_buf + (row - 1) * num_cols;
  int c = col;
  for (const char* p = work; *p && c < num_cols; ++p) {
    unsigned char ch = static_cast<unsigned char>(*p);
    if (ch == '\t') {
      for (int n = 4 - c % 4; n > 0; --n) line[c++] = static_cast<uint16_t>(text_attrib | ' ');
    } else {
      line[c++] = static_cast<uint16_t>(text_attrib | ch);
    }
  }
  return c - col;
}

void video_update() {
  if (!video_changed) return;
  video_changed = 0;
  host::Console& con = host::console();
  con.write_cells(0, 0, num_cols, num_rows, video_buf);
  con.flush();
}

void screen_capture() { host::console().read_cells(0, 0, num_cols, num_rows, video_buf); }

void video_repaint() {
  video_changed = 1;
  video_update();
}

const uint16_t* video_buffer() { return video_buf; }
