// The text file viewer screen: one file in the scroll view with a one-line
// bar, 7/8-bit display, a position report, jumps by percent, word or line,
// and the language keys.

#include "stvwfile.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"
#include "datadef.h"
#include "display.h"
#include "file.h"
#include "kb.h"
#include "language.h"
#include "utils.h"
#include "video.h"
#include "view.h"

namespace {

constexpr unsigned short ATTR_TITLE = 0x1A00;
constexpr unsigned short ATTR_BLUE = 0x1F00;
constexpr unsigned short ATTR_ALERT = 0x9C00;

}  // namespace

// Kind of the start position of the next viewfile(): 0 none, 1 a byte
// offset, 2 a line number.
static int init_offset = 0;
static long pos_value = 0;
static const char cmmd_str[65] =
    " <7>/<8>-Bits Mask   <Alt-J>-Jump   <Alt-P>-Show Cursor Position";

// ------------------------------------------------------------- helpers

static void bell() { host::con_puts("\a"); }

static void save_rows(uint16_t* cells) {
  video_update();
  host::console().read_cells(23, 0, 80, 2, cells);
}

static void restore_rows(const uint16_t* cells) {
  host::console().write_cells(23, 0, 80, 2, cells);
  host::console().flush();
  screen_capture();
}

static int centred_col(const char* text) {
  int len = static_cast<int>(strlen(text));
  return len >= 80 ? 0 : (80 - len) / 2;
}

// Redraws the view with the bar in place (after a change of the mask).
static void redraw_view() {
  if (get_filesize() <= 0) return;
  algn_page(cursor_start_offset(), cursor_start_line());
  display();
}

// ------------------------------------------------------------ the screen

void vwfile_init_position(int type, long position) {
  if (type == 1 || type == 2) {
    init_offset = type;
    pos_value = position;
  } else {
    init_offset = 0;
    pos_value = 0;
  }
}

