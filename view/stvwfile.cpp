// The text file viewer screen: one file in the scroll view with a one-line
// bar, 7/8-bit display, a position report, jumps by percent, word or line,
// and the language keys.

#include "stvwfile.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "colours.h"
#include "console.h"
#include "datadef.h"
#include "display.h"
#include "file.h"
#include "kb.h"
#include "language.h"
#include "utf8text.h"
#include "utils.h"
#include "video.h"
#include "view.h"

// Where the next viewfile() opens.
struct ViewerState {
  // Tells find_cursor_position how to read pos_value; viewfile sets it back to 0 after one
  // opening, so a position set by vwfile_init_position serves one viewer only.
  int init_offset = 0;  // 0 the top, 1 a byte offset, 2 a line number
  // A byte offset when init_offset is 1, a line number counted from 1 when it is 2; unused at 0.
  long pos_value = 0;
};
static ViewerState viewer;

void stvwfile_reset() { viewer = ViewerState{}; }
// The last row's legend, passed through tr() so a selected language can replace it; 64 characters
// and the terminator.
static const char cmmd_str[65] =
    " <7>/<8>-Bits Mask   <Alt-J>-Jump   <Alt-P>-Show Cursor Position";

// ------------------------------------------------------------- helpers

static void bell() { host::con_puts("\a"); }

// Redraws the view with the bar in place (after a change of the mask).
static void redraw_view() {
  // An empty file has no cursor line to align on, so there the 7 and 8 keys only change the mask.
  if (get_filesize() <= 0) return;
  // Aligning on the cursor's own offset and line keeps the bar on its row while every visible row
  // is drawn again through the new mask.
  algn_page(cursor_start_offset(), cursor_start_line());
  display();
}

// ------------------------------------------------------------ the screen

void vwfile_init_position(int type, long position) {
  // Any other type resets both fields, so the viewer opens at the top.
  if (type == 1 || type == 2) {
    viewer.init_offset = type;
    viewer.pos_value = position;
  } else {
    viewer.init_offset = 0;
    viewer.pos_value = 0;
  }
}

// The offset the viewer opens at.
static long find_cursor_position() {
  long size = get_filesize();
  long offset = 0;
  if (viewer.init_offset == 1) {
    offset = viewer.pos_value;
  } else if (viewer.init_offset == 2) {
    if (viewer.pos_value == 1) {
      offset = 0;
    } else {
      // Starting at the size makes a line past the end, or a number of 0 or less (which skips the
      // loop), fall to the range check below and open at the top.
      offset = size;
      set_current_offset(0);
      long count = 1;
      int c;
      // Counts line feeds from the start of the file; line n begins just after the (n-1)th line
      // feed, where the current offset then stands.
      while (viewer.pos_value > 1 && (c = get_next_char()) != -1) {
        if (c == '\n' && ++count == viewer.pos_value) {
          offset = get_current_offset();
          break;
        }
      }
    }
  }
  if (offset < 0 || offset >= size) offset = 0;
  return offset;
}

static void init_scrn(const char* filename) {
  const int width = video_cols();
  std::string name = utf8_to_cells(filename);  // a UTF-8 host name, readable
  std::string title;
  // 10 is the length of "Viewfile: "; a longer title keeps the last width - 13 characters behind
  // "Viewfile: ...", which makes it exactly as wide as the screen.
  if (static_cast<int>(name.size()) + 10 > width) {
    // The end of a long path says most about the file.
    title = "Viewfile: ..." + name.substr(name.size() - (width - 13));
  } else {
    title = "Viewfile: " + name;
  }
  // Centres on the untruncated length, two columns left of the middle: on 80 columns a
  // 30-character name gives 38 - 20 = column 18. A cut title would start left of 0, so it goes to
  // column 0.
  int col = width / 2 - 2 - static_cast<int>((name.size() + 10) / 2);
  if (col < 0 || col + static_cast<int>(title.size()) > width) col = 0;
  std::string row(width, ' ');
  row.replace(col, title.size(), title);
  set_attrib(colour::TITLE);
  pstring(1, 0, "%s", row.c_str());

  draw_cmmnd_bar();

  draw_screen_legend(tr(cmmd_str));
  video_update();
}

