// The destination dialogue of the copy and uncompress commands.
#include "unpack_dest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "colours.h"
#include "config.h"
#include "console.h"
#include "dirbrowse.h"
#include "display.h"
#include "dospath.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "stunzip.h"
#include "unpack_state.h"
#include "utils.h"
#include "video.h"
#include "view.h"

namespace {

// Bottom-row legends of the unzip (phase 0) and copy (phase 2) query screens; each array holds 64
// characters and the NUL.
const char cmmd_str1[65] = " <Enter>-Select/Begin To Uncompress File     <TAB>-Switch Window";
const char cmmd_str2[65] = " <Enter>-Selec./Begin To Copy File           <TAB>-Switch Window";

// Longest text of the source part of a suggestion.
constexpr size_t SLOT_MAX = 99;

// Copies text into a fixed buffer, cut to fit.
void copy_to(char* dst, size_t size, const char* src) { snprintf(dst, size, "%s", src); }

// The console counts rows from 0 while pstring counts them from 1, so EDIT_ROW 8 puts the cursor
// on console row 7.
void show_cursor(int row, int col, host::CursorShape shape) {
  host::Console& con = host::console();
  con.set_cursor(row - 1, col);
  con.set_cursor_shape(shape);
}

// The source as the dialogue shows it, under "Source:".
void draw_source(const char* source) {
  // Skips the "X:\" prefix (an empty rest if the source is shorter than three characters) and
  // keeps the tail within 40 columns.
  set_attrib(colour::DIALOGUE);
  pstring(5, 19, "%c:\\%s", source[0],
          trim_dir(strlen(source) > 3 ? source + 3 : "", 40, 1).c_str());
}

// The destination being edited.
struct edit_line {
  char text[EDIT_MAX + 3];  // the editor may write one NUL past max_len
  int caret = 0;
  int first = 0;            // first visible character
  bool highlighted = false; // a suggestion not yet touched
};

// The text is cut to EDIT_MAX characters and the caret is put at its end. first is chosen so the
// caret sits in the last column: 63 characters give first 24, which shows 39 characters and the
// caret cell.
void set_text(edit_line& e, const std::string& text) {
  copy_to(e.text, EDIT_MAX + 1, text.c_str());
  e.caret = static_cast<int>(strlen(e.text));
  e.first = std::max(0, e.caret - (EDIT_WIDTH - 1));
  e.highlighted = true;
}

// A highlighted suggestion shows its visible characters in the selection colour and pads the rest
// of the 40 columns in the edit colour. Otherwise all 40 columns are drawn padded. Arrow marks
// beside the field show hidden text to the left (first > 0) or to the right.
void draw_edit_line(const edit_line& e) {
  int len = static_cast<int>(strlen(e.text));
  int visible = std::clamp(len - e.first, 0, EDIT_WIDTH);
  if (e.highlighted) {
    set_attrib(colour::SELECTION);
    pstring(EDIT_ROW, EDIT_COL, "%.*s", visible, e.text + e.first);
    set_attrib(colour::EDIT);
    if (visible < EDIT_WIDTH) pstring(EDIT_ROW, EDIT_COL + visible, "%*s", EDIT_WIDTH - visible, "");
  } else {
    set_attrib(colour::EDIT);
    pstring(EDIT_ROW, EDIT_COL, "%-40.40s", e.text + std::min(e.first, len));
  }
  set_attrib(colour::DIALOGUE);
  pstring(EDIT_ROW, EDIT_COL - 1, "%c", e.first > 0 ? '\x11' : ' ');
  pstring(EDIT_ROW, EDIT_COL + EDIT_WIDTH, "%c", len - e.first > EDIT_WIDTH ? '\x10' : ' ');
  video_update();
}

}  // namespace

// Draws like a highlighted edit line scrolled to its start, without the scroll marks or a video
// update.
void draw_edit_suggestion(const std::string& text) {
  int len = static_cast<int>(std::min<size_t>(text.size(), EDIT_WIDTH));
  set_attrib(colour::SELECTION);
  pstring(EDIT_ROW, EDIT_COL, "%-40.40s", text.c_str());
  set_attrib(colour::EDIT);
  if (len < EDIT_WIDTH) pstring(EDIT_ROW, EDIT_COL + len, "%*s", EDIT_WIDTH - len, "");
}

