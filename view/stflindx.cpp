// The directory index browser: index screens over the disc's index files,
// the entry under the bar resolved to a full path and acted on, the global
// index, the help screens and the language change of index screens.
#include "stflindx.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "colours.h"
#include "config.h"
#include "console.h"
#include "display.h"
#include "dospath.h"
#include "file.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "plaindir.h"
#include "rockridg.h"
#include "stlookup.h"
#include "stunzip.h"
#include "stvwfile.h"
#include "utf8text.h"
#include "utils.h"
#include "video.h"
#include "view.h"

const char* const default_index = "00_index.txt";

namespace {


// "\npath: " as the backward scan meets it.
const char srch_target[8] = " :htap\n";
const char cmmd_str1[65] = " <Enter>-Select  <F7>-Word Lookup  <C>-Copy  <Alt-G>-Swtch Index";
const char cmmd_str2[65] = " <Enter>-View File/Exec Program <Alt-R>-Remove Current Directory";

// The names of the global index, the newer one first.
const char* const global_index_new = "00global.txt";
const char* const global_index_old = "00_index.txt";

// Longest header directory read from a global index: with a backslash in
// front and one behind it, a directory fits 79 characters.
constexpr size_t HDR_WORD_MAX = 77;

// The browser's state.
struct BrowserState {
  // Path of the global index as last chosen by Alt-G; a screen whose open
  // file has exactly this path reads its entries with the global index's
  // rules.
  char global_index_path[80] = "";
  // Where the global index's bar stood when it was left: the start of the
  // entry under it and its screen row.
  long global_bar_offset = 0;
  int global_bar_row = 2;
};
BrowserState browser;

// Screens and dialogues of other modules reached from the index screens.
void word_lookup_screen() { word_lookup(); }
void copy_dialogue(char* path) { copyfile(path); }
void uncompress_dialogue(char* path) { unzip(path); }

// A path of the disc as one quoted argument of a command line.
std::string quoted_host_path(const char* dos_path) {
  std::string h = host::to_host_path(dos_path);
  return h.empty() ? std::string() : host::shell_quote(h);
}

// Keys typed while a program that ended at once was thought to be running
// are thrown away.
void discard_waiting_keys() {
  kb_buffer_flush();
  while (host::con_kbhit()) host::con_getch();
}

// Runs a disc program in its own directory (f_EXE).  The process has one
// working directory, so the program's drive is current while it runs; the
// drive and directory current before come back afterwards, and the
// program's drive keeps the program's directory as its current one.
void run_program(char* filename) {
  video_done();
  char prev_drive = host::current_drive();
  std::string prev_place = host::current_dos_dir();
  std::string dir = host::program_dir(filename);
  bool changed = !dir.empty() && host::set_current_dir(dir);
  if (char drive = host::path_drive(dir); changed && drive && drive != prev_drive)
    host::set_current_drive(drive);

  std::string cmd = quoted_host_path(filename);
  time_t start = time(nullptr);
  if (!cmd.empty()) host::run_command(cmd);
  time_t stop = time(nullptr);
  bool at_once = difftime(stop, start) < 2.0;
  if (at_once) {
    if (winexe_check(filename)) {
      printf(tr_fmt("File %s is a windows program.\n"), filename);
      fputs(tr("Please run this program through File Manager in Windows.\n"), stdout);
      fflush(stdout);
    }
    sleep(3);
  }
  if (changed) {
    if (prev_drive != 0 && host::current_drive() != prev_drive) host::set_current_drive(prev_drive);
    host::set_current_dir(prev_place);
  }
  video_init();
  // Keys typed meanwhile reach the program only once the console reads
  // them key by key again.
  if (at_once) discard_waiting_keys();
}

// Opens a file with the program configured for its name (f_PROG).
void run_configured(char* filename, char* file_ext) {
  host::con_clear();
  const char* prog = prog_lookup(file_ext);
  if (prog == nullptr) return;
  std::string program = prog;

  char prev_drive = host::current_drive();
  std::string prev_place = host::current_dos_dir();
  if (char drive = host::path_drive(program); drive && drive != prev_drive)
    host::set_current_drive(drive);
  std::string prev_dir = host::current_dos_dir();
  std::string first_word = program.substr(0, program.find(' '));
  std::string dir = host::program_dir(first_word);
  bool changed = !dir.empty() && host::set_current_dir(dir);

  std::string resolved = host::resolve_program(program);
  std::string arg = quoted_host_path(filename);
  std::string failure;
  if (resolved.empty()) {
    failure = std::string(tr("Cannot find the program")) + " " + first_word + ".";
  } else if (!arg.empty()) {
    host::console().suspend();
    host::run_command(resolved + " " + arg);
    host::console().resume();
  }
  wait_key_after_program(failure);

  if (changed) host::set_current_dir(prev_dir);
  if (prev_drive != 0) {
    if (host::current_drive() != prev_drive) host::set_current_drive(prev_drive);
  } else {
    host::set_current_dir(prev_place);
  }
  video_init();
}

// Opens a directory's index as a nested screen (f_DIR).
void enter_directory(char* filename) {
  std::string dir = filename;
  if (dir.empty()) return;
  if (!host::is_dos_slash(dir.back())) dir += '\\';
  char title[NAME_BUF + 16];
  snprintf(title, sizeof title, "Directory %s", dir.c_str());
  char index[SCRN_FNAME_LEN];
  snprintf(index, sizeof index, "%s", host::join_path(dir, tr(default_index)).c_str());
  if (!find_file(index))
    snprintf(index, sizeof index, "%s", host::join_path(dir, "00_index.txt").c_str());
  if (!find_file(index)) {
    // A tree without a disc configuration lists such a directory itself.
    if (plain_dir_session()) view_generated_index(dir, title);
    return;
  }
  view_index(index, title);
}

// Shows a text file, its copy in the current language when there is one.
void view_text(char* filename) {
  char name[SCRN_FNAME_LEN];
  std::string translated = trans_txtfile(filename);
  snprintf(name, sizeof name, "%s",
           !translated.empty() && find_file(translated.c_str()) ? translated.c_str() : filename);
  viewfile(name);
}

// The keys the directory index and the global index answer alike: help,
// Space as PgDn, the language keys, the word lookup, and the end of the
// program.  FALSE for every other key.
bool index_screen_key(int c) {
  switch (c) {
    case '?':
    case 'h':
    case 'H':
      help_scrn(1);
      return true;
    case ' ':
      unget_char(KEY_PGDN);
      return true;
    case KEY_F5:
    case KEY_F6:
      swap_index_file(c);
      return true;
    case KEY_F7: {
      std::string language = get_lang_type();
      scrollview_savescrn();
      word_lookup_screen();
      // A language chosen inside the lookup: this screen follows it.
      if (language != get_lang_type()) swap_index_stack();
      scrollview_loadscrn();
      return true;
    }
    case KEY_ALT_X:
    case KEY_CTRL_C:
      scrollview_done();
      exit_prog(1);
    default:
      return false;
  }
}

// True when the open file is the global index as Alt-G last chose it.
bool on_global_index() {
  return browser.global_index_path[0] != '\0' &&
         strcmp(get_filename(), browser.global_index_path) == 0;
}

// The header directory whose name begins at `word_at` of the open file.
HeaderDir header_dir_at(long word_at) {
  HeaderDir header;
  std::string word = get_nextword(word_at);
  if (word.empty()) return header;
  if (word.size() > HDR_WORD_MAX) {
    header.too_long = true;
    return header;
  }
  header.path = word[0] == '\\' ? word : "\\" + word;
  if (header.path.size() > 1 && header.path.back() != '\\') header.path += '\\';
  return header;
}

// The directory of the line that starts at `line` in the open file when it
// is a header line: "path:" in any case, exactly one blank, the directory.
std::optional<HeaderDir> is_header_line(long line) {
  if (line < 0 || line + 6 > static_cast<long>(get_filesize())) return std::nullopt;
  set_current_offset(line);
  for (const char* p = "path: "; *p; ++p) {
    int c = get_next_char();
    if (c < 0 || tolower(c) != *p) return std::nullopt;
  }
  if (get_next_char() == ' ') return std::nullopt;
  return header_dir_at(line + 6);
}

// Start of the first header line of the open file naming the directory
// `dir` (as back_search_dirname gives it, compared without regard to case);
// -1 when there is none.
long find_header_line(const std::string& dir) {
  long size = static_cast<long>(get_filesize());
  long line = 0;
  while (line < size) {
    std::optional<HeaderDir> header = is_header_line(line);
    if (header && strcasecmp(header->path.c_str(), dir.c_str()) == 0) return line;
    long at = static_cast<long>(search_file(line, "\npath: ", do_nothing));
    if (at < 0) break;
    line = at + 1;
  }
  return -1;
}

}  // namespace

