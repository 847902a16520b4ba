// The scroll view engine and its pattern search dialogue.
//
// The view holds the rows of the one open text file between the title row
// and the two bar rows: rows 2 to 23 on an 80x25 screen, every row but the
// first and the last two on any other.
// A cursor bar covers one line, or in multi-line mode one entry: a head line
// and the continuation lines (beginning with a blank, "|" or "=") after it.
// Screens loop on scrollview(), which handles moves, paging and searches
// and returns every other key.

#include "display.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "colours.h"
#include "console.h"
#include "file.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "utils.h"
#include "video.h"
#include "view.h"

namespace {


constexpr int FIRST_ROW = 2;
constexpr int PATTERN_MAX = 70;

const char* const WAIT_MESSAGE = "********** Please Wait **********";

}  // namespace

// ---------------------------------------------------------------- state

namespace {

struct DisplayState {
  std::vector<line> lines;  // lines[r - 2] is shown on screen row r
  int cursorbar_startline = 0;
  int cursorbar_endline = 0;
  BOOL multiline_cursor = FALSE;
  bool file_open = false;  // between scrollview_init and scrollview_done
  // The outer screens, newest on top, and how many there are.
  st_stack saved_screens{};
  int saved_screen_count = 0;
  // Scratch lines for paging and for each scroll direction.
  line page_scratch, up_scratch, down_scratch;
  // The pattern of the previous search dialogue.
  char last_pattern[PATTERN_MAX + 1] = "";
  // Esc was pressed during the running search's scan.
  int search_abort = FALSE;
};

DisplayState view;

}  // namespace

void display_reset() {
  while (view.saved_screens.top) delete static_cast<SCRN_INFO*>(stack_pop(&view.saved_screens));
  view = DisplayState{};
}

int view_lines() { return video_rows() - 3; }
int last_view_row() { return video_rows() - 2; }
int bar_row() { return video_rows() - 1; }
int last_row() { return video_rows(); }
int legend_col() { return video_cols() - 14; }


// ------------------------------------------------------------- helpers

static void clear_line(line* l) {
  l->start_offset = -1;
  l->end_offset = -1;
  l->data.clear();
}

static bool row_empty(int row) { return view.lines[row - 2].start_offset == -1; }

static const line& row_line(int row) { return view.lines[row - 2]; }

// A continuation line when the bar is placed.
static bool is_continuation(const line& l) {
  char c = l.data[0];
  return c == ' ' || c == '|' || c == '=';
}

static bool begins_with_blank(int row) { return row_line(row).data[0] == ' '; }

static bool file_empty() { return get_filesize() <= 0; }

// Copies screen rows (1-based) from the real screen, after bringing it up
// to date with the buffer.
static std::vector<uint16_t> read_rows(int first, int count) {
  video_update();
  std::vector<uint16_t> cells(static_cast<size_t>(count) * video_cols());
  host::console().read_cells(first - 1, 0, video_cols(), count, cells.data());
  return cells;
}

static void write_rows(int first, int count, const std::vector<uint16_t>& cells) {
  host::console().write_cells(first - 1, 0, video_cols(), count, cells.data());
  host::console().flush();
}

BottomRows::BottomRows()
    : rows_(video_rows()), cols_(video_cols()), cells_(read_rows(bar_row(), 2)) {}

void BottomRows::restore() {
  if (rows_ == video_rows() && cols_ == video_cols()) {
    write_rows(bar_row(), 2, cells_);
    screen_capture();
  } else {
    // Saved at another size: what lies under them is drawn anew.
    video_redraw_layers();
  }
}

void clear_row(int row) { pstring(row, 0, "%*s", video_cols(), ""); }

static void show_text_cursor(host::CursorShape shape) {
  host::console().set_cursor_shape(shape);
}

int centred_col(const char* text) {
  int len = static_cast<int>(strlen(text));
  return len >= video_cols() ? 0 : (video_cols() - len) / 2;
}

// ---------------------------------------------------------- reading lines

