// The scroll view engine and its pattern search dialogue.
//
// The view holds 22 rows of the one open text file (screen rows 2 to 23).
// A cursor bar covers one line, or in multi-line mode one entry: a head line
// and the continuation lines (beginning with a blank, "|" or "=") after it.
// Screens loop on scrollview(), which handles moves, paging and searches
// and returns every other key.

#include "display.h"

#include <cctype>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "console.h"
#include "file.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "utils.h"
#include "video.h"
#include "view.h"

namespace {

constexpr unsigned short ATTR_TEXT = 0x0F00;
constexpr unsigned short ATTR_BAR = 0x7400;
constexpr unsigned short ATTR_BLUE = 0x1F00;
constexpr unsigned short ATTR_KEY = 0x1B00;
constexpr unsigned short ATTR_HELP = 0x1D00;
constexpr unsigned short ATTR_LEGEND = 0x1300;
constexpr unsigned short ATTR_INPUT = 0x1700;
constexpr unsigned short ATTR_ALERT = 0x9C00;

constexpr int FIRST_ROW = 2;
constexpr int LAST_ROW = 23;
constexpr int PATTERN_MAX = 70;

const char* const WAIT_STR = "********** Please Wait **********";

}  // namespace

// ---------------------------------------------------------------- state

static line lines[MAX_LINES];
static int cursorbar_startline = 0;
static int cursorbar_endline = 0;
static BOOL multiline_cursor = FALSE;
static st_stack indx_stck;
static int stck_lvl_count = 0;

// Scratch lines for paging and for each scroll direction.
static line page_scratch;
static line up_scratch;
static line down_scratch;

// The pattern of the previous search dialogue.
static char last[PATTERN_MAX + 1];
static int search_abort = FALSE;

// ------------------------------------------------------------- helpers

static void clear_line(line* l) {
  l->start_offset = -1;
  l->end_offset = -1;
  l->data[0] = '\0';
}

static bool row_empty(int row) { return lines[row - 2].start_offset == -1; }

static const line& row_line(int row) { return lines[row - 2]; }

// A continuation line when the bar is placed.
static bool is_continuation(const line& l) {
  char c = l.data[0];
  return c == ' ' || c == '|' || c == '=';
}

static bool begins_with_blank(int row) { return row_line(row).data[0] == ' '; }

static bool file_empty() { return get_filesize() <= 0; }

// Copies screen rows (1-based) from the real screen, after bringing it up
// to date with the buffer.
static void read_rows(int first, int count, uint16_t* cells) {
  video_update();
  host::console().read_cells(first - 1, 0, 80, count, cells);
}

static void write_rows(int first, int count, const uint16_t* cells) {
  host::console().write_cells(first - 1, 0, 80, count, cells);
  host::console().flush();
}

static void show_text_cursor(host::CursorShape shape) {
  host::console().set_cursor_shape(shape);
}

// Writes `text` on `row` from column 0, one character per column: a "<"
// switches to the key colour before it is written, a ">" back to the bar
// colour after it.  Returns the column after the text.
static int draw_keyed_text(int row, const char* text) {
  int col = 0;
  set_attrib(ATTR_BLUE);
  for (const char* p = text; *p && col < 80; ++p) {
    if (*p == '<') set_attrib(ATTR_KEY);
    col += pstring(row, col, "%c", *p);
    if (*p == '>') set_attrib(ATTR_BLUE);
  }
  set_attrib(ATTR_BLUE);
  return col;
}

static int centred_col(const char* text) {
  int len = static_cast<int>(strlen(text));
  return len >= 80 ? 0 : (80 - len) / 2;
}

// ---------------------------------------------------------- reading lines

// Reads the line at the current offset.  Returns -1 at the end of the
// file, else the line's length.
static int get_next_line(line* l) {
  l->start_offset = get_current_offset();
  int c = get_next_char();
  if (c == -1) {
    clear_line(l);
    return -1;
  }
  int n = 0;
  while (c != -1 && c != '\n') {
    // A NUL byte would end the row's text early; it shows as a blank.
    if (n < 80) l->data[n++] = c == 0 ? ' ' : static_cast<char>(c);
    c = get_next_char();
  }
  l->data[n] = '\0';
  l->end_offset = get_current_offset() - 1;
  return n;
}