// ------------------------------------------------------------------ screens

void view_index(char* path_name, char* title) {
  if (!scrollview_init(path_name, TRUE, TRUE)) return;
  init_scrn(title, FALSE);
  ScrollScreen layout([title] { init_scrn(title, FALSE); });
  for (;;) {
    std::string base_dir = index_base_dir(path_name);
    int c = check_key(base_dir.data());
    if (index_screen_key(c)) continue;
    if (c == KEY_ALT_G) {
      std::string language = get_lang_type();
      scrollview_savescrn();
      view_global_index();
      // A language chosen in the global index: this screen follows it.
      if (language != get_lang_type()) swap_index_stack();
      scrollview_loadscrn();
    } else if (c == KEY_ESC) {
      scrollview_done();
      return;
    }
  }
}

void view_global_index() {
  char drive = config.cdrom_drive;
  bool found = false;
  // A name cut to fit the buffer would be another file's.
  auto try_name = [&](const char* name) {
    char* path = browser.global_index_path;
    const size_t size = sizeof browser.global_index_path;
    int n = snprintf(path, size, "%c:\\%s", drive, name);
    return n >= 0 && static_cast<size_t>(n) < size && find_file(path);
  };
  if (config.GLB_INDX[0] != '\0') {
    found = try_name(tr(config.GLB_INDX));
  } else {
    for (const char* name : {tr(global_index_new), global_index_new, tr(global_index_old),
                             global_index_old})
      if ((found = try_name(name))) break;
  }
  if (!found) return;

  char title[120];
  snprintf(title, sizeof title, "%s Global File Index", config.DISC_TITLE);
  if (!scrollview_init(browser.global_index_path, TRUE, 0)) return;
  init_scrn(title, FALSE);
  ScrollScreen layout([&title] { init_scrn(title, FALSE); });
  if (browser.global_bar_offset < 0 || browser.global_bar_offset >= get_filesize() ||
      browser.global_bar_row < 2 || browser.global_bar_row > last_view_row())
    algn_page(0, 2);
  else
    algn_page(browser.global_bar_offset, browser.global_bar_row);
  display();
  video_update();

  for (;;) {
    char dir[80];
    snprintf(dir, sizeof dir, "%c:", drive);
    int c = check_key(dir);
    if (index_screen_key(c)) continue;
    if (c == KEY_ESC || c == KEY_ALT_G) {
      browser.global_bar_offset = cursor_start_offset();
      browser.global_bar_row = cursor_start_line();
      scrollview_done();
      return;
    }
  }
}