// Reads the line at the current offset.  Returns -1 at the end of the
// file, else the line's length.
static int get_next_line(line* l) {
  l->start_offset = get_current_offset();
  int c = get_next_glyph();  // one cell per character, in UTF-8 too
  if (c == -1) {
    clear_line(l);
    return -1;
  }
  const size_t width = static_cast<size_t>(video_cols());
  l->data.clear();
  while (c != -1 && c != '\n') {
    // A NUL byte would end the row's text early; it shows as a blank.
    if (l->data.size() < width) l->data += c == 0 ? ' ' : static_cast<char>(c);
    c = get_next_glyph();
  }
  int n = static_cast<int>(l->data.size());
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
  if (hl_line > last_view_row()) hl_line = last_view_row();
  while (hl_line >= FIRST_ROW && row_empty(hl_line)) --hl_line;
  if (hl_line < FIRST_ROW) {
    view.cursorbar_startline = view.cursorbar_endline = 0;
    return;
  }
  if (!view.multiline_cursor) {
    view.cursorbar_startline = view.cursorbar_endline = hl_line;
    return;
  }
  int start = hl_line;
  while (start > FIRST_ROW && is_continuation(row_line(start))) --start;
  int end = hl_line;
  while (end < last_view_row() && !row_empty(end + 1) &&
         is_continuation(row_line(end + 1)))
    ++end;
  view.cursorbar_startline = start;
  view.cursorbar_endline = end;
}

static void remove_bar() { view.cursorbar_startline = view.cursorbar_endline = 0; }

// As many empty rows as the screen has view rows.
static void empty_view() {
  view.lines.assign(static_cast<size_t>(view_lines()), line{-1, -1, ""});
}

// ---------------------------------------------------------------- paging

