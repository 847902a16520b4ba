// The keyboard queue and key push-back.
#include "kb.h"

#include "console.h"
#include "datadef.h"
#include "video.h"

KbState kb_state;


void kb_reset() { kb_state = KbState{}; }

// One key from the console: an extended key arrives as 0 and its scan code.
static int read_console_key() {
  int c = host::con_getch();
  if (c == 0) return host::con_getch() * 256;
  return c;
}

static int next_key() {
  if (kb_state.char_hold != 0) {
    int c = kb_state.char_hold;
    kb_state.char_hold = 0;
    return c;
  }
  // With the queue empty, the console is read directly.
  if (kb_state.tail_ptr == kb_state.head_ptr) return read_console_key();
  int c = kb_state.key_buf[kb_state.tail_ptr];
  kb_state.tail_ptr = (kb_state.tail_ptr + 1) % 20;
  // One waiting console key joins the queue here, so keys typed during a scan stay behind the keys
  // already queued.
  if (host::con_kbhit()) kb_queue_key(host::con_getch());
  // A character comes back as its low byte; an extended key has a zero low byte and comes back
  // whole, e.g. 0x4800.
  if (c & 0xFF) return c & 0xFF;
  return c;
}

int get_char() {
  for (;;) {
    int c = next_key();
    if (c != host::KEY_RESIZED) return c;
    video_relayout();
  }
}

void unget_char(int c) { kb_state.char_hold = c; }

void kb_queue_key(int c) {
  if (c == 0) c = host::con_getch() * 256;
  // One slot always stays empty so that full differs from empty: 19 keys fit, and the twentieth
  // rings the bell and is dropped.
  if ((kb_state.head_ptr + 1) % 20 == kb_state.tail_ptr) {
    host::con_puts("\a");
    return;
  }
  kb_state.key_buf[kb_state.head_ptr] = c;
  kb_state.head_ptr = (kb_state.head_ptr + 1) % 20;
}

void kb_buffer_flush() { kb_state.tail_ptr = kb_state.head_ptr; }