// Reads the line before the current offset, which lies at the start of a
// line.  Returns -1 at the start of the file.  The current offset ends
// after the line that was read.
static int get_prev_line(line* l) {
  if (get_prev_char() == -1) {
    clear_line(l);
    return -1;
  }
  int c;
  while ((c = get_prev_char()) != -1 && c != '\n') {
  }
  if (c == '\n') get_next_char();
  return get_next_line(l);
}

// ---------------------------------------------------------- placing the bar

static void set_cursorline(int hl_line) {
  if (hl_line > LAST_ROW) hl_line = LAST_ROW;
  while (hl_line >= FIRST_ROW && row_empty(hl_line)) --hl_line;
  if (hl_line < FIRST_ROW) {
    cursorbar_startline = cursorbar_endline = 0;
    return;
  }
  if (!multiline_cursor) {
    cursorbar_startline = cursorbar_endline = hl_line;
    return;
  }
  int start = hl_line;
  while (start > FIRST_ROW && is_continuation(row_line(start))) --start;
  int end = hl_line;
  while (end < LAST_ROW && !row_empty(end + 1) &&
         is_continuation(row_line(end + 1)))
    ++end;
  cursorbar_startline = start;
  cursorbar_endline = end;
}

static void remove_bar() { cursorbar_startline = cursorbar_endline = 0; }

// ---------------------------------------------------------------- paging

// Shows the line that starts at `offset` on screen row `vpos`, or as near
// to it as the ends of the file allow.  Returns 0 when it is on that row,
// 1 when the view was pushed down against the end of the file, -1 when it
// was pushed up against the start.
static int page(long offset, int vpos) {
  if (vpos < FIRST_ROW) vpos = FIRST_ROW;
  if (vpos > LAST_ROW) vpos = LAST_ROW;
  int i = vpos - 2;
  int alignment = 0;

  set_current_offset(offset);
  for (int r = i; r < MAX_LINES; ++r) {
    if (get_next_line(&lines[r]) == -1) {
      for (; r < MAX_LINES; ++r) clear_line(&lines[r]);
      break;
    }
  }

  if (lines[MAX_LINES - 1].start_offset == -1) {
    int count = 0;
    for (int r = MAX_LINES - 1; r >= i && lines[r].start_offset == -1; --r)
      ++count;
    int filled = MAX_LINES - i - count;
    memmove(&lines[i + count], &lines[i], filled * sizeof(line));
    for (int r = i; r < i + count; ++r) clear_line(&lines[r]);
    i += count;
    alignment = 1;
  }

  set_current_offset(offset);
  for (int r = i - 1; r >= 0; --r) {
    if (get_prev_line(&lines[r]) == -1) {
      for (; r >= 0; --r) clear_line(&lines[r]);
      break;
    }
    set_current_offset(lines[r].start_offset);
  }

  if (lines[0].start_offset == -1 && !file_empty()) {
    int k = 1;
    while (k < MAX_LINES && lines[k].start_offset == -1) ++k;
    if (k < MAX_LINES) {
      memmove(&lines[0], &lines[k], (MAX_LINES - k) * sizeof(line));
      i -= k;
      int last_filled = MAX_LINES - k - 1;
      while (last_filled > 0 && lines[last_filled].start_offset == -1)
        --last_filled;
      set_current_offset(lines[last_filled].end_offset + 1);
      for (int r = MAX_LINES - k; r < MAX_LINES; ++r) {
        if (get_next_line(&lines[r]) == -1) {
          for (; r < MAX_LINES; ++r) clear_line(&lines[r]);
          break;
        }
      }
      alignment = -1;
    }
  }

  if (i < 0) i = 0;
  if (file_empty())
    remove_bar();
  else
    set_cursorline(i + 2);
  return alignment;
}

// The start of the line that holds `offset`.
static long line_start_of(long offset) {
  long size = get_filesize();
  if (offset < 0) offset = 0;
  if (offset > size) offset = size;
  set_current_offset(offset);
  int c;
  while ((c = get_prev_char()) != -1 && c != '\n') {
  }
  if (c == '\n') get_next_char();
  return get_current_offset();
}