// The offset the viewer opens at.
static long find_cursor_position() {
  long size = get_filesize();
  long offset = 0;
  if (init_offset == 1) {
    offset = pos_value;
  } else if (init_offset == 2) {
    if (pos_value == 1) {
      offset = 0;
    } else {
      offset = size;
      set_current_offset(0);
      long count = 1;
      int c;
      while (pos_value > 1 && (c = get_next_char()) != -1) {
        if (c == '\n' && ++count == pos_value) {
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
  std::string name = filename;
  std::string title;
  if (name.size() + 10 > 80) {
    // The end of a long path says most about the file.
    title = "Viewfile: ..." + name.substr(name.size() - 67);
  } else {
    title = "Viewfile: " + name;
  }
  int col = 38 - static_cast<int>((name.size() + 10) / 2);
  if (col < 0 || col + static_cast<int>(title.size()) > 80) col = 0;
  std::string row(80, ' ');
  row.replace(col, title.size(), title);
  set_attrib(ATTR_TITLE);
  pstring(1, 0, "%-80.80s", row.c_str());

  draw_cmmnd_bar();

  char bar[67];
  snprintf(bar, sizeof bar, "%-66.66s", tr(cmmd_str));
  bool in_key = false;
  for (int i = 0; i < 66; ++i) {
    if (bar[i] == '<') in_key = true;
    set_attrib(in_key ? ATTR_TITLE : ATTR_BLUE);
    pstring(25, i, "%c", bar[i]);
    if (bar[i] == '>') in_key = false;
  }
  set_attrib(ATTR_BLUE);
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
  host::con_puts("\n");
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
  uint16_t saved[160];
  save_rows(saved);

  set_attrib(ATTR_BLUE);
  pstring(24, 0, "%-80.80s", tr("Checking cursor position..."));
  pstring(25, 0, "%80.80s", "");
  const char* wait = tr("********** Please Wait **********");
  set_attrib(ATTR_ALERT);
  pstring(25, centred_col(wait), "%.80s", wait);
  video_update();

  long offset = cursor_start_offset();
  long size = get_filesize();
  long percent = 0, word = 0, words = 0, lineno = 0, nlines = 0;
  if (size > 0 && offset >= 0) {
    percent = offset * 100 / size;
    get_word_count(offset, &word, &words, &lineno, &nlines);
  } else {
    offset = 0;
  }

  char report[200];
  snprintf(report, sizeof report,
           tr_fmt("Cursor at %d%%, %ld/%ld char, %ld/%ld word, %ld/%ld line"),
           static_cast<int>(percent), offset, size, word, words, lineno,
           nlines);
  // A report wider than the row (the numbers of a file of gigabytes, or a
  // longer translation) goes on in front of the prompt on row 25.
  std::string first = report, rest;
  if (first.size() > 80) {
    size_t cut = first.rfind(", ", 79);
    if (cut != std::string::npos && cut > 0) {
      rest = first.substr(cut + 2);
      first.erase(cut + 1);
    } else {
      cut = first.rfind(' ', 80);
      if (cut == std::string::npos || cut == 0) cut = 80;
      rest = first.substr(cut + (first[cut] == ' ' ? 1 : 0));
      first.erase(cut);
    }
    rest += "  ";
  }
  rest += tr("Press any key to continue...");
  set_attrib(ATTR_BLUE);
  pstring(24, 0, "%-80.80s", first.c_str());
  pstring(25, 0, "%-80.80s", rest.c_str());
  video_update();

  get_char();
  restore_rows(saved);
}

// Reads a number typed on row 24; false when none was typed.
static bool read_number(long* n) {
  std::string text = host::con_gets(15);
  return sscanf(text.c_str(), "%ld", n) == 1;
}

static void jump_cursor() {
  uint16_t saved[160];
  save_rows(saved);
  host::console().set_cursor_shape(host::CursorShape::Underline);
  set_attrib(ATTR_BLUE);
  pstring(24, 0, "%80s", "");
  pstring(25, 0, "%80s", "");
  video_update();

  host::con_text_attr(0x1F);
  host::con_goto(23, 0);
  host::con_puts(tr("Jump to [P]ercent, [W]ord, [L]ine? "));
  int key;
  for (;;) {
    key = get_char();
    if (key > 0 && key < 256) key = tolower(key);
    if (key == 'p' || key == 'w' || key == 'l' || key == 27) break;
    bell();
  }
  host::con_goto(23, 0);
  host::con_printf("%80s", "");
  host::con_goto(23, 0);

  long n = 0;
  long size = get_filesize();
  if (key == 'p') {
    host::con_puts(tr("Percent: "));
    if (read_number(&n) && n >= 0 && n < 100)
      algn_page(size * n / 100, 10);
    else
      bell();
  } else if (key == 'w' || key == 'l') {
    host::con_puts(tr(key == 'w' ? "Word #: " : "Line #: "));
    if (read_number(&n)) {
      host::con_text_attr(0x9C);
      host::con_goto(23, 0);
      host::con_printf("%80s", "");
      const char* busy = tr("***** Searching *****");
      host::con_goto(23, centred_col(busy));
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

  host::con_text_attr(0x0F);
  display();
  video_update();
  host::console().set_cursor_shape(host::CursorShape::Hidden);
  restore_rows(saved);
}

void viewfile(char* filename) {
  if (init_offset != 0) {
    bool opened = scrollview_init(filename, FALSE, 0);
    if (opened) {
      algn_page(find_cursor_position(), 12);
      display();
    }
    init_offset = 0;
    pos_value = 0;
    if (!opened) return;
  } else if (!scrollview_init(filename, FALSE, 1)) {
    return;
  }
  init_scrn(filename);

  for (bool leave = false; !leave;) {
    int c = scrollview();
    switch (c) {
      case KEY_ESC:
        leave = true;
        break;
      case KEY_ALT_X:
      case KEY_CTRL_C:
        unget_char(KEY_ALT_X);
        leave = true;
        break;
      case KEY_ENTER:
      case 10:
        unget_char(KEY_DOWN);
        break;
      case ' ':
        unget_char(KEY_PGDN);
        break;
      case '7':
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
  set_char_mask(0xFF);
  scrollview_done();
}