// ------------------------------------------------ shared by index screens

int check_key(char* dir) {
  int c = scrollview();
  if (c != KEY_ENTER && c != '\n' && c != 'C' && c != 'c' && c != 'V' && c != 'v') return c;

  long start = cursor_start_offset();
  const std::string word = get_nextword(start);

  // The base directory: the index file's own path, or for the global index
  // the disc drive and the header directory above the entry.
  char base[NAME_BUF];
  bool names_nothing = false;
  if (on_global_index()) {
    snprintf(base, sizeof base, "%c:", config.cdrom_drive);
    if (config.GLB_INDX[0] == '\0') {
      HeaderDir header = back_search_dirname(start);
      if (header.too_long) names_nothing = true;
      snprintf(base + 2, sizeof base - 2, "%s", header.path.c_str());
    }
  } else {
    // A cut base directory would resolve names in another directory.
    if (strlen(dir) >= sizeof base) names_nothing = true;
    snprintf(base, sizeof base, "%s", dir);
  }

  const ResolvedName entry = construct_path(base, word);
  char name[NAME_BUF];
  snprintf(name, sizeof name, "%s", entry.name.c_str());
  // Room for the backslash file_type appends to a directory.
  char path[NAME_BUF + 1];
  snprintf(path, sizeof path, "%s", entry.path.c_str());
  // A name with wildcards would stand for other files than itself.
  if (names_nothing || strpbrk(name, "*?") != nullptr) path[0] = '\0';

  scrollview_savescrn();
  int type = path[0] ? file_type(path, name) : f_NONEXIST;
  if (config.multidiscs_set && type == f_NONEXIST && strlen(path) > 2) {
    int disc = in_another_disc(path);
    if (disc != 0) {
      if (swap_disc(disc, path) == 0) {
        scrollview_loadscrn();
        return c;
      }
      type = file_type(path, name);
    }
  }

  switch (c) {
    case KEY_ENTER:
    case '\n':
      if (type != f_NONEXIST) check_action(type, path, name);
      break;
    case 'C':
    case 'c':
      if (type != f_NONEXIST && type != f_DIR) copy_dialogue(path);
      break;
    default:  // V
      if (type != f_NONEXIST && type != f_DIR) view_zip(path);
      break;
  }
  scrollview_loadscrn();
  return c;
}