void algn_page(long offset, int hl_line) { page(line_start_of(offset), hl_line); }

// ---------------------------------------------------------------- moving

static int scroll_up() {
  if (file_empty() || lines[0].start_offset == -1) return -1;
  set_current_offset(lines[0].start_offset);
  if (get_prev_line(&up_scratch) == -1) return -1;
  memmove(&lines[1], &lines[0], (MAX_LINES - 1) * sizeof(line));
  lines[0] = up_scratch;
  return 1;
}

static int scroll_down() {
  if (file_empty() || lines[MAX_LINES - 1].start_offset == -1) return -1;
  set_current_offset(lines[MAX_LINES - 1].end_offset + 1);
  if (get_next_line(&down_scratch) == -1) return -1;
  memmove(&lines[0], &lines[1], (MAX_LINES - 1) * sizeof(line));
  lines[MAX_LINES - 1] = down_scratch;
  return 1;
}

// Scrolls up until the line on row 2 does not begin with a blank, so the
// entry the bar starts on is visible from its head line.
static void complete_entry_at_top() {
  if (!multiline_cursor || cursorbar_startline != FIRST_ROW) return;
  if (!begins_with_blank(FIRST_ROW)) return;
  while (begins_with_blank(FIRST_ROW) && scroll_up() != -1) {
  }
  set_cursorline(FIRST_ROW);
}

// True when the line after the one on row 23 begins with a blank.
static bool next_line_continues() {
  if (lines[MAX_LINES - 1].start_offset == -1) return false;
  set_current_offset(lines[MAX_LINES - 1].end_offset + 1);
  if (get_next_line(&page_scratch) == -1) return false;
  return page_scratch.data[0] == ' ';
}

// When the bar ends on row 23 and its entry goes on below the screen,
// scrolls until the whole entry is visible.
static void complete_entry_at_bottom() {
  if (!multiline_cursor || cursorbar_endline != LAST_ROW) return;
  if (!next_line_continues()) return;
  while (next_line_continues() && scroll_down() != -1) {
  }
  set_cursorline(LAST_ROW);
}

static void line_up() {
  if (cursorbar_startline == 0) return;
  int row;
  if (cursorbar_startline > FIRST_ROW) {
    row = cursorbar_startline - 1;
  } else {
    if (scroll_up() == -1) return;
    row = FIRST_ROW;
  }
  set_cursorline(row);
  complete_entry_at_top();
}

static void line_down() {
  if (cursorbar_startline == 0) return;
  int row;
  if (cursorbar_endline == LAST_ROW) {
    if (scroll_down() == -1) return;
    row = LAST_ROW;
  } else if (row_empty(cursorbar_endline + 1)) {
    return;
  } else {
    row = cursorbar_endline + 1;
  }
  set_cursorline(row);
  complete_entry_at_bottom();
}

static void page_up() {
  if (file_empty()) return;
  int bar = cursorbar_startline;
  if (page(lines[0].start_offset, LAST_ROW) == -1)
    set_cursorline(FIRST_ROW);
  else
    set_cursorline(bar);
  complete_entry_at_top();
}

static void page_down() {
  if (file_empty()) return;
  if (row_empty(LAST_ROW)) {
    set_cursorline(LAST_ROW);
    return;
  }
  int bar = cursorbar_startline;
  if (page(lines[MAX_LINES - 1].start_offset, FIRST_ROW) == 1)
    set_cursorline(LAST_ROW);
  else
    set_cursorline(bar);
  complete_entry_at_bottom();
  complete_entry_at_top();
}

static void go_end() {
  if (file_empty()) return;
  set_current_offset(get_filesize());
  if (get_prev_line(&page_scratch) == -1) return;
  page(page_scratch.start_offset, LAST_ROW);
}

// ---------------------------------------------------------------- drawing

void display() {
  for (int row = FIRST_ROW; row <= LAST_ROW; ++row) {
    bool in_bar = cursorbar_startline != 0 && row >= cursorbar_startline &&
                  row <= cursorbar_endline;
    set_attrib(in_bar ? ATTR_BAR : ATTR_TEXT);
    pstring(row, 0, "%-80.80s", row_line(row).data);
  }
  set_attrib(ATTR_TEXT);
  video_update();
}

