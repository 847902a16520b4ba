// The scroll view engine: the open text file on the rows between the title
// row and the two bar rows, under a cursor bar; paging, the stack of nested
// screens, the wait message and the standard command bar; the pattern
// search dialogue and the one-line text editor.
//
// The layout follows the screen's size: on 80x25 the view is rows 2 to 23
// and the bars rows 24 and 25; on any size the title is row 1, the bars the
// last two rows and the view every row between.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datadef.h"
#include "video.h"

// Number of view rows (22 on 80x25), the last view row (23), the first bar
// row (24) and the screen's last row (25).
int view_lines();
int last_view_row();
int bar_row();
int last_row();
// Column of the cursor-key legend on the bars: at the right edge.
int legend_col();
// Blanks a whole row in the current colour.
void clear_row(int row);
// Column where `text` starts centred on a row; 0 when it is as wide as the
// screen or wider.
int centred_col(const char* text);

// One row of the view.
struct line {
  long start_offset;  // offset of the line's first character; -1: empty row
  long end_offset;    // offset of its line feed (or of the file's last byte)
  std::string data;   // its first characters, as many as the screen is wide
};

// Length of the path buffer of a saved screen.
constexpr int SCRN_FNAME_LEN = 260;

// The saved state of an outer screen.
struct SCRN_INFO {
  char fname[SCRN_FNAME_LEN];  // path of the file that was open
  int multiline;               // its multi-line cursor mode
  int cursor_line;             // first screen row of its bar (0: no bar)
  long offset_cursor;          // start offset of the line on that row
  int rows, cols;               // the screen's size then
  std::vector<uint16_t> top_buf;  // screen row 1
  std::vector<uint16_t> btm_buf;  // the two bar rows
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
// Shows the line holding `offset` on screen row `hl_line` (2 to the last
// view row) with the bar on it; the caller then calls display().
void algn_page(long offset, int hl_line);
// Draws the view rows and flushes the screen.
void display();
// Lays the view out again for the screen's size, with the bar on the same
// entry and screen row (or the last view row when the screen has fewer).
void scrollview_relayout();
// Forgets the module state: no view, no saved screens, no last pattern.
void display_reset();

// The layer of a scrolling screen for as long as it lives: after a size
// change the view is laid out again, then `bars` draws the title row and
// the command bar.
class ScrollScreen {
 public:
  explicit ScrollScreen(std::function<void()> bars);

 private:
  ScreenLayer layer_;
};

// The two bar rows, saved and put back by a dialogue that writes over them.
// Put back at another size, the layers under them are drawn anew instead.
class BottomRows {
 public:
  BottomRows();
  void restore();

 private:
  int rows_, cols_;
  std::vector<uint16_t> cells_;
};

// The stack of nested screens.
void scrollview_savescrn();
void scrollview_loadscrn();
// Forgets every saved screen (a test starts from the first screen).
void scrollview_reset_stack();
// Pointers into the newest saved state, which the caller may change.
void scrollview_hackscrn(char** fname, long** offset, std::vector<uint16_t>** buf2);

// The wait message, "********** Please Wait **********" translated, centred
// on the last row in `text_colour`; the rest of the row blank in the bar
// colour.
void draw_wait_message(unsigned short text_colour);
// What lies around the wait message of prnt_wait.
enum class WaitBackdrop {
  Bars,   // blank title and bar rows over the screen as it was
  Screen  // a blank screen (flushed at once) with blank title and bar rows
};
// The wait message in the bar colour on its backdrop, flushed at once.
void prnt_wait(WaitBackdrop backdrop = WaitBackdrop::Bars);

// Writes a key legend on `row` from column 0 in the bar colour, at most
// `width` columns: each "<", the characters after it and the next ">" in
// `key_colour`; a tab reaches the next multiple of four.  Returns the
// column after the text.
int draw_key_legend(int row, const char* text, int width, unsigned short key_colour);
// A screen's own legend on the last row: `text` (translated by the caller)
// from column 0, its keys in the title colour, and blanks up to the
// cursor-key legend.
void draw_screen_legend(const char* text);
// The standard command bar (the first bar row and the cursor-key legend of
// the last row).
void draw_cmmnd_bar();

// Progress and abort callback of the long file scans: 1 aborts, 0 goes on.
int search_poll_func(int percent);
// Handles one key for a text field of at most `max_len` characters; returns
// 0 for an editing key, else the key code.
int edit_string(char* string, int* pos, int max_len);