std::string get_nextword(long start_offset) {
  if (start_offset < 0 || start_offset > get_filesize()) return "";
  set_current_offset(start_offset);
  int c = get_next_char();
  while (c == ' ' || c == '\t' || c == '\b') c = get_next_char();
  // A name in double quotes runs to the closing quote, blanks included;
  // else to the first blank, control character, "{", "|", "}", "~" or
  // 127.  Bytes from 128 on belong to the name (accented letters in code
  // page 437 or UTF-8).
  const bool quoted = c == '"';
  if (quoted) c = get_next_char();
  auto in_name = [quoted](int ch) {
    if (quoted) return ch >= 0 && ch != '"' && ch != '\n';
    return (ch >= 33 && ch <= 122) || ch >= 128;
  };
  std::string name;
  while (in_name(c)) {
    if (name.size() == NAME_BUF - 1) return "";  // longer than any name: names nothing
    name += static_cast<char>(c == '/' ? '\\' : c);
    c = get_next_char();
  }
  return name;
}

HeaderDir back_search_dirname(long offset) {
  if (offset < 0 || offset > get_filesize()) return {};
  // Back to the nearest "\npath: " (in any case), or to "path: " at the
  // start of the file.
  set_current_offset(offset);
  int matched = 0;
  for (;;) {
    int c = get_prev_char();
    if (c < 0) return matched == 6 ? header_dir_at(6) : HeaderDir{};
    if (tolower(c) == srch_target[matched]) {
      if (++matched == 7) return header_dir_at(static_cast<long>(get_current_offset()) + 7);
    } else {
      matched = 0;
    }
  }
}

