// The keyboard: one integer key code per key (character 1..255, or scan
// code * 256 for an extended key), a small type-ahead queue filled while a
// long scan polls the keyboard, and one pushed-back key.
#pragma once

// The keyboard's state.
struct KbState {
  int key_buf[20] = {};  // ring of queued keys
  int head_ptr = 0;      // slot for the next queued key
  int tail_ptr = 0;      // oldest queued key; empty when equal to head_ptr
  int char_hold = 0;     // one pushed-back key, 0 when none
  int overwrite = 0;     // typing mode of the line editor: FALSE insert
};
extern KbState kb_state;
// Forgets queued and held keys and the typing mode: as at start.
void kb_reset();

// Waits for and returns the next key code.  A size change of the console
// is not a key: the screen is laid out again (video_relayout) and the wait
// goes on.
int get_char();
// Pushes a key back: the next get_char() returns it.  Replaces an earlier
// pushed-back key.
void unget_char(int c);
// Appends a key just read from the console (c == 0: the scan code is read
// from the console next).  A full queue rings the bell and drops the key.
void kb_queue_key(int c);
// Drops every queued key (the held key and the console are not touched).
void kb_buffer_flush();
