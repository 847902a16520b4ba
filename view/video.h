// The screen buffer: an off-screen copy of the text screen that every screen
// of the program draws into, copied to the real screen in one piece.  The
// screen is as large as the console (at least 80x24; 80x25 on a PC).  Rows
// count from 1, columns from 0; a cell holds the character in its low byte
// and the colour attribute in its high byte.
//
// When the console changes size, video_relayout() sizes the buffer anew and
// has every layer drawn again, oldest first: the newest scrolling screen
// (its rows and bars), then the rows and dialogues drawn over it.
#pragma once

#include <cstdint>
#include <functional>

// Enters full-screen mode: blank screen of the console's size, hidden
// cursor.  A terminal that cannot show the screen ends the program with a
// message.
void video_init();
// Leaves full-screen mode: blank screen, normal cursor, plain console again.
void video_done();
// Blanks the buffer (space, grey on black) and shows it at once.
void cls();
// Attribute for later pstring calls, in the high byte (0x1F00 and so on).
void set_attrib(unsigned short new_attrib);
// Formatted output into the buffer at (row 1..video_rows(), column
// 0..video_cols()-1); cut at the right edge, tab stops every 4 columns.
// Returns the number of columns written.
int pstring(int row, int col, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Copies the buffer to the real screen when it changed since the last copy.
void video_update();
// Copies the real screen into the buffer.
void screen_capture();

// Marks the whole buffer changed and copies it to the real screen: the
// repaint after a dialogue has written over the real screen.
void video_repaint();
// The buffer (video_rows() rows of video_cols() cells), for reading.
const uint16_t* video_buffer();

// Size of the screen.
int video_rows();
int video_cols();

// Forgets the module state (buffer, size, colour, layers): as at start.
void video_reset();

// ------------------------------------------------------------ layers

// What a layer draws again after a size change.
enum class Layer {
  Screen,  // a scrolling screen: only the newest one is drawn, first
  Rows,    // rows of the buffer drawn over the screen (a prompt on the bars)
  Plain,   // a dialogue written on the real screen from the top-left corner:
           // its cells are kept as they were
};

// A layer for as long as the object lives.  `redraw` draws into the buffer
// (Screen and Rows); a Screen layer without one keeps its cells at the
// top-left corner (a dialogue drawn into the buffer).  A Plain layer needs
// none: the dialogue's part of the
// real screen (rows x cols from the top-left corner) is put back over the
// new layout, and with `blank_rest` everything else is blank.
class ScreenLayer {
 public:
  ScreenLayer(Layer kind, std::function<void()> redraw);
  ScreenLayer(int rows, int cols, bool blank_rest);
  ~ScreenLayer();
  ScreenLayer(const ScreenLayer&) = delete;
  ScreenLayer& operator=(const ScreenLayer&) = delete;

 private:
  int id_;
};

// Takes the console's new size and draws every layer again.
void video_relayout();
// Draws the newest screen and the layers over it again (after restoring
// cells that were saved at another size).
void video_redraw_layers();