static void help_scrn() {
  help_head();
  host::con_puts(tr("View File:\n\n"));
  help_lines({
      "Up Arrow    - Prev line.\n",
      "Down Arrow  - Next line.\n",
      "PgUp        - Prev Page.\n",
      "PgDn        - Next Page.\n",
      "Home        - Jump to beginning of file.\n",
      "End         - Jump to end of file.\n",
  });
  // The keys of less take the place of the blank line, so the page fits
  // 24 rows.
  host::con_puts(tr("j k g G q   - Down, Up, Home, End and Esc, as in less.\n"));
  help_lines({
      "F5          - Select a new language.\n",
      "F6          - Toggle between English and the selected language.\n",
      "S, F10      - Search for a pattern.\n",
      "R, F9       - Reverse search for a pattern.\n",
      "Alt-J       - Jump to another place in file.\n",
      "Alt-P       - Show the cursorbar's position in file.\n",
      "ESC         - Abort back to previous menu.\n",
      "Alt-X       - Exit the view program.\n",
  });
  help_end();
}

static void show_cursor_pos() {
  // Holds the bottom rows as they were; restore() puts them back once the report has been
  // dismissed.
  BottomRows saved;

  set_attrib(colour::BAR);
  clear_row(bar_row());
  pstring(bar_row(), 0, "%s", tr("Checking cursor position..."));
  // Shown while word_position counts words and lines up to the offset, which takes a scan of the
  // file.
  draw_wait_message(colour::ALERT);
  video_update();

  long offset = cursor_start_offset();
  long size = get_filesize();
  long percent = 0, word = 0, words = 0, lineno = 0, nlines = 0;
  // An empty file reports all zeros, "0/0" throughout.
  if (size > 0 && offset >= 0) {
    // Integer division truncates: offset 8 of 28 bytes gives 800 / 28 = 28.
    percent = offset * 100 / size;
    WordPosition at = word_position(offset);
    word = at.word;
    words = at.words;
    lineno = at.line;
    nlines = at.lines;
  } else {
    offset = 0;
  }

  char report[200];
  snprintf(report, sizeof report,
           tr_fmt("Cursor at %d%%, %ld/%ld char, %ld/%ld word, %ld/%ld line"),
           static_cast<int>(percent), offset, size, word, words, lineno,
           nlines);
  // A report wider than the row (the numbers of a file of gigabytes, or a
  // longer translation) goes on in front of the prompt on the last row.
  const size_t width = static_cast<size_t>(video_cols());
  std::string first = report, rest;
  if (first.size() > width) {
    // Searching back from width - 1 keeps the first row within the width; the first row ends with
    // the comma and the rest starts after ", ".
    size_t cut = first.rfind(", ", width - 1);
    if (cut != std::string::npos && cut > 0) {
      rest = first.substr(cut + 2);
      first.erase(cut + 1);
    } else {
      // With no ", " to break at, the cut falls at the last blank within the width, or hard at the
      // width when there is none; a blank at the cut is dropped.
      cut = first.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
      rest = first.substr(cut + (first[cut] == ' ' ? 1 : 0));
      first.erase(cut);
    }
    // Two blanks part the rest of the report from the prompt.
    rest += "  ";
  }
  rest += tr("Press any key to continue...");
  auto draw_report = [&] {
    set_attrib(colour::BAR);
    clear_row(bar_row());
    clear_row(last_row());
    pstring(bar_row(), 0, "%s", first.c_str());
    pstring(last_row(), 0, "%s", rest.c_str());
  };
  draw_report();
  video_update();
  {
    // While the key is awaited the layer holds draw_report, so both rows can be drawn again, as
    // the question is in jump_cursor; it is dropped before the saved rows come back.
    ScreenLayer report_layer(Layer::Rows, draw_report);
    get_char();
  }
  saved.restore();
}

// Reads a number typed on row 24; false when none was typed.
static bool read_number(long* n) {
  std::string text = host::con_gets(15);
  // Empty or non-numeric input such as "abc" fails the conversion, and the callers then beep.
  return sscanf(text.c_str(), "%ld", n) == 1;
}