// Each pass redraws the edit line and then hands keys to the browser menu or to the editor. A
// browser menu that returns nothing gives focus back to the edit line. Only Enter (1), Esc (0) and
// Alt-X/Ctrl-C leave the loop.
int dest_query(char* source, char* dest_dir) {
  DirBrowserState& browser = unpack.browser;
  browser.has_keys = false;
  kb_state.overwrite = 0;
  draw_source(source);

  // Opens the directory browser at the root of the browser's drive.
  dirfile_open(std::string(1, browser.drive) + ":\\");

  edit_line e;
  make_suggestions(source);
  set_text(e, suggest_menu(0));
  // After a size change the dialogue is drawn again as it stands.
  ScreenLayer layout(Layer::Screen, [&] {
    // The redraw captures e by reference, so it shows the text as edited so far, not the first
    // suggestion.
    init_scrn(unpack.dest.phase);
    draw_source(source);
    draw_dir_entries();
    draw_edit_line(e);
  });

  for (;;) {
    draw_edit_line(e);
    if (browser.has_keys) {
      hide_cursor();
      std::optional<std::string> chosen = dirfile_menu();
      if (chosen)
        set_text(e, *chosen);
      else
        browser.has_keys = false;
      continue;
    }
    show_cursor(EDIT_ROW, EDIT_COL + e.caret - e.first,
                kb_state.overwrite ? host::CursorShape::Block : host::CursorShape::Underline);
    // The first key on an untouched suggestion decides its fate. '?' shows help and keeps the
    // highlight. Characters 0x20 to 0x7A empty the line so they replace it, while others such as
    // '{' or arrows edit the suggestion. The key is pushed back for edit_string to handle.
    if (e.highlighted) {
      int c = get_char();
      if (c == '?') {
        help_scrn1();
        continue;
      }
      if (c >= 0x20 && c <= 0x7A) {
        e.text[0] = '\0';
        e.caret = e.first = 0;
      }
      unget_char(c);
      e.highlighted = false;
    }
    int c = edit_string(e.text, &e.caret, EDIT_MAX);
    // Keeps the caret inside the 40 visible columns. For example, caret 50 with first 0 moves
    // first to 11.
    if (e.caret < e.first) e.first = e.caret;
    if (e.caret - e.first > EDIT_WIDTH - 1) e.first = e.caret - (EDIT_WIDTH - 1);
    int len = static_cast<int>(strlen(e.text));
    switch (c) {
      case KEY_HOME:
      case KEY_PGUP:
        e.caret = e.first = 0;
        break;
      case KEY_END:
      case KEY_PGDN:
        e.caret = len;
        e.first = std::max(0, len - EDIT_WIDTH);
        break;
      case KEY_UP:
        set_text(e, suggest_menu(-1));
        break;
      case KEY_DOWN:
        set_text(e, suggest_menu(1));
        break;
      case KEY_ENTER:
      case 10: {
        while (len > 3 && e.text[len - 1] == '\\') e.text[--len] = '\0';
        copy_to(dest_dir, DEST_LEN, e.text);
        hide_cursor();
        return 1;
      }
      case KEY_TAB:
        browser.has_keys = true;
        break;
      case KEY_ESC:
        hide_cursor();
        return 0;
      case KEY_ALT_X:
      case KEY_CTRL_C:
        exit_prog(0);
      default:
        break;
    }
  }
}

void make_suggestions(const char* source) {
  DestDialogueState& d = unpack.dest;
  const std::string drive(1, unpack.browser.drive);
  // The source below its drive's root, under at most eight characters of
  // the configured root, as long as a slot holds.
  std::string s = std::string(config.UNZIP_ROOT).substr(0, 8) + "\\" +
                  (strlen(source) > 3 ? source + 3 : "");
  s.resize(std::min(s.size(), SLOT_MAX));
  // The archive's extension goes (a dot in a directory name stays).
  size_t dot = s.rfind('.');
  // A dot is cut only when it lies in the last name, so "V1.2\PKG" stays whole.
  if (dot != std::string::npos && dot >= host::file_name_start(s)) s.erase(dot);

  // root\first\...\last\name
  const std::vector<std::string_view> parts = host::path_parts(s);
  // k counts the separators. A source at the drive root gives k = 1, so only s and the last
  // destination are offered, while three or more levels give five slots.
  const size_t k = parts.size() - 1;
  const std::string root(parts.front()), name(parts.back());
  int n = 0;
  for (auto& suggestion : d.suggestions) suggestion.clear();
  if (k >= 2) d.suggestions[n++] = drive + ":\\" + root + "\\" + name;
  if (k >= 3) {
    d.suggestions[n++] = drive + ":\\" + root + "\\" + std::string(parts[1]) + "\\" + name;
    d.suggestions[n++] = drive + ":\\" + root + "\\" + std::string(parts[k - 1]) + "\\" + name;
  }
  d.suggestions[n++] = drive + ":\\" + s;
  // The last destination may be empty; suggest_menu never stops on an empty slot when moving down.
  d.suggestions[n++] = d.last_destination;
  d.shown = 0;
}