ResolvedName construct_path(const std::string& dir, const std::string& next_word) {
  ResolvedName entry{host::to_backslashes(next_word), ""};
  const std::string& name = entry.name;
  if (name.size() > 1 && name.back() == '\\') entry.name.pop_back();
  if (name.empty() || dir.size() < 2) return entry;

  std::string result;
  if (host::path_drive(name) && name.size() > 2 && name[2] == '\\') {
    result = name;
  } else {
    // Rooted names start at the drive's root; relative ones in the
    // directory of dir (a bare drive stands for its root).
    std::string base = dir.substr(0, 2);
    if (name[0] != '\\') {
      std::string_view d = host::dir_prefix(std::string_view(dir).substr(2));
      base += d.empty() ? std::string_view("\\") : d;
    }
    if (config.rockridge_disc) {
      if (auto real = get_real_filename(base.c_str(), name.c_str())) result = *real;
    }
    if (result.empty()) {
      if (name[0] == '\\' && base.back() == '\\') base.pop_back();
      result = base + name;
    }
  }
  if (result.size() < NAME_BUF) entry.path = result;
  return entry;
}

void swap_index_file(int key) {
  scrollview_savescrn();
  if (key == KEY_F5) {
    prnt_wait(WaitBackdrop::Screen);
    select_language(nullptr);
  } else {
    toggle_language();
  }
  swap_index_stack();
  scrollview_loadscrn();
}

void swap_index_stack() {
  prnt_wait(WaitBackdrop::Screen);
  char* fname = nullptr;
  long* saved_offset = nullptr;
  std::vector<uint16_t>* btm = nullptr;
  scrollview_hackscrn(&fname, &saved_offset, &btm);
  if (fname == nullptr || saved_offset == nullptr || btm == nullptr) return;

  std::string old = fname;
  std::string dir(host::dir_prefix(old));
  if (!host::extension(old).empty()) {
    std::string english = std::string(host::name_stem(old)) + ".txt";
    std::string target = dir + tr(english.c_str());
    if (!find_file(target.c_str())) target = dir + english;
    if (find_file(target.c_str()) && target.size() < SCRN_FNAME_LEN &&
        try_open_file(target.c_str(), nullptr)) {
      close_file();
      // The same entry in the new file: its name, below the same header;
      // on a header line of the global index, the same header line.
      bool global = old == browser.global_index_path;
      std::string name;
      std::string hdr;
      bool on_header = false;
      if (try_open_file(old.c_str(), nullptr)) {
        name = get_nextword(*saved_offset);
        if (global) {
          std::optional<HeaderDir> header = is_header_line(*saved_offset);
          on_header = header.has_value();
          hdr = on_header ? header->path : back_search_dirname(*saved_offset).path;
        }
        close_file();
      }
      // A generated index is written again, in the new language.
      regenerate_index(old.c_str());

      long found_at = 0;
      try_open_file(target.c_str(), nullptr);
      long size = static_cast<long>(get_filesize());
      if (on_header) {
        long h = find_header_line(hdr);
        if (h >= 0) found_at = h;
      } else if (!name.empty() && size > 0) {
        long from = 0;
        if (!hdr.empty()) {
          long h = find_header_line(hdr);
          if (h >= 0) from = h;
        }
        // Listed under another header in this file: from the top.
        auto find_entry = [from](const std::string& pattern) {
          long at = static_cast<long>(search_file(from, pattern.c_str(), do_nothing));
          if (at < 0 && from > 0) at = static_cast<long>(search_file(0, pattern.c_str(), do_nothing));
          return at;
        };
        long at = find_entry("\n" + name);
        if (at < 0) at = find_entry("\n\"" + name);  // a name in quotes
        if (at >= 0 && at + 1 < size) found_at = at + 1;
      }
      close_file();

      *saved_offset = found_at;
      snprintf(fname, SCRN_FNAME_LEN, "%s", target.c_str());
      if (global) {
        snprintf(browser.global_index_path, sizeof browser.global_index_path, "%s",
                 target.c_str());
      }
    }
  }

  std::string leaf(host::file_name_part(fname));
  init_scrn("", strcasecmp(leaf.c_str(), "fdindex._qx") == 0);
  const uint16_t* buf = video_buffer();
  const size_t from = static_cast<size_t>(bar_row() - 1) * video_cols();
  btm->assign(buf + from, buf + from + 2 * static_cast<size_t>(video_cols()));
}