// Shows the line that starts at `offset` on screen row `vpos`, or as near
// to it as the ends of the file allow.  Returns 0 when it is on that row,
// 1 when the view was pushed down against the end of the file, -1 when it
// was pushed up against the start.
static int page(long offset, int vpos) {
  if (vpos < FIRST_ROW) vpos = FIRST_ROW;
  if (vpos > last_view_row()) vpos = last_view_row();
  int i = vpos - 2;
  int alignment = 0;

  set_current_offset(offset);
  for (int r = i; r < view_lines(); ++r) {
    if (get_next_line(&view.lines[r]) == -1) {
      for (; r < view_lines(); ++r) clear_line(&view.lines[r]);
      break;
    }
  }

  if (view.lines[view_lines() - 1].start_offset == -1) {
    int count = 0;
    for (int r = view_lines() - 1; r >= i && view.lines[r].start_offset == -1; --r)
      ++count;
    int filled = view_lines() - i - count;
    std::move_backward(view.lines.begin() + i, view.lines.begin() + i + filled,
                       view.lines.begin() + i + count + filled);
    for (int r = i; r < i + count; ++r) clear_line(&view.lines[r]);
    i += count;
    alignment = 1;
  }

  set_current_offset(offset);
  for (int r = i - 1; r >= 0; --r) {
    if (get_prev_line(&view.lines[r]) == -1) {
      for (; r >= 0; --r) clear_line(&view.lines[r]);
      break;
    }
    set_current_offset(view.lines[r].start_offset);
  }

  if (view.lines[0].start_offset == -1 && !file_empty()) {
    int k = 1;
    while (k < view_lines() && view.lines[k].start_offset == -1) ++k;
    if (k < view_lines()) {
      std::move(view.lines.begin() + k, view.lines.end(), view.lines.begin());
      i -= k;
      int last_filled = view_lines() - k - 1;
      while (last_filled > 0 && view.lines[last_filled].start_offset == -1)
        --last_filled;
      set_current_offset(view.lines[last_filled].end_offset + 1);
      for (int r = view_lines() - k; r < view_lines(); ++r) {
        if (get_next_line(&view.lines[r]) == -1) {
          for (; r < view_lines(); ++r) clear_line(&view.lines[r]);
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
  if (file_empty() || view.lines[0].start_offset == -1) return -1;
  set_current_offset(view.lines[0].start_offset);
  if (get_prev_line(&view.up_scratch) == -1) return -1;
  std::rotate(view.lines.rbegin(), view.lines.rbegin() + 1, view.lines.rend());
  view.lines[0] = view.up_scratch;
  return 1;
}

static int scroll_down() {
  if (file_empty() || view.lines[view_lines() - 1].start_offset == -1) return -1;
  set_current_offset(view.lines[view_lines() - 1].end_offset + 1);
  if (get_next_line(&view.down_scratch) == -1) return -1;
  std::rotate(view.lines.begin(), view.lines.begin() + 1, view.lines.end());
  view.lines[view_lines() - 1] = view.down_scratch;
  return 1;
}

// Scrolls up until the line on row 2 does not begin with a blank, so the
// entry the bar starts on is visible from its head line.
static void complete_entry_at_top() {
  if (!view.multiline_cursor || view.cursorbar_startline != FIRST_ROW) return;
  if (!begins_with_blank(FIRST_ROW)) return;
  while (begins_with_blank(FIRST_ROW) && scroll_up() != -1) {
  }
  set_cursorline(FIRST_ROW);
}

// True when the line after the one on the last view row begins with a blank.
static bool next_line_continues() {
  if (view.lines[view_lines() - 1].start_offset == -1) return false;
  set_current_offset(view.lines[view_lines() - 1].end_offset + 1);
  if (get_next_line(&view.page_scratch) == -1) return false;
  return view.page_scratch.data[0] == ' ';
}

// When the bar ends on the last view row and its entry goes on below it,
// scrolls until the whole entry is visible.
static void complete_entry_at_bottom() {
  if (!view.multiline_cursor || view.cursorbar_endline != last_view_row()) return;
  if (!next_line_continues()) return;
  while (next_line_continues() && scroll_down() != -1) {
  }
  set_cursorline(last_view_row());
}

static void line_up() {
  if (view.cursorbar_startline == 0) return;
  int row;
  if (view.cursorbar_startline > FIRST_ROW) {
    row = view.cursorbar_startline - 1;
  } else {
    if (scroll_up() == -1) return;
    row = FIRST_ROW;
  }
  set_cursorline(row);
  complete_entry_at_top();
}

static void line_down() {
  if (view.cursorbar_startline == 0) return;
  int row;
  if (view.cursorbar_endline == last_view_row()) {
    if (scroll_down() == -1) return;
    row = last_view_row();
  } else if (row_empty(view.cursorbar_endline + 1)) {
    return;
  } else {
    row = view.cursorbar_endline + 1;
  }
  set_cursorline(row);
  complete_entry_at_bottom();
}

static void page_up() {
  if (file_empty()) return;
  int bar = view.cursorbar_startline;
  if (page(view.lines[0].start_offset, last_view_row()) == -1)
    set_cursorline(FIRST_ROW);
  else
    set_cursorline(bar);
  complete_entry_at_top();
}

static void page_down() {
  if (file_empty()) return;
  if (row_empty(last_view_row())) {
    set_cursorline(last_view_row());
    return;
  }
  int bar = view.cursorbar_startline;
  if (page(view.lines[view_lines() - 1].start_offset, FIRST_ROW) == 1)
    set_cursorline(last_view_row());
  else
    set_cursorline(bar);
  complete_entry_at_bottom();
  complete_entry_at_top();
}

static void go_end() {
  if (file_empty()) return;
  set_current_offset(get_filesize());
  if (get_prev_line(&view.page_scratch) == -1) return;
  page(view.page_scratch.start_offset, last_view_row());
}

// ---------------------------------------------------------------- drawing

void display() {
  for (int row = FIRST_ROW; row <= last_view_row(); ++row) {
    bool in_bar = view.cursorbar_startline != 0 && row >= view.cursorbar_startline &&
                  row <= view.cursorbar_endline;
    set_attrib(in_bar ? colour::TEXT_MARK : colour::TEXT);
    pstring(row, 0, "%-*.*s", video_cols(), video_cols(), row_line(row).data.c_str());
  }
  set_attrib(colour::TEXT);
  video_update();
}

void draw_wait_message(unsigned short text_colour) {
  set_attrib(colour::BAR);
  clear_row(last_row());
  const char* wait = tr(WAIT_MESSAGE);
  set_attrib(text_colour);
  pstring(last_row(), centred_col(wait), "%s", wait);
}

void prnt_wait(WaitBackdrop backdrop) {
  if (backdrop == WaitBackdrop::Screen) cls();
  set_attrib(colour::BAR);
  clear_row(1);
  clear_row(bar_row());
  draw_wait_message(colour::BAR);
  video_update();
}

int draw_key_legend(int row, const char* text, int width, unsigned short key_colour) {
  int col = 0;
  set_attrib(colour::BAR);
  for (const char* p = text; *p && col < width; ++p) {
    if (*p == '<') set_attrib(key_colour);
    if (*p == '\t') {
      const int stop = std::min((col / 4 + 1) * 4, width);
      pstring(row, col, "%*s", stop - col, "");
      col = stop;
    } else {
      col += pstring(row, col, "%c", *p);
    }
    if (*p == '>') set_attrib(colour::BAR);
  }
  set_attrib(colour::BAR);
  return col;
}

void draw_screen_legend(const char* text) {
  set_attrib(colour::BAR);
  pstring(last_row(), 0, "%*s", legend_col(), "");
  draw_key_legend(last_row(), text, legend_col(), colour::TITLE);
}

void draw_cmmnd_bar() {
  const char* text =
      tr(" <S>-Srch  <R>-Rev Srch  <Esc>-Prev Mode  <Alt-X>-Exit  <?>-");
  set_attrib(colour::BAR);
  clear_row(bar_row());
  // The screen's own legend goes on the last row from column 0; what lies
  // between it and the cursor-key legend is blank.
  clear_row(last_row());
  int col = draw_key_legend(bar_row(), text, video_cols(), colour::KEY);
  set_attrib(colour::HELP_WORD);
  if (col < video_cols()) pstring(bar_row(), col, "%s", tr("Help"));
  // The cursor-key legend keeps to the right edge.
  set_attrib(colour::CURSOR_LEGEND);
  pstring(bar_row(), legend_col(), "%s", "Home  Up  PgUp");
  pstring(last_row(), legend_col(), "%s", "End  Down PgDn");
}

// ------------------------------------------------------------ the engine

// A file chosen on a screen that cannot be opened: the message on the
// bars until a key is pressed.  A path too long for the row loses its
// middle, so the start of the message and the reason stay readable.
static void show_open_failure(std::string why) {
  while (!why.empty() && why.back() == '\n') why.pop_back();
  if (why.size() > static_cast<size_t>(video_cols())) {
    size_t tick = why.find('`');
    size_t end = why.rfind("': ");
    if (tick != std::string::npos && end != std::string::npos && end > tick) {
      size_t cut = why.size() - (video_cols() - 3);  // characters to drop for "..." to fit
      size_t from = tick + 1 + std::min<size_t>(3, end - tick - 1);  // after "D:\"
      if (from + cut <= end) why.replace(from, cut, "...");
    }
  }
  auto draw = [&] {
    set_attrib(colour::BAR);
    clear_row(bar_row());
    clear_row(last_row());
    pstring(bar_row(), 0, "%s", why.c_str());
    pstring(last_row(), 0, "%s", tr("Press any key to continue..."));
    set_attrib(colour::TEXT);
  };
  draw();
  video_update();
  ScreenLayer message(Layer::Rows, draw);
  get_char();
}

BOOL scrollview_init(char* filename, BOOL m_cursor, int homeseek) {
  prnt_wait();
  std::string why;
  if (!try_open_file(filename, &why)) {
    // The first screen has nothing to return to: the program ends.
    if (view.saved_screen_count <= 0) exit_with_message(why.c_str());
    show_open_failure(why);
    return FALSE;
  }
  view.file_open = true;
  view.multiline_cursor = m_cursor;
  empty_view();
  remove_bar();
  if (homeseek != 0) {
    page(0, FIRST_ROW);
    display();
  }
  show_text_cursor(host::CursorShape::Hidden);
  return TRUE;
}

void scrollview_done() {
  close_file();
  view.file_open = false;
}

void scrollview_relayout() {
  if (!view.file_open) return;
  const int bar = view.cursorbar_startline;
  const long bar_offset = cursor_start_offset();
  const long top = view.lines.empty() ? -1 : view.lines[0].start_offset;
  empty_view();
  if (file_empty()) {
    remove_bar();
  } else if (bar != 0 && bar_offset >= 0) {
    page(bar_offset, std::min(bar, last_view_row()));
    complete_entry_at_bottom();
  } else {
    // No bar (a search marks its match instead): the same first line.
    page(top >= 0 ? top : 0, FIRST_ROW);
    remove_bar();
  }
  display();
}

ScrollScreen::ScrollScreen(std::function<void()> bars)
    : layer_(Layer::Screen, [bars = std::move(bars)] {
        scrollview_relayout();
        if (bars) bars();
      }) {}

int cursor_start_line() { return view.cursorbar_startline; }

long cursor_start_offset() {
  if (view.cursorbar_startline == 0) return -1;
  return row_line(view.cursorbar_startline).start_offset;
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
      case 'k':  // as in less
        line_up();
        display();
        break;
      case KEY_DOWN:
      case 14:
      case 'N':
      case 'n':
      case 'j':  // as in less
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
      case 'g':  // as in less
        page(0, FIRST_ROW);
        display();
        break;
      case KEY_END:
      case 'G':  // as in less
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
      case 'q':  // leaves the screen, as in less and mc
      case 'Q':
        return KEY_ESC;
      default:
        return c;
    }
  }
}

// ------------------------------------------------------------ screen stack

void scrollview_savescrn() {
  auto* info = new SCRN_INFO{};
  snprintf(info->fname, sizeof info->fname, "%s", get_filename());
  info->multiline = view.multiline_cursor;
  info->cursor_line = view.cursorbar_startline;
  info->offset_cursor = view.cursorbar_startline ? cursor_start_offset() : 0;
  info->rows = video_rows();
  info->cols = video_cols();
  info->top_buf = read_rows(1, 1);
  info->btm_buf = read_rows(bar_row(), 2);
  close_file();
  stack_push(info, &view.saved_screens);
  ++view.saved_screen_count;
}

void scrollview_loadscrn() {
  if (view.saved_screen_count <= 0) return;
  prnt_wait();
  auto* info = static_cast<SCRN_INFO*>(stack_pop(&view.saved_screens));
  --view.saved_screen_count;
  if (!host::exists(info->fname)) {
    std::string message = "\nCan't reopen file " + std::string(info->fname) + "\n";
    delete info;
    exit_with_message(message.c_str());
  }
  open_file(info->fname);
  view.file_open = true;
  view.multiline_cursor = info->multiline;
  empty_view();
  long offset = info->offset_cursor;
  if (info->cursor_line == 0 || offset < 0 || offset >= get_filesize())
    page(0, FIRST_ROW);
  else
    algn_page(offset, info->cursor_line);
  display();
  if (info->rows == video_rows() && info->cols == video_cols()) {
    write_rows(1, 1, info->top_buf);
    write_rows(bar_row(), 2, info->btm_buf);
    screen_capture();
  } else {
    // Saved at another size: the screen draws its bars anew.
    video_redraw_layers();
  }
  show_text_cursor(host::CursorShape::Hidden);
  delete info;
}

void scrollview_reset_stack() {
  while (view.saved_screen_count > 0) {
    delete static_cast<SCRN_INFO*>(stack_pop(&view.saved_screens));
    --view.saved_screen_count;
  }
}

void scrollview_hackscrn(char** fname, long** offset, std::vector<uint16_t>** buf2) {
  auto* info = static_cast<SCRN_INFO*>(stack_peek(&view.saved_screens));
  *fname = info->fname;
  *offset = &info->offset_cursor;
  *buf2 = &info->btm_buf;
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
      kb_state.overwrite = !kb_state.overwrite;
      show_text_cursor(kb_state.overwrite ? host::CursorShape::Block
                                 : host::CursorShape::Underline);
      return 0;
    default:
      break;
  }
  if (c >= 32 && c <= 127) {
    if (!kb_state.overwrite) {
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
    } else if (c == 0 && host::con_kbhit()) {
      int code = host::con_getch() * 256;
      // A size change is answered at once; other keys wait in the queue.
      if (code == host::KEY_RESIZED)
        video_relayout();
      else
        kb_queue_key(code);
    } else {
      kb_queue_key(c);
    }
  }
  if (abort) {
    view.search_abort = TRUE;
    return 1;
  }
  const int row = last_row();
  set_attrib(colour::ALERT);
  clear_row(row);
  pstring(row, 5, "%.75s", tr("***** Searching *****"));
  set_attrib(colour::BAR);
  pstring(row, 32, "%.48s",
          format_percent(tr("Processing... %d%"), percent).c_str());
  pstring(row, 56, "%.24s", tr("<Esc>-Abort Search"));
  set_attrib(colour::KEY);
  pstring(row, 56, "%s", "<Esc>");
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
  while (n < len && (c = get_next_glyph()) != -1) out[n++] = static_cast<char>(c);
  out[n] = '\0';
}

// Index in the row's text of the character at file offset `found`.
static int text_index(const line& l, long found) {
  set_current_offset(l.start_offset);
  int n = 0;
  while (n <= video_cols() && get_current_offset() < found) {
    if (get_next_glyph() == -1) break;
    if (get_current_offset() > found) break;  // that was the match itself
    ++n;
  }
  return n;
}

// Marks the match at `found` on its row; returns the row (0 when the match
// is not on the screen).
static int mark_match(long found, const char* hl_word) {
  for (int row = FIRST_ROW; row <= last_view_row(); ++row) {
    const line& l = row_line(row);
    if (l.start_offset == -1 || found < l.start_offset || found > l.end_offset)
      continue;
    int index = text_index(l, found);
    int len = static_cast<int>(l.data.size());
    if (index < len) {
      int col = 0;
      for (int i = 0; i < index; ++i)
        col = l.data[i] == '\t' ? (col / 4 + 1) * 4 : col + 1;
      if (col < video_cols()) {
        set_attrib(colour::TEXT_MARK);
        pstring(row, col, "%.*s", len - index, hl_word);
        set_attrib(colour::TEXT);
      }
    }
    return row;
  }
  return 0;
}

static void search(int direction) {
  const long fsize = get_filesize();
  const int old_cursor_line = view.cursorbar_startline;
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

  BottomRows two_bottom_lines;
  show_text_cursor(host::CursorShape::Underline);
  kb_state.overwrite = FALSE;

  // The prompt on the bar rows; drawn again after a size change, with the
  // match marked again.
  auto draw_prompt = [&] {
    const int row = bar_row();
    set_attrib(colour::BAR);
    pstring(row, 0, "%.8s", tr(direction == 1 ? "Search: " : "R Srch: "));
    set_attrib(colour::INPUT);
    pstring(row, 8, "%-*.*s", video_cols() - 8, video_cols() - 8, search_pattern);
    if (found != -1) {
      set_attrib(colour::BAR);
      clear_row(row + 1);
      draw_key_legend(row + 1,
                      tr(" <F10>-Find Next Occur.    <F9>-Find Prev "
                         "Occur.    <Esc>-Abort Search"),
                      video_cols(), colour::KEY);
    } else {
      set_attrib(colour::ALERT);
      clear_row(row + 1);
      const char* msg = tr("********** Pattern Not Found **********");
      pstring(row + 1, centred_col(msg), "%s", msg);
    }
    host::console().set_cursor(row - 1, 8 + xpos);
  };
  std::optional<ScreenLayer> prompt_layer;
  prompt_layer.emplace(Layer::Rows, [&] {
    if (found != -1 && hl_word[0] && search_pattern[0]) mark_match(found, hl_word);
    draw_prompt();
  });

  for (;;) {
    draw_prompt();
    video_update();
    host::console().set_cursor(bar_row() - 1, 8 + xpos);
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
          snprintf(search_pattern, sizeof search_pattern, "%s", view.last_pattern);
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
          snprintf(search_pattern, sizeof search_pattern, "%s", view.last_pattern);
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
        view.search_abort = FALSE;
        long result = -1;
        if (fsize > 0 && search_offset >= 0 && search_offset < fsize) {
          // Typed in code page 437; a UTF-8 file holds the UTF-8 bytes.
          std::string in_file = pattern_for_file(search_pattern);
          result = direction == 1 ? search_file(search_offset, in_file.c_str(),
                                                search_poll_func)
                                  : reverse_search_file(search_offset,
                                                        in_file.c_str(),
                                                        search_poll_func);
        }
        if (view.search_abort) {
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
      int last_row = last_view_row();
      while (last_row > FIRST_ROW && row_empty(last_row)) --last_row;
      if (found < view.lines[0].start_offset || found > row_line(last_row).end_offset) {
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

  snprintf(view.last_pattern, sizeof view.last_pattern, "%s", search_pattern);
  show_text_cursor(host::CursorShape::Hidden);
  prompt_layer.reset();
  two_bottom_lines.restore();
  kb_buffer_flush();
}
