// The text file viewer screen.
#pragma once

// Sets where the next viewfile() opens: `type` 1 a byte offset, 2 a line
// number (from 1); any other type the top of the file.
void vwfile_init_position(int type, long position);
// Shows one text file until Esc, Alt-X or Ctrl-C.  After Alt-X or Ctrl-C the
// key Alt-X is pushed back for the screen below.
void viewfile(char* filename);
// Forgets the start position set for the next viewfile(): as at start.
void stvwfile_reset();