void init_scrn(const char* title_text, int flindx_qx) {
  const std::string cells = utf8_to_cells(title_text);  // UTF-8 host names readable
  const char* title = cells.c_str();
  const int width = video_cols();
  set_attrib(colour::TITLE);
  clear_row(1);
  int len = static_cast<int>(strlen(title));
  if (len > width) {
    // Too long for the row: its end, which names the file or directory.
    pstring(1, 0, "...%s", title + len - (width - 3));
  } else {
    pstring(1, width / 2 - len / 2, "%s", title);
  }

  draw_cmmnd_bar();

  draw_screen_legend(tr(flindx_qx ? cmmd_str2 : cmmd_str1));
  video_update();
}

void help_scrn(int type) {
  help_head();
  host::con_puts(tr("File Index Menu:\n\n"));
  help_lines({"Up Arrow    - Prev line.\n", "Down Arrow  - Next line.\n",
                        "PgUp        - Prev Page.\n", "PgDn        - Next Page.\n",
                        "Home        - Jump to beginning of list.\n",
                        "End         - Jump to end of list.\n"});
  // The keys of less take the place of the blank line, so the page fits
  // 24 rows.
  host::con_puts(tr("j k g G q   - Down, Up, Home, End and Esc, as in less.\n"));
  if (type == 2) {
    host::con_puts(tr("Enter       - View a text file, or executes a program.\n"));
    host::con_puts(tr("Alt-R       - Remove the current directory.\n"));
  } else {
    host::con_puts(tr("Enter       - Select file, or enter directory.\n"));
    host::con_puts(tr("Alt-G       - Toggle between directory and global indexing methods.\n"));
  }
  help_lines({"C           - Copy file.\n",
                        "V           - View file headers inside a zipped file.\n",
                        "F5          - Select a new language.\n",
                        "F6          - Toggle between English and the selected language.\n",
                        "F7          - Look up occurrences of a word on the entire CDROM.\n",
                        "S, F10      - Search for a pattern.\n",
                        "R, F9       - Reverse search for a pattern.\n",
                        "ESC         - Abort back to previous menu.\n",
                        "Alt-X       - Exit the view program.\n"});
  help_end();
}

void browser_reset() {
  browser = BrowserState{};
}

int do_nothing(int x) {
  (void)x;
  return 0;
}

// ----------------------------------------------------------- file actions

void check_action(int f_type, char* filename, char* file_ext) {
  std::string language = get_lang_type();
  switch (f_type) {
    case f_DIR:
      enter_directory(filename);
      break;
    case f_TXT:
      view_text(filename);
      break;
    case f_UNKNOWN:
      viewfile(filename);
      break;
    case f_UNCMPRS:
      uncompress_dialogue(filename);
      break;
    case f_EXE:
      run_program(filename);
      break;
    case f_PROG:
      run_configured(filename, file_ext);
      break;
    default:
      break;
  }
  if (language != get_lang_type()) swap_index_stack();
}

void view_zip(char* filename) {
  if (!host::ends_with_nocase(filename, ".zip")) return;
  host::con_clear();
  host::con_printf(tr_fmt("Contents of zipped file %s:\n"), filename);
  std::string prog = host::resolve_program(config.UNZIP_PROG);
  std::string arg = quoted_host_path(filename);
  if (!prog.empty() && !arg.empty()) {
    host::console().suspend();
    host::run_command(prog + " -l " + arg + " | more");
    host::console().resume();
  }
  host::con_puts(tr("Press any key to continue..."));
  get_char();
  host::console().set_cursor_shape(host::CursorShape::Hidden);
  video_repaint();
}
