// The word lookup screen: the word prompt, the search into a temporary
// index (a report file named for the run, "lk1a2b3c._qx") with progress
// and Esc, and the list of matches in the scroll view, from which a match
// opens in the file viewer at its line.
//
// The prompts, the progress display and the questions are shown as they
// are; only the command bar and the help screen pass through tr.
#include "stlookup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "colours.h"
#include "config.h"
#include "console.h"
#include "datadef.h"
#include "dirscan.h"
#include "display.h"
#include "dosint.h"
#include "dospath.h"
#include "file.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "lookup.h"
#include "stvwfile.h"
#include "utils.h"
#include "video.h"
#include "view.h"

namespace {

constexpr int WORD_MAX = 79;

// Longest path of the temporary index.
constexpr size_t INDEX_PATH_MAX = 79;

// The screen's state.
struct LookupScreenState {
  std::string lkup_index_fname;  // where the temporary index goes
  bool init = false;             // lkup_index_fname and the search's prefix are set
  bool progress_shown = false;   // the progress lines stand below the cursor
  WordSearch search;             // the current word's search, resumed by F8
  DirectScan tree_scan;          // the same over a tree without a database
};
LookupScreenState state;
constexpr char cmmd_str[] = " <Enter>-View File <F7>-Search Another Word <F8>-Find More Occur";

void bell() { host::con_puts("\a"); }

void show_cursor(bool on) {
  host::console().set_cursor_shape(on ? host::CursorShape::Underline : host::CursorShape::Hidden);
}

void press_any_key() {
  host::con_puts("Press any key to continue...");
  get_char();
}

bool entry_exists(const std::string& name) { return !name.empty() && find_file(name.c_str()); }

// Puts the index's name in a directory into lkup_index_fname; false when
// the name would not fit (a cut name would be another file's).
bool index_in(const std::string& dir) {
  // A host directory ("/tmp") is joined the host's way.
  std::string sep = dir[0] == '/' ? "/" : "\\";
  if (host::is_dos_slash(dir.back())) sep = "";
  std::string name = dir + sep + lookup_report_name();
  if (name.size() > INDEX_PATH_MAX) return false;
  state.lkup_index_fname = name;
  return true;
}

void make_filename() {
  if (entry_exists("C:\\qxcdrom") && index_in("C:\\qxcdrom")) return;
  for (const char* var : {"TEMP", "TMP"}) {
    const char* v = std::getenv(var);
    if (v && entry_exists(v) && index_in(v)) return;
  }
  index_in("C:\\");
}

// Free bytes where the temporary index goes: its drive, or (for a host
// directory from TEMP or TMP) the file system that holds it.
long index_free_space() {
  if (char drive = host::path_drive(state.lkup_index_fname)) return avail_dspace(drive);
  std::string dir = host::dir_part(state.lkup_index_fname);
  return static_cast<long>(host::free_space(dir.empty() ? "." : dir));
}

std::string index_free_text() {
  if (char drive = host::path_drive(state.lkup_index_fname)) return get_avail_dspace(drive);
  return std::string(comma_num(index_free_space())) + " Bytes";
}

void remove_index() { host::remove_file(state.lkup_index_fname); }

// Row 1: "Word Lookup: " and the title, centred, bright green on blue.
void prnt_titlebar(const std::string& title) {
  std::string text = "Word Lookup: " + title;
  int col = video_cols() / 2 - 2 - static_cast<int>(title.size() + 13) / 2;
  if (col < 0 || col + static_cast<int>(text.size()) > video_cols()) col = 0;
  set_attrib(colour::TITLE);
  clear_row(1);
  pstring(1, col, "%s", text.c_str());
}

void init_scrn(const std::string& word) {
  std::string title = state.search.more_occur() ? "Press F8 For More Occur Of '" + word + "'" : word;
  prnt_titlebar(title);
  draw_cmmnd_bar();
  draw_screen_legend(tr(cmmd_str));
  video_update();
}

// The word prompt: the word typed (at most WORD_MAX characters), or nothing
// when the search is not to be made.
std::optional<std::string> get_word() {
  cls();
  prnt_titlebar("");
  video_update();
  ScreenLayer dialogue(video_rows(), video_cols(), true);
  show_cursor(true);
  host::con_text_attr(colour::attr_byte(colour::PLAIN));
  host::con_goto(2, 0);
  if (!std::isalpha(static_cast<unsigned char>(config.LOOKUP_DATABASE[0])) &&
      !direct_scan_available()) {
    host::con_puts("This cdrom does not support the word lookup function.\n");
    press_any_key();
    show_cursor(false);
    return std::nullopt;
  }
  host::con_puts("This function will allow you to search for occurrences of a word\n");
  host::con_puts("on the entire cdrom.\n\n");
  host::con_puts("Enter a word: ");
  std::string input = host::con_gets(WORD_MAX);
  host::con_puts("\n\n");

  bool ok = !input.empty();
  for (unsigned char c : input) {
    if (!std::isalnum(c) || c >= 128) {
      host::con_printf("\"%s\" is not a valid search word.\n", input.c_str());
      ok = false;
      break;
    }
  }
  if (ok && input.size() < 3) {
    host::con_printf("The pattern '%s' only consists of %d character(s).\n\n", input.c_str(),
                     static_cast<int>(input.size()));
    host::con_puts("It is recommanded that you search the entire cdrom only with words\n");
    host::con_puts("that are at least 3 characters in length.\n\n");
    host::con_puts("Do you wish to continue with the search anyway (Y/N)? [N] ");
    for (;;) {
      int c = get_char();
      if (c >= 'A' && c <= 'Z') c += 32;
      if (c == '\r' || c == '\n' || c == 'n' || c == KEY_ESC) {
        host::con_puts("n");
        host::con_puts("\n\n");
        ok = false;
        break;
      }
      if (c == 'y') {
        host::con_puts("y\n\n");
        break;
      }
      bell();
    }
  }
  show_cursor(false);
  if (!ok) {
    host::con_puts("Aborting search.\n");
    press_any_key();
    return std::nullopt;
  }
  return input;
}

constexpr int PROGRESS_ROWS = 3;

// Progress after each searched file; Esc stops the search.  Other keys
// typed meanwhile are kept for the list, in order.
int display_poll(int matches, long fsize) {
  int row = 0, col = 0;
  host::console().get_cursor(row, col);
  state.progress_shown = true;
  host::con_puts("Press ESC to stop the search...\n");
  host::con_printf("Matches found: %d\n", matches);
  host::con_printf("Index file size: %ld\n", fsize);
  host::con_goto(row, col);
  while (host::con_kbhit()) {
    int c = host::con_getch();
    if (c == KEY_ESC) return 1;
    kb_queue_key(c);
  }
  return 0;
}

// Searches the database into the temporary index; the number of matching
// lines written (0: nothing to show).
int create_index(const std::string& word) {
  cls();
  prnt_titlebar("Searching '" + word + "'");
  video_update();
  ScreenLayer dialogue(video_rows(), video_cols(), true);
  host::con_text_attr(colour::attr_byte(colour::PLAIN));
  host::con_goto(2, 0);
  host::con_puts("Please wait...\n\n");
  host::con_printf("Creating temporary index file: %s\n", state.lkup_index_fname.c_str());
  host::con_printf("Available disk space: %s.\n", index_free_text().c_str());
  long f = index_free_space();
  if (f < 3000) {
    host::con_puts("\n");
    host::con_puts("You don't have enough free disk space to use this function.\n");
    press_any_key();
    return 0;
  }
  if (f > 102000) {
    state.search.set_fsize_limit(100000);
    host::con_puts("Setting maximum size of index file at 100,000 bytes\n");
  } else {
    state.search.set_fsize_limit(f / 2);
    host::con_printf("Setting maximum size of index file at %s bytes\n", comma_num(f / 2));
  }
  host::con_puts("\n");
  state.search.set_poll_func(display_poll);
  FILE* out = host::open_file(state.lkup_index_fname, "w");
  if (!out) {
    host::con_error(std::string("Can't open file ") + state.lkup_index_fname + "\n.");
    press_any_key();
    return 0;
  }
  state.progress_shown = false;
  // A tree without a database is searched file by file.
  int result = direct_scan_available()
                   ? state.tree_scan.direct_scan_hook(state.search, out, word.c_str())
                   : state.search.lk_extern_hook(out, word.c_str(), config.LOOKUP_DATABASE);
  std::fclose(out);
  if (result == 0) {
    // The message takes the place of the progress lines, not part of them.
    if (state.progress_shown) {
      int row = 0, col = 0;
      host::console().get_cursor(row, col);
      for (int k = 0; k < PROGRESS_ROWS; ++k) {
        host::con_goto(row + k, 0);
        host::con_printf("%79s", "");
      }
      host::con_goto(row, col);
    }
    host::con_puts("No more occurrences found.\n");
    press_any_key();
  }
  return result;
}

int never_abort(int) { return 0; }

// Reads the index line at offset: at most 255 characters.
std::string index_line(long offset) {
  std::string s;
  set_current_offset(offset);
  while (s.size() < 255) {
    int c = get_next_char();
    if (c < 0 || c == '\n' || c == 0x1A) break;
    s += static_cast<char>(c);
  }
  return s;
}

// The file named by the banner above offset, or "".
std::string find_filename(long offset) {
  long at = static_cast<long>(reverse_search_file(offset, "\n*", never_abort));
  long banner;
  if (at >= 0) {
    banner = at + 1;
  } else {
    set_current_offset(0);
    if (get_next_char() != '*') return "";
    banner = 0;
  }
  // A path with blanks is quoted in the banner.
  std::string text = index_line(banner).substr(0, 79);
  size_t p = text.find("File: ");
  if (p == std::string::npos) return "";
  std::string name = text.substr(p + 6);
  if (!name.empty() && name[0] == '"') {
    size_t close = name.find('"', 1);
    return close == std::string::npos ? "" : name.substr(1, close - 1);
  }
  size_t end = name.find_first_of("* ");
  if (end != std::string::npos) name.resize(end);
  return name;
}

// Views a matched file; a language chosen inside the viewer shows on the
// list's bars at once.
void open_match(const std::string& name, long line_no, bool at_line, const std::string& word) {
  if (name.empty() || !find_file(name.c_str())) {
    bell();
    return;
  }
  std::string fname = name;  // the viewer takes a writable name
  std::string language = get_lang_type();
  scrollview_savescrn();
  if (at_line) vwfile_init_position(2, line_no);
  viewfile(fname.data());
  scrollview_loadscrn();
  if (language != get_lang_type()) init_scrn(word);
}

void view_textfile(const std::string& word) {
  long offset = cursor_start_offset();
  if (offset < 0 || offset >= static_cast<long>(get_filesize())) return;
  set_current_offset(offset);
  int first = get_next_char();
  if (first == ' ' || first == '\n' || first == '\r' || first < 0) return;
  std::string line = index_line(offset);
  std::string name = find_filename(offset);
  if (line.rfind("Line #", 0) == 0) {
    open_match(name, std::atol(line.c_str() + 6), true, word);
  } else if (line[0] == '*' || line[0] == '~') {
    open_match(name, 0, false, word);
  }
}

// Esc on the list: 0 to leave, 1 to stay.
int find_more_check(const std::string& word) {
  if (!state.search.more_occur()) return 0;
  cls();
  ScreenLayer dialogue(video_rows(), video_cols(), true);
  show_cursor(true);
  host::con_text_attr(colour::attr_byte(colour::PLAIN));
  host::con_goto(0, 0);
  host::con_printf("There are still more occurrences of the word '%s' not listed \n", word.c_str());
  host::con_puts("because of the limit on the size of the index file.\n\n");
  host::con_puts("Do you wish to exit the word lookup function and\n");
  host::con_puts("discontinue your search (Y/N)? [Y] ");
  int answer = 0;
  for (;;) {
    int c = get_char();
    if (c == '\n' || c == '\r' || c == 'y' || c == 'Y' || c == KEY_ESC) {
      host::con_puts("Y");
      answer = 0;
      break;
    }
    if (c == 'n' || c == 'N') {
      host::con_puts("N");
      answer = 1;
      break;
    }
    bell();
  }
  show_cursor(false);
  if (answer == 1) {
    host::con_puts("\n\n");
    host::con_puts("You may press F8 at the word-lookup index menu to list\n");
    host::con_puts("the next group of matches.\n\n");
    press_any_key();
  }
  return answer;
}

void help_scrn() {
  help_head();
  help_lines({"Word Lookup:\n\n", "Up Arrow    - Prev line.\n", "Down Arrow  - Next line.\n",
              "PgUp        - Prev Page.\n", "PgDn        - Next Page.\n",
              "Home        - Jump to beginning of list.\n", "End         - Jump to end of list.\n"});
  // The keys of less take the place of the blank line, so the page fits
  // 24 rows.
  host::con_puts(tr("j k g G q   - Down, Up, Home, End and Esc, as in less.\n"));
  help_lines({"Enter       - View text file.\n", "F7          - Lookup another word.\n",
              "F8          - Find more occurrences of the same word.\n",
              "S, F10      - Search for a pattern.\n", "R, F9       - Reverse search for a pattern.\n",
              "ESC         - Abort back to previous menu.\n", "Alt-X       - Exit the view program.\n"});
  help_end();
}

// Searches into a fresh temporary index and lists it in the scroll view;
// false, with the index removed, when there is nothing to show.
bool search_and_list(const std::string& word) {
  remove_index();
  if (!create_index(word)) {
    remove_index();
    return false;
  }
  if (!scrollview_init(state.lkup_index_fname.data(), TRUE, 1)) {
    remove_index();
    return false;
  }
  init_scrn(word);
  return true;
}

// Closes the list and removes its temporary index.
void close_list() {
  scrollview_done();
  remove_index();
}

}  // namespace

