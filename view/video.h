// The screen buffer: an off-screen copy of the 80x25 text screen that every
// screen of the program draws into, copied to the real screen in one piece.
// Rows count from 1 to 25, columns from 0 to 79; a cell holds the character
// in its low byte and the colour attribute in its high byte.
#pragma once

#include <cstdint>

// Enters full-screen mode: blank screen, 80x25 colour text, hidden cursor.
void video_init();
// Leaves full-screen mode: blank screen, normal cursor, plain console again.
void video_done();
// Blanks the buffer (space, grey on black) and shows it at once.
void cls();
// Attribute for later pstring calls, in the high byte (0x1F00 and so on).
void set_attrib(unsigned short new_attrib);
// Formatted output into the buffer at (row 1..25, column 0..79); cut at
// column 79, tab stops every 4 columns.  Returns the number of columns
// written.
int pstring(int row, int col, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Copies the buffer to the real screen when it changed since the last copy.
void video_update();
// Copies the real screen into the buffer.
void screen_capture();

// Marks the whole buffer changed and copies it to the real screen: the
// repaint after a dialogue has written over the real screen.
void video_repaint();
// The buffer (25 rows of 80 cells), for reading.
const uint16_t* video_buffer();