static void jump_cursor() {
  BottomRows saved;
  // Underline while a key or number is typed; set back to hidden before leaving.
  host::console().set_cursor_shape(host::CursorShape::Underline);
  // The question on the bars; after a size change it is asked there again
  // (a number being typed goes on where the cursor is).
  std::string question = tr("Jump to [P]ercent, [W]ord, [L]ine? ");
  auto draw_question = [&] {
    set_attrib(colour::BAR);
    clear_row(bar_row());
    clear_row(last_row());
    pstring(bar_row(), 0, "%s", question.c_str());
    // The console cursor goes to bar_row() - 1, the same row pstring writes as bar_row(), as in
    // every con_goto below.
    host::console().set_cursor(bar_row() - 1, static_cast<int>(question.size()));
  };
  set_attrib(colour::BAR);
  clear_row(bar_row());
  clear_row(last_row());
  video_update();
  std::optional<ScreenLayer> question_layer;
  question_layer.emplace(Layer::Rows, draw_question);

  host::con_text_attr(colour::attr_byte(colour::BAR));
  host::con_goto(bar_row() - 1, 0);
  host::con_puts(question);
  int key;
  for (;;) {
    key = get_char();
    // Only keys below 256 are folded, so 'P', 'W' and 'L' choose like their lower case; function
    // keys stay as they are and beep.
    if (key > 0 && key < 256) key = tolower(key);
    // 27 is Esc: the loop ends with no move and no bell.
    if (key == 'p' || key == 'w' || key == 'l' || key == 27) break;
    bell();
  }
  // Blanks the question's row and returns to its start for the next prompt.
  host::con_goto(bar_row() - 1, 0);
  host::con_printf("%*s", video_cols(), "");
  host::con_goto(bar_row() - 1, 0);

  long n = 0;
  long size = get_filesize();
  if (key == 'p') {
    question = tr("Percent: ");
    host::con_puts(question);
    if (read_number(&n) && n >= 0 && n < 100)
      algn_page(size * n / 100, 10);
    else
      bell();
  } else if (key == 'w' || key == 'l') {
    question = tr(key == 'w' ? "Word #: " : "Line #: ");
    host::con_puts(question);
    if (read_number(&n)) {
      // Dropping the question layer first keeps a redraw from writing the question over the search
      // message.
      question_layer.reset();
      host::con_text_attr(colour::attr_byte(colour::ALERT));
      host::con_goto(bar_row() - 1, 0);
      host::con_printf("%*s", video_cols(), "");
      const char* busy = tr("***** Searching *****");
      host::con_goto(bar_row() - 1, centred_col(busy));
      host::con_puts(busy);
      host::console().flush();
      long result = key == 'w' ? get_word_offset(n) : get_line_offset(n);
      if (result >= 0)
        algn_page(result, 10);
      else
        bell();
    } else {
      bell();
    }
  }

  // Whatever was chosen, the view is drawn again, the cursor hidden and the saved bars put back.
  question_layer.reset();
  host::con_text_attr(colour::attr_byte(colour::TEXT));
  display();
  video_update();
  host::console().set_cursor_shape(host::CursorShape::Hidden);
  saved.restore();
}

void viewfile(char* filename) {
  // A start position opens the page aligned on it, the bar on row 12 where the file allows.
  if (viewer.init_offset != 0) {
    bool opened = scrollview_init(filename, FALSE, 0);
    if (opened) {
      algn_page(find_cursor_position(), 12);
      display();
    }
    // Cleared even when the open failed, so the position holds for this call only.
    viewer.init_offset = 0;
    viewer.pos_value = 0;
    if (!opened) return;
  } else if (!scrollview_init(filename, FALSE, 1)) {
    return;
  }
  init_scrn(filename);
  ScrollScreen layout([filename] { init_scrn(filename); });

  for (bool leave = false; !leave;) {
    int c = scrollview();
    switch (c) {
      case KEY_ESC:
        leave = true;
        break;
      case KEY_ALT_X:
      case KEY_CTRL_C:
        // Pushing Alt-X back makes each screen below read it and leave in turn; Ctrl-C becomes the
        // same key.
        unget_char(KEY_ALT_X);
        leave = true;
        break;
      case KEY_ENTER:
      case 10:
        // Enter and line feed move like Down, and space like PgDn, by handing scrollview the key
        // it already handles.
        unget_char(KEY_DOWN);
        break;
      case ' ':
        unget_char(KEY_PGDN);
        break;
      case '7':
        // 0x7F drops the high bit of each shown byte (0xE9 shows as 0x69); 0xFF shows all eight.
        set_char_mask(0x7F);
        redraw_view();
        break;
      case '8':
        set_char_mask(0xFF);
        redraw_view();
        break;
      case '?':
      case 'h':
      case 'H':
        help_scrn();
        break;
      case KEY_ALT_P:
        show_cursor_pos();
        break;
      case KEY_ALT_J:
        jump_cursor();
        break;
      case KEY_F5:
        select_language(nullptr);
        // The title and both bars are drawn again in the language now in force.
        init_scrn(filename);
        break;
      case KEY_F6:
        toggle_language();
        init_scrn(filename);
        break;
      default:
        break;
    }
  }
  // The eight-bit mask comes back on leaving, so the next viewer starts with it whatever was
  // chosen here.
  set_char_mask(0xFF);
  scrollview_done();
}
