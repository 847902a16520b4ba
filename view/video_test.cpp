/*
 * Tests the screen buffer through the fixture's view of the real console. They cover how pstring
 * cuts text, tabs and colours it, and that nothing reaches the real screen before video_update.
 * They also check that an unchanged buffer is not copied again, cls, capture and repaint around a
 * dialogue that writes the real screen, and the switch in and out of full-screen mode. Each test
 * draws with pstring or host calls, then reads back characters, attributes or the console's write
 * count.
 */
#include "video.h"

#include <gtest/gtest.h>

#include "screen_test_util.h"

namespace {

class Video : public ScreenTest {};

TEST_F(Video, PstringWritesFormattedTextCutAtTheRightEdge) {
  // Traced by hand: "\tX" at column 1 jumps to the stop at 4, so 3 spaces and X make 4 columns.
  // "\t\tZ" at 6 goes 6→8→12, so 7 columns. "\tQ" at 78 reaches only 79, so the Q is cut.
  struct Case {
    int row, col;
    const char* text;
    int returned;
    const char* cells;  // what columns col.. of the row hold afterwards
  } cases[] = {
      {1, 76, "abcdef", 4, "abcd"},
      {2, 1, "\tX", 4, "   X"},
      {3, 0, "a\tb", 5, "a   b"},  // tab stops count from column 0
      {4, 6, "\t\tZ", 7, "      Z"},
      {5, 79, "xy", 1, "x"},
      {6, 0, "", 0, ""},
      {7, 78, "\tQ", 2, "  "},  // a tab never runs past column 79
  };
  set_attrib(0x1F00);
  for (const Case& k : cases) {
    EXPECT_EQ(pstring(k.row, k.col, "%s", k.text), k.returned) << k.text;
    video_update();
    // Only as many cells as the expected text holds are compared; the rest of the row up to column
    // 79 is not checked.
    EXPECT_EQ(text_at(k.row, k.col, 80 - k.col).substr(0, std::string(k.cells).size()), k.cells)
        << k.text;
    EXPECT_TRUE(attr_run(k.row, k.col, k.returned, 0x1F)) << screen();
    // Row 25 is the last row, so there is nothing below it to check.
    if (k.row < 25) {
      EXPECT_EQ(row_trim(k.row + 1), "") << "nothing wraps to the next row";
    }
  }
}

TEST_F(Video, FormattedBlankFillsTheWholeBottomRowInTheCurrentColour) {
  set_attrib(0x1F00);
  // "%80s" pads the empty string to 80 spaces, exactly columns 0..79 of the bottom row.
  EXPECT_EQ(pstring(25, 0, "%80s", ""), 80);
  video_update();
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_TRUE(attr_run(25, 0, 80, 0x1F)) << screen();
  // Row 24 was never drawn, so it keeps the starting grey on black.
  EXPECT_EQ(attr(24, 0), 0x07);
}

TEST_F(Video, ControlAndHighCharactersAreStoredAsBytes) {
  set_attrib(0x7400);
  // Bytes below 0x20 and above 0x7F go through %c into the low byte unchanged.
  pstring(10, 0, "%c%c%c%c", 0x10, 0xC4, 0x01, 0xFF);
  video_update();
  EXPECT_EQ(ch(10, 0), 0x10);
  EXPECT_EQ(ch(10, 1), 0xC4);
  EXPECT_EQ(ch(10, 2), 0x01);
  EXPECT_EQ(ch(10, 3), 0xFF);
  EXPECT_EQ(attr(10, 3), 0x74);
}

TEST_F(Video, NothingReachesTheScreenUntilUpdateAndOnlyOncePerChange) {
  int before = con().writes();
  pstring(12, 5, "hidden");
  EXPECT_EQ(row_trim(12), "") << "drawing never touches the real screen";
  video_update();
  video_update();
  // Two updates with no drawing between them make only one copy.
  EXPECT_EQ(con().writes(), before + 1);
  EXPECT_EQ(text_at(12, 5, 6), "hidden");
  set_attrib(0x0F00);
  pstring(12, 5, "again");
  video_update();
  EXPECT_EQ(con().writes(), before + 2);
}

TEST_F(Video, ClsBlanksTheRealScreenAtOnce) {
  set_attrib(0x1F00);
  // "%80s" puts the x at column 79, so every row holds a non-blank cell before cls.
  for (int r = 1; r <= 25; ++r) pstring(r, 0, "%80s", "x");
  video_update();
  cls();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(row(r), std::string(80, ' ')) << r;
    EXPECT_TRUE(attr_run(r, 0, 80, 0x07)) << r;
  }
  // Index 1999 is the last cell of 80x25 (25 * 80 - 1), and 0x0720 is a space in grey on black.
  EXPECT_EQ(video_buffer()[0], 0x0720);
  EXPECT_EQ(video_buffer()[1999], 0x0720);
}

TEST_F(Video, CaptureTakesTheRealScreenIntoTheBuffer) {
  set_attrib(0x1F00);
  pstring(2, 0, "buffer");
  video_update();
  // a dialogue writes the real screen directly
  host::con_goto(1, 0);
  host::con_text_attr(0x4E);
  host::con_puts("dialog");
  screen_capture();
  // Index 80 is row 2, column 0 of the buffer, since rows count from 1 and a row has 80 cells.
  EXPECT_EQ(video_buffer()[80], 0x4E00 | 'd');
  int before = con().writes();
  video_update();
  EXPECT_EQ(con().writes(), before) << "capturing does not mark the buffer changed";
  // Only the forced repaint copies the captured cells out again.
  video_repaint();
  EXPECT_EQ(con().writes(), before + 1);
  EXPECT_EQ(text_at(2, 0, 6), "dialog");
}

TEST_F(Video, RepaintBringsBackTheBufferAfterADialogue) {
  set_attrib(0x1F00);
  pstring(1, 0, "title");
  video_update();
  host::con_clear();
  host::con_puts("help text");
  EXPECT_EQ(row_trim(1), "help text");
  video_repaint();
  EXPECT_EQ(row_trim(1), "title");
  EXPECT_EQ(attr(1, 0), 0x1F);
}

TEST_F(Video, InitAndDoneSwitchFullScreenModeAndTheCursor) {
  EXPECT_TRUE(con().active());
  EXPECT_EQ(con().cursor_shape(), host::CursorShape::Hidden);
  set_attrib(0x1F00);
  pstring(3, 3, "x");
  video_update();
  video_done();
  EXPECT_FALSE(con().active());
  EXPECT_EQ(con().cursor_shape(), host::CursorShape::Underline);
  EXPECT_EQ(row_trim(3), "") << "the screen is left blank";
  // After done, init starts from a blank buffer, and the colour set before is forgotten.
  video_init();  // again, as after an outside program: a blank start
  EXPECT_TRUE(con().active());
  EXPECT_EQ(row_trim(3), "");
  EXPECT_EQ(video_buffer()[2 * 80 + 3], 0x0720);
  pstring(1, 0, "y");
  video_update();
  EXPECT_EQ(attr(1, 0), 0x07) << "the colour is grey on black after start";
}

}  // namespace