void prnt_wait() {
  set_attrib(ATTR_BLUE);
  pstring(1, 0, "%80s", "");
  pstring(24, 0, "%80s", "");
  pstring(25, 0, "%80s", "");
  const char* wait = tr(WAIT_STR);
  pstring(25, centred_col(wait), "%.80s", wait);
  video_update();
}

void draw_cmmnd_bar() {
  const char* text =
      tr(" <S>-Srch  <R>-Rev Srch  <Esc>-Prev Mode  <Alt-X>-Exit  <?>-");
  set_attrib(ATTR_BLUE);
  pstring(24, 0, "%80s", "");
  int col = draw_keyed_text(24, text);
  set_attrib(ATTR_HELP);
  if (col < 80) pstring(24, col, "%.80s", tr("Help"));
  set_attrib(ATTR_LEGEND);
  pstring(24, 66, "%s", "Home  Up  PgUp");
  pstring(25, 66, "%s", "End  Down PgDn");
}

// ------------------------------------------------------------ the engine

// A file chosen on a screen that cannot be opened: the message on the
// bars until a key is pressed.  A path too long for the row loses its
// middle, so the start of the message and the reason stay readable.
static void show_open_failure(std::string why) {
  while (!why.empty() && why.back() == '\n') why.pop_back();
  if (why.size() > 80) {
    size_t tick = why.find('`');
    size_t end = why.rfind("': ");
    if (tick != std::string::npos && end != std::string::npos && end > tick) {
      size_t cut = why.size() - 77;  // characters to drop for "..." to fit
      size_t from = tick + 1 + std::min<size_t>(3, end - tick - 1);  // after "D:\"
      if (from + cut <= end) why.replace(from, cut, "...");
    }
  }
  set_attrib(ATTR_BLUE);
  pstring(24, 0, "%-80.80s", why.c_str());
  pstring(25, 0, "%-80.80s", tr("Press any key to continue..."));
  set_attrib(ATTR_TEXT);
  video_update();
  get_char();
}

BOOL scrollview_init(char* filename, BOOL m_cursor, int homeseek) {
  prnt_wait();
  std::string why;
  if (!try_open_file(filename, &why)) {
    // The first screen has nothing to return to: the program ends.
    if (stck_lvl_count <= 0) exit_with_message(why.c_str());
    show_open_failure(why);
    return FALSE;
  }
  multiline_cursor = m_cursor;
  for (auto& l : lines) clear_line(&l);
  remove_bar();
  if (homeseek != 0) {
    page(0, FIRST_ROW);
    display();
  }
  show_text_cursor(host::CursorShape::Hidden);
  return TRUE;
}

void scrollview_done() { close_file(); }

int cursor_start_line() { return cursorbar_startline; }

long cursor_start_offset() {
  if (cursorbar_startline == 0) return -1;
  return row_line(cursorbar_startline).start_offset;
}

static void search(int direction);

int scrollview() {
  for (;;) {
    int c = get_char();
    switch (c) {
      case KEY_UP:
      case 16:
      case 'P':
      case 'p':
        line_up();
        display();
        break;
      case KEY_DOWN:
      case 14:
      case 'N':
      case 'n':
        line_down();
        display();
        break;
      case KEY_PGUP:
      case 0x2F00:  // Alt-V
        page_up();
        display();
        break;
      case KEY_PGDN:
      case 22:  // Ctrl-V
        page_down();
        display();
        break;
      case KEY_HOME:
        page(0, FIRST_ROW);
        display();
        break;
      case KEY_END:
        if (!file_empty()) {
          go_end();
          display();
        }
        break;
      case 'S':
      case 's':
      case KEY_CTRL_S:
      case '/':
      case KEY_F10:
        search(1);
        break;
      case 'R':
      case 'r':
      case KEY_CTRL_R:
      case KEY_F9:
        search(2);
        break;
      default:
        return c;
    }
  }
}

// ------------------------------------------------------------ screen stack

