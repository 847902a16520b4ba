// The keyboard: one integer key code per key (character 1..255, or scan
// code * 256 for an extended key), a small type-ahead queue filled while a
// long scan polls the keyboard, and one pushed-back key.
#pragma once

// One pushed-back key (0 when none); get_char returns it first.
extern int char_hold;
// Typing mode of the line editor: FALSE insert (initial), TRUE overwrite.
extern int overwrite;

// Waits for and returns the next key code.
int get_char();
// Pushes a key back: the next get_char() returns it.  Replaces an earlier
// pushed-back key.
void unget_char(int c);
// Appends a key just read from the console (c == 0: the scan code is read
// from the console next).  A full queue rings the bell and drops the key.
void kb_queue_key(int c);
// Drops every queued key (the held key and the console are not touched).
void kb_buffer_flush();
