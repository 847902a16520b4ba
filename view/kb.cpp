// The keyboard queue and key push-back.
#include "kb.h"

#include "console.h"
#include "datadef.h"

int char_hold = 0;
int overwrite = FALSE;

static int key_buf[20];
static int head_ptr = 0;
static int tail_ptr = 0;

// One key from the console: an extended key arrives as 0 and its scan code.
static int read_console_key() {
  int c = host::con_getch();
  if (c == 0) return host::con_getch() * 256;
  return c;
}

int get_char() {
  if (char_hold != 0) {
    int c = char_hold;
    char_hold = 0;
    return c;
  }
  if (tail_ptr == head_ptr) return read_console_key();
  int c = key_buf[tail_ptr];
  tail_ptr = (tail_ptr + 1) % 20;
  if (host::con_kbhit()) kb_queue_key(host::con_getch());
  if (c & 0xFF) return c & 0xFF;
  return c;
}

void unget_char(int c) { char_hold = c; }

void kb_queue_key(int c) {
  if (c == 0) c = host::con_getch() * 256;
  if ((head_ptr + 1) % 20 == tail_ptr) {
    host::con_puts("\a");
    return;
  }
  key_buf[head_ptr] = c;
  head_ptr = (head_ptr + 1) % 20;
}

void kb_buffer_flush() { tail_ptr = head_ptr; }