std::string suggest_menu(int direction) {
  DestDialogueState& d = unpack.dest;
  const int slots = static_cast<int>(d.suggestions.size());
  if (direction < 0) {
    // Up from the first slot wraps to the last non-empty slot. Down onto an empty slot or past the
    // end wraps to slot 0.
    if (--d.shown < 0) {
      d.shown = slots - 1;
      while (d.shown > 0 && d.suggestions[d.shown].empty()) --d.shown;
    }
  } else if (direction > 0) {
    if (++d.shown >= slots || d.suggestions[d.shown].empty()) d.shown = 0;
  }
  std::string& shown = d.suggestions[d.shown];
  // The stored suggestion itself gets the browser's drive letter, so later calls return it with
  // that drive too.
  if (!shown.empty()) shown[0] = unpack.browser.drive;
  return shown;
}

std::string trim_dir(const char* dir_name, int gap, int position) {
  (void)position;  // always 1: the tail is kept
  size_t len = strlen(dir_name);
  if (gap < 4 || len <= static_cast<size_t>(gap)) return dir_name;
  // Keeps the last gap - 3 characters and starts them at their first backslash if there is one.
  // For example, "ab\cdef\ghi" with gap 8 keeps "f\ghi" and returns "...\ghi".
  const char* tail = dir_name + len - (gap - 3);
  const char* slash = strchr(tail, '\\');
  return std::string("...") + (slash ? slash : tail);
}

void init_scrn(int phase) {
  static const char* const titles[4] = {"Unzip: Destination Query", "Unzip: Uncompressing File",
                                        "Copy: Destination Query", "Copy: Copying File"};
  cls();
  // An out-of-range phase is clamped and stored, so help_scrn1 and the resize redraw see the phase
  // that was drawn.
  unpack.dest.phase = std::clamp(phase, 0, 3);
  const int shown = unpack.dest.phase;
  const char* title = tr(titles[shown]);
  set_attrib(colour::TITLE);
  clear_row(1);
  // Centres the title: an 80-column screen and a 24-character title give column 28.
  int col = std::max(0, (video_cols() - static_cast<int>(strlen(title))) / 2);
  pstring(1, col, "%s", title);

  // Only the two query phases get the bars, labels, free space and browser box; phases 1 and 3
  // show just the title.
  if (shown == 0 || shown == 2) {
    draw_cmmnd_bar();
    set_attrib(colour::GREYED_BAR);
    pstring(bar_row(), 1, "%s", tr("<S>-Srch  <R>-Rev Srch"));
    draw_screen_legend(tr(shown == 0 ? cmmd_str1 : cmmd_str2));
    set_attrib(colour::DIALOGUE);
    pstring(4, 19, "%s", tr("Source:"));
    pstring(7, 19, "%s", tr("Destination:"));
    pstring(12, 10, "%s", tr("Current Directory:"));
    pstring(12, 50, "%s", tr("Avail Diskspace"));
    draw_free_space();
    prn_dirfile_box();
  }
  video_update();
}

void help_scrn1() {
  help_head();
  // Phase 2 gets the copy wording; any other phase gets the unzip wording.
  host::con_puts(tr(unpack.dest.phase == 2 ? "Copy Menu: Directory name edit.\n\n"
                                           : "Unzip Menu: Directory name edit.\n\n"));
  help_lines({"Left Arrow  - Move cursor left one character.\n",
                    "Right Arrow - Move cursor right one character.\n",
                    "Up Arrow    - Suggest the last directory used for unzip.\n",
                    "Down Arrow  - Suggest other destination directories.\n",
                    "Home        - Jump to beginning of line.\n",
                    "End         - Jump to end of line.\n"});
  host::con_puts("\n");
  help_lines({"TAB         - Switch to directory browser window.\n",
                    "ESC         - Abort back to the file index menu.\n",
                    "Alt-X       - Exit the view program.\n"});
  host::con_puts(tr(unpack.dest.phase == 2 ? "Enter       - Begin copy the selected file.\n"
                                           : "Enter       - Begin uncompress the selected file.\n"));
  help_end();
}