void scrollview_savescrn() {
  auto* info = new SCRN_INFO{};
  snprintf(info->fname, sizeof info->fname, "%s", get_filename());
  info->multiline = multiline_cursor;
  info->cursor_line = cursorbar_startline;
  info->offset_cursor = cursorbar_startline ? cursor_start_offset() : 0;
  uint16_t cells[160];
  read_rows(1, 1, cells);
  for (int i = 0; i < 80; ++i) info->top_buf[i] = static_cast<short>(cells[i]);
  read_rows(24, 2, cells);
  for (int i = 0; i < 160; ++i) info->btm_buf[i] = static_cast<short>(cells[i]);
  close_file();
  stack_push(info, &indx_stck);
  ++stck_lvl_count;
}

void scrollview_loadscrn() {
  if (stck_lvl_count <= 0) return;
  prnt_wait();
  auto* info = static_cast<SCRN_INFO*>(stack_pop(&indx_stck));
  --stck_lvl_count;
  if (!host::exists(info->fname)) {
    std::string message = "\nCan't reopen file " + std::string(info->fname) + "\n";
    delete info;
    exit_with_message(message.c_str());
  }
  open_file(info->fname);
  multiline_cursor = info->multiline;
  for (auto& l : lines) clear_line(&l);
  long offset = info->offset_cursor;
  if (info->cursor_line == 0 || offset < 0 || offset >= get_filesize())
    page(0, FIRST_ROW);
  else
    algn_page(offset, info->cursor_line);
  display();
  uint16_t cells[160];
  for (int i = 0; i < 80; ++i) cells[i] = static_cast<uint16_t>(info->top_buf[i]);
  write_rows(1, 1, cells);
  for (int i = 0; i < 160; ++i)
    cells[i] = static_cast<uint16_t>(info->btm_buf[i]);
  write_rows(24, 2, cells);
  screen_capture();
  show_text_cursor(host::CursorShape::Hidden);
  delete info;
}

void scrollview_hackscrn(char** fname, long** offset, short** buf2) {
  auto* info = static_cast<SCRN_INFO*>(stack_peek(&indx_stck));
  *fname = info->fname;
  *offset = &info->offset_cursor;
  *buf2 = info->btm_buf;
}

// ------------------------------------------------------------ line editor

int edit_string(char* string, int* pos, int max_len) {
  int c = get_char();
  int len = static_cast<int>(strlen(string));
  switch (c) {
    case 1:  // Ctrl-A
      *pos = 0;
      return 0;
    case 5:  // Ctrl-E
      *pos = len;
      return 0;
    case 2:  // Ctrl-B
    case KEY_LEFT:
      if (*pos > 0) --*pos;
      return 0;
    case 6:  // Ctrl-F
    case KEY_RIGHT:
      if (*pos < len) ++*pos;
      return 0;
    case KEY_BACKSPACE:
      if (*pos > 0) {
        --*pos;
        memmove(string + *pos, string + *pos + 1, len - *pos);
      }
      return 0;
    case 4:  // Ctrl-D
    case KEY_DEL:
      if (*pos < len - 1) {
        memmove(string + *pos, string + *pos + 1, len - *pos);
      } else {
        if (*pos < len) string[*pos] = '\0';
        if (*pos > 0) --*pos;
      }
      return 0;
    case KEY_INS:
      overwrite = !overwrite;
      show_text_cursor(overwrite ? host::CursorShape::Block
                                 : host::CursorShape::Underline);
      return 0;
    default:
      break;
  }
  if (c >= 32 && c <= 127) {
    if (!overwrite) {
      if (len >= max_len) return 0;
      memmove(string + *pos + 1, string + *pos, len - *pos + 1);
      string[*pos] = static_cast<char>(c);
      ++*pos;
    } else {
      if (*pos >= max_len) return 0;
      if (*pos == len) string[len + 1] = '\0';
      string[*pos] = static_cast<char>(c);
      ++*pos;
    }
    return 0;
  }
  return c;
}

// ----------------------------------------------------------- the search