void word_lookup() {
  if (!state.init) {
    make_filename();
    state.search.set_file_prefix(std::string(1, config.cdrom_drive) + ":");
    state.init = true;
  }
  // The screen's own layer: the layers under it are not drawn again.
  ScreenLayer own(Layer::Screen, nullptr);
  std::optional<std::string> typed = get_word();
  if (!typed) return;
  std::string word = *typed;
  state.search.new_lkword();
  if (!search_and_list(word)) return;
  ScrollScreen layout([&word] { init_scrn(word); });
  for (;;) {
    int c = scrollview();
    switch (c) {
      case KEY_ENTER:
      case '\n':
        view_textfile(word);
        break;
      case KEY_F7: {
        std::optional<std::string> next = get_word();
        if (!next) {
          init_scrn(word);
          display();
          break;
        }
        word = *next;
        state.search.new_lkword();
        close_list();
        if (!search_and_list(word)) return;
        break;
      }
      case KEY_F8:  // the same word, from after the last file searched
        close_list();
        if (!search_and_list(word)) return;
        break;
      case '?':
      case 'h':
      case 'H':
        help_scrn();
        break;
      case ' ':
        unget_char(KEY_PGDN);
        break;
      case KEY_ALT_X:
      case KEY_CTRL_C:
        close_list();
        exit_prog(1);
      case KEY_ESC:
        if (find_more_check(word) == 0) {
          close_list();
          return;
        }
        display();
        init_scrn(word);
        break;
      default:  // F5, F6 and every other key
        break;
    }
  }
}

void stlookup_reset() { state = LookupScreenState{}; }
