// The scroll view engine: 22 rows of the open text file on screen rows 2 to
// 23 under a cursor bar, paging, the stack of nested screens, the wait
// message and the standard command bar; the pattern search dialogue and the
// one-line text editor.
#pragma once

#include "datadef.h"

// Number of text rows of a scrolling screen (screen rows 2 to 23).
constexpr int MAX_LINES = 22;

// One row of the view.
struct line {
  long start_offset;  // offset of the line's first character; -1: empty row
  long end_offset;    // offset of its line feed (or of the file's last byte)
  char data[81];      // its first 80 characters, zero-terminated
};

// Length of the path buffer of a saved screen.
constexpr int SCRN_FNAME_LEN = 260;

// The saved state of an outer screen.
struct SCRN_INFO {
  char fname[SCRN_FNAME_LEN];  // path of the file that was open
  int multiline;               // its multi-line cursor mode
  int cursor_line;             // first screen row of its bar (0: no bar)
  long offset_cursor;          // start offset of the line on that row
  short top_buf[80];           // screen row 1
  short btm_buf[160];          // screen rows 24 and 25
};

// Opens `filename`, sets the cursor mode and empties the view.  With
// `homeseek` not 0 the start of the file is shown with the bar on row 2;
// with 0 the caller places the view with algn_page() and display().
// A file that cannot be opened (or is no regular file) ends the program
// on the first screen; on a nested one its message shows until a key is
// pressed and FALSE comes back: the caller returns to the screen below.
BOOL scrollview_init(char* filename, BOOL m_cursor, int homeseek);
// Closes the file.
void scrollview_done();
// The key loop: returns the first key it does not handle itself.
int scrollview();
// First screen row of the cursor bar, 0 when there is none.
int cursor_start_line();
// Start offset of the line under the bar's first row, -1 when there is none.
long cursor_start_offset();
// Shows the line holding `offset` on screen row `hl_line` (2..23) with the
// bar on it; the caller then calls display().
void algn_page(long offset, int hl_line);
// Draws rows 2 to 23 and flushes the screen.
void display();

// The stack of nested screens.
void scrollview_savescrn();
void scrollview_loadscrn();
// Pointers into the newest saved state, which the caller may change.
void scrollview_hackscrn(char** fname, long** offset, short** buf2);

// The "Please Wait" message on the bars.
void prnt_wait();
// The standard command bar (row 24 and the cursor-key legend of row 25).
void draw_cmmnd_bar();

// Progress and abort callback of the long file scans: 1 aborts, 0 goes on.
int search_poll_func(int percent);
// Handles one key for a text field of at most `max_len` characters; returns
// 0 for an editing key, else the key code.
int edit_string(char* string, int* pos, int max_len);