// Formats the progress text: "%d" takes the percentage, "%%" or a lone "%"
// is a percent sign; nothing else of a translated text is interpreted.
static std::string format_percent(const char* text, int percent) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      out += *p;
    } else if (p[1] == 'd') {
      out += std::to_string(percent);
      ++p;
    } else {
      out += '%';
      if (p[1] == '%') ++p;
    }
  }
  return out;
}

int search_poll_func(int percent) {
  bool abort = false;
  while (host::con_kbhit()) {
    int c = host::con_getch();
    if (c == 27) {
      abort = true;
      kb_buffer_flush();
    } else {
      kb_queue_key(c);
    }
  }
  if (abort) {
    search_abort = TRUE;
    return 1;
  }
  set_attrib(ATTR_ALERT);
  pstring(25, 0, "%-80.80s", "");
  pstring(25, 5, "%.75s", tr("***** Searching *****"));
  set_attrib(ATTR_BLUE);
  pstring(25, 32, "%.48s",
          format_percent(tr("Processing... %d%"), percent).c_str());
  pstring(25, 56, "%.24s", tr("<Esc>-Abort Search"));
  set_attrib(ATTR_KEY);
  pstring(25, 56, "%s", "<Esc>");
  video_update();
  return 0;
}

static bool starts_with(const char* text, const char* prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

static bool prefix_nocase(const char* prefix, const char* text) {
  for (; *prefix; ++prefix, ++text) {
    if (!*text) return false;
    if (tolower(static_cast<unsigned char>(*prefix)) !=
        tolower(static_cast<unsigned char>(*text)))
      return false;
  }
  return true;
}

// The match as it stands in the file, as long as the pattern.
static void read_match(long found, size_t len, char* out) {
  set_current_offset(found);
  size_t n = 0;
  int c;
  while (n < len && (c = get_next_char()) != -1) out[n++] = static_cast<char>(c);
  out[n] = '\0';
}

// Index in the row's text of the character at file offset `found`.
static int text_index(const line& l, long found) {
  set_current_offset(l.start_offset);
  int n = 0;
  while (n <= 80 && get_current_offset() < found) {
    if (get_next_char() == -1) break;
    if (get_current_offset() > found) break;  // that was the match itself
    ++n;
  }
  return n;
}

// Marks the match at `found` on its row; returns the row (0 when the match
// is not on the screen).
static int mark_match(long found, const char* hl_word) {
  for (int row = FIRST_ROW; row <= LAST_ROW; ++row) {
    const line& l = row_line(row);
    if (l.start_offset == -1 || found < l.start_offset || found > l.end_offset)
      continue;
    int index = text_index(l, found);
    int len = static_cast<int>(strlen(l.data));
    if (index < len) {
      int col = 0;
      for (int i = 0; i < index; ++i)
        col = l.data[i] == '\t' ? (col / 4 + 1) * 4 : col + 1;
      if (col < 80) {
        set_attrib(ATTR_BAR);
        pstring(row, col, "%.*s", len - index, hl_word);
        set_attrib(ATTR_TEXT);
      }
    }
    return row;
  }
  return 0;
}

static void search(int direction) {
  const long fsize = get_filesize();
  const int old_cursor_line = cursorbar_startline;
  const long original_offset =
      old_cursor_line ? row_line(old_cursor_line).start_offset : 0;
  long search_offset = original_offset;
  long found = original_offset;
  int search_line = old_cursor_line;
  char search_pattern[PATTERN_MAX + 1] = "";
  char prev[PATTERN_MAX + 1] = "";
  char hl_word[PATTERN_MAX + 1] = "";
  int xpos = 0;
  int xpos_prev = 0;

  uint16_t two_bottom_lines[160];
  read_rows(24, 2, two_bottom_lines);
  show_text_cursor(host::CursorShape::Underline);
  overwrite = FALSE;

  for (;;) {
    set_attrib(ATTR_BLUE);
    pstring(24, 0, "%.8s", tr(direction == 1 ? "Search: " : "R Srch: "));
    set_attrib(ATTR_INPUT);
    pstring(24, 8, "%-72.72s", search_pattern);
    if (found != -1) {
      set_attrib(ATTR_BLUE);
      pstring(25, 0, "%80s", "");
      draw_keyed_text(25, tr(" <F10>-Find Next Occur.    <F9>-Find Prev "
                             "Occur.    <Esc>-Abort Search"));
    } else {
      set_attrib(ATTR_ALERT);
      pstring(25, 0, "%80s", "");
      const char* msg = tr("********** Pattern Not Found **********");
      pstring(25, centred_col(msg), "%.80s", msg);
    }
    video_update();
    host::console().set_cursor(23, 8 + xpos);
    host::console().flush();

    strcpy(prev, search_pattern);
    xpos_prev = xpos;
    const long offset_before = search_offset;
    const long found_before = found;
    int c = edit_string(search_pattern, &xpos, PATTERN_MAX);
    bool refind = false;
    bool done = false;

    switch (c) {
      case 27:
      case 3:
      case 7:
        if (fsize > 0) {
          algn_page(original_offset, old_cursor_line);
          display();
        }
        done = true;
        break;
      case 13:
      case 10:
      case 14:
      case 16:
      case KEY_UP:
      case KEY_DOWN:
      case KEY_PGUP:
      case KEY_PGDN:
        if (fsize > 0) {
          algn_page(search_offset, search_line);
          display();
        }
        done = true;
        break;
      case KEY_CTRL_R:
      case KEY_F9:
        direction = 2;
        if (search_pattern[0]) {
          if (search_offset > 0) {
            --search_offset;
            refind = true;
          }
        } else {
          snprintf(search_pattern, sizeof search_pattern, "%s", last);
          xpos = static_cast<int>(strlen(search_pattern));
        }
        break;
      case KEY_CTRL_S:
      case KEY_F10:
        direction = 1;
        if (search_pattern[0]) {
          if (search_offset < fsize) {
            ++search_offset;
            refind = true;
          }
        } else {
          snprintf(search_pattern, sizeof search_pattern, "%s", last);
          xpos = static_cast<int>(strlen(search_pattern));
        }
        break;
      default:
        break;
    }
    if (done) break;

    if (search_pattern[0] && (strcmp(search_pattern, prev) != 0 || refind)) {
      if (!starts_with(search_pattern, prev)) search_offset = original_offset;
      // A longer pattern cannot match where the shorter one failed; a new
      // scan asked for with F9/F10 (perhaps in the other direction) always
      // runs.
      bool skip = !refind && found == -1 &&
                  prefix_nocase(hl_word, search_pattern) &&
                  strlen(hl_word) < strlen(search_pattern);
      if (!skip) {
        search_abort = FALSE;
        long result = -1;
        if (fsize > 0 && search_offset >= 0 && search_offset < fsize)
          result = direction == 1 ? search_file(search_offset, search_pattern,
                                                search_poll_func)
                                  : reverse_search_file(search_offset,
                                                        search_pattern,
                                                        search_poll_func);
        if (search_abort) {
          // The key that started the scan is undone.
          strcpy(search_pattern, prev);
          xpos = xpos_prev;
          search_offset = offset_before;
          found = found_before;
          continue;
        }
        found = result;
        if (found != -1) search_offset = found;
      }
    }

    if (!search_pattern[0]) {
      found = search_offset = original_offset;
      hl_word[0] = '\0';
    }

    if ((strcmp(search_pattern, prev) == 0 && !refind) || fsize <= 0) continue;

    if (!search_pattern[0]) {
      algn_page(original_offset, old_cursor_line);
      display();
      search_line = old_cursor_line;
      continue;
    }

    if (found != -1) {
      if (!prev[0]) remove_bar();
      int last_row = LAST_ROW;
      while (last_row > FIRST_ROW && row_empty(last_row)) --last_row;
      if (found < lines[0].start_offset || found > row_line(last_row).end_offset) {
        algn_page(found, 11);
        remove_bar();
      }
      display();
      read_match(found, strlen(search_pattern), hl_word);
      int row = mark_match(found, hl_word);
      if (row) search_line = row;
    } else if (!prev[0]) {
      remove_bar();
      display();
    }
  }

  snprintf(last, sizeof last, "%s", search_pattern);
  show_text_cursor(host::CursorShape::Hidden);
  write_rows(24, 2, two_bottom_lines);
  screen_capture();
  kb_buffer_flush();
}
