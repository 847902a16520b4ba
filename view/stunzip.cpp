// Copy and uncompress: the destination dialogue with its suggestions, the
// destination directory browser, the copy and the archive program, and the
// index of what an archive unpacked with its screen and its removal.
#include "stunzip.h"

#include <limits.h>
#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "colours.h"
#include "config.h"
#include "console.h"
#include "display.h"
#include "dosint.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "stflindx.h"
#include "utils.h"
#include "video.h"
#include "view.h"

const char index_unzipped[12] = "fdindex._qx";

namespace {


// Colours (attribute in the high byte, as set_attrib takes them).

// The edit line of the destination: row 8, columns 20-59, scroll marks at
// columns 19 and 60; its text holds at most 78 characters.
constexpr int EDIT_ROW = 8;
constexpr int EDIT_COL = 20;
constexpr int EDIT_WIDTH = 40;
constexpr int EDIT_MAX = 78;

// The browser box: frame rows 14 and 23, eight entry lines from row 15,
// frame columns 19 and 60.  A screen of 24 rows has its bars on rows 23 and
// 24: the box there has seven entry lines.
constexpr int BOX_TOP = 14;
constexpr int BOX_FIRST = 15;
constexpr int BOX_LEFT = 19;
constexpr int BOX_RIGHT = 60;
// Longest directory the browser opens (it must fit the edit line's text).
constexpr size_t CURNT_DIR_MAX = EDIT_MAX;
// Work buffer of a destination.
constexpr size_t DEST_LEN = 80;

// ------------------------------------------------------------ module state

char target_drv = 'C';     // drive of the suggestions and of the browser
char last_dir_used[100];   // destination of the last copy or uncompress
int wndw = 0;              // 0: the edit line has the keys, 1: the browser
int g_phase = 0;           // 0 unzip query, 1 uncompressing, 2 copy query, 3 copying
char sug_dirs[5][100];     // the suggestions, "" for an unused slot
int next_dir = 0;          // the suggestion shown last
char rtn_str[101];         // result of trim_dir
const char cmmd_str1[65] = " <Enter>-Select/Begin To Uncompress File     <TAB>-Switch Window";
const char cmmd_str2[65] = " <Enter>-Selec./Begin To Copy File           <TAB>-Switch Window";

// One directory entry as the browser and the index show it.
struct dir_entry {
  std::string name;  // lower case
  std::string date;  // "mm-dd-yy", "" for an added ".."
  int64_t size = 0;
};

// The browser: directories ("..", when not a drive root, first), drives,
// files of curnt_dir.
std::vector<dir_entry> dir_list;
std::vector<dir_entry> file_list;
std::vector<char> drv_list;
char curnt_dir[80];
int cur_y = 0;        // line of the bar, 0-7
int top_offset = 0;   // entry on the first line
int ttl_entries = 0;  // directories + drives + files

// The descriptions of the kinds of priority_val.
const char* const dscrp_line[9] = {
    "",
    "Executable program.",
    "Executable program.",
    "Executable batch file.",
    "Probable text file. (Doc?)",
    "Probable documentation file.",
    "Probable documentation file.",
    "Probable documentation file.",
    "Description file.",
};

// ---------------------------------------------------------------- helpers

bool ends_with_ci(const char* s, const char* tail) {
  size_t n = strlen(s), t = strlen(tail);
  return n >= t && strcasecmp(s + n - t, tail) == 0;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Copies text into a fixed buffer, cut to fit.
void copy_to(char* dst, size_t size, const char* src) { snprintf(dst, size, "%s", src); }

bool is_root(const std::string& dos_path) { return dos_path.size() <= 3; }

// dir and a name joined with one backslash.
std::string join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir + name;
  return dir + "\\" + name;
}

bool is_symlink(const std::string& dos_path) {
  std::error_code ec;
  return std::filesystem::is_symlink(host::to_host_path(dos_path), ec);
}

// Lists a directory as the browser and the index show it: the
// subdirectories (with ".." first below a drive root when with_parent) and
// the normal files, names in lower case in ascending byte order, dates as
// month, day and two-digit year.  Names longer than 8.3 are kept.
void read_dir(const std::string& dir, bool with_parent, std::vector<dir_entry>& dirs,
              std::vector<dir_entry>& files) {
  dirs.clear();
  files.clear();
  host::DirSearch s;
  host::FindEntry e;
  for (bool found = s.first(join(dir, "*.*"), host::ATTR_DIRECTORY, e); found; found = s.next(e)) {
    if (e.name == "." || e.name == "..") continue;
    dir_entry d;
    d.name = lower(e.name);
    unsigned w = e.written.date;
    char date[16];
    snprintf(date, sizeof date, "%02u-%02u-%02u", (w >> 5) & 0x0F, w & 0x1F,
             (((w >> 9) & 0x7F) + 80) % 100);
    d.date = date;
    d.size = static_cast<int64_t>(e.size);
    ((e.attrib & host::ATTR_DIRECTORY) != 0 ? dirs : files).push_back(d);
  }
  auto by_name = [](const dir_entry& a, const dir_entry& b) { return strcmp(a.name.c_str(), b.name.c_str()) < 0; };
  std::sort(dirs.begin(), dirs.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  if (with_parent && !is_root(dir)) dirs.insert(dirs.begin(), dir_entry{"..", "", 0});
}

// The real host path of a DOS path ("" when it does not exist).
std::string real_host_path(const std::string& dos_path) {
  std::string h = host::to_host_path(dos_path);
  if (h.empty()) return "";
  char buf[PATH_MAX];
  if (realpath(h.c_str(), buf) == nullptr) return "";
  return buf;
}

// True when `outer` is `inner` or one of its parents (host paths).
bool holds(const std::string& outer, const std::string& inner) {
  if (outer.empty() || inner.empty()) return false;
  if (outer == "/" || outer == inner) return true;
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         inner[outer.size()] == '/';
}

// A directory that must never be removed: one that is, or holds, the host
// root, a drive's root directory or the home directory.
bool protected_dir(const std::string& dos_path) {
  std::string real = real_host_path(dos_path);
  if (real.empty() || real == "/") return true;
  std::vector<std::string> keep;
  if (const char* home = getenv("HOME"); home != nullptr && *home != '\0') {
    char buf[PATH_MAX];
    keep.push_back(realpath(home, buf) != nullptr ? buf : home);
  }
  for (char d : host::mapped_drives()) {
    std::string r = host::drive_root(d);
    char buf[PATH_MAX];
    if (!r.empty()) keep.push_back(realpath(r.c_str(), buf) != nullptr ? buf : r);
  }
  for (const std::string& k : keep)
    if (holds(real, k)) return true;
  return false;
}

// Text written where the plain console's output goes: into the real screen
// in full-screen mode, else to the error stream.
void error_text(const std::string& text) {
  if (host::console().active())
    host::con_puts(text);
  else
    fputs(text.c_str(), stderr);
}

// The command line of a configured program value ("zq32.exe x"): the
// program as found through the drive map or on PATH (by its name alone when
// it is not found, for the command processor to report), then each further
// word as one quoted argument, so that no text of the configuration can add
// commands of its own.
std::string program_command(const std::string& value) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && isspace(static_cast<unsigned char>(value[i]))) ++i;
    size_t j = i;
    while (j < value.size() && !isspace(static_cast<unsigned char>(value[j]))) ++j;
    if (j > i) words.push_back(value.substr(i, j - i));
    i = j;
  }
  if (words.empty()) return host::shell_quote("");
  std::string command = host::resolve_program(words[0]);
  if (command.empty()) command = host::shell_quote(words[0]);
  for (size_t w = 1; w < words.size(); ++w) command += " " + host::shell_quote(words[w]);
  return command;
}

void press_any_key() {
  host::con_puts(tr("Press any key to continue..."));
  get_char();
}

// Row 25 of the dialogue: `text` from column 0, the keys in "<...>" in
// the title colour.
void draw_keyed_row(const char* text) {
  draw_screen_legend(text);
}

void show_cursor(int row, int col, host::CursorShape shape) {
  host::Console& con = host::console();
  con.set_cursor(row - 1, col);
  con.set_cursor_shape(shape);
}

void hide_cursor() { host::console().set_cursor_shape(host::CursorShape::Hidden); }

// ----------------------------------------------------------- the browser

int box_lines() { return std::min(8, bar_row() - 1 - BOX_FIRST); }

int dirs_count() { return static_cast<int>(dir_list.size()); }
int drives_count() { return static_cast<int>(drv_list.size()); }

void draw_scroll_indicator() {
  set_attrib(colour::DIALOGUE);
  // The track between the arrows.
  const int track = box_lines() - 2;
  for (int r = BOX_FIRST + 1; r <= BOX_FIRST + track; ++r) pstring(r, BOX_RIGHT, "%c", '\xB0');
  if (ttl_entries > 0) {
    int selected = top_offset + cur_y;
    int thumb = (selected + 1) * 100 / ttl_entries * (track - 1) / 100;
    pstring(BOX_FIRST + 1 + std::clamp(thumb, 0, track - 1), BOX_RIGHT, "%c", '\xB2');
  }
}

void draw_entries() {
  for (int i = 0; i < box_lines(); ++i) {
    int idx = top_offset + i;
    int row = BOX_FIRST + i;
    bool sel = wndw == 1 && i == cur_y;
    if (idx < dirs_count()) {
      const dir_entry& d = dir_list[idx];
      set_attrib(sel ? colour::SELECTION : colour::DIALOGUE);
      if (idx == 0 && d.name == "..")
        pstring(row, EDIT_COL, "%-13.13s <Parent Dir>%14.14s", "..", "");
      else
        pstring(row, EDIT_COL, "%-13.13s <DIR>       %-14.14s", d.name.c_str(), d.date.c_str());
    } else if (idx < dirs_count() + drives_count()) {
      set_attrib(sel ? colour::SELECTION : colour::DIALOGUE);
      pstring(row, EDIT_COL, "[-%c-]         <Drive>%19.19s", drv_list[idx - dirs_count()], "");
    } else if (idx < ttl_entries) {
      const dir_entry& f = file_list[idx - dirs_count() - drives_count()];
      set_attrib(sel ? colour::GREYED_BAR : colour::GREYED);
      pstring(row, EDIT_COL, "%-12.12s%12.12s  %-14.14s", f.name.c_str(), comma_num(f.size),
              f.date.c_str());
    } else {
      set_attrib(colour::DIALOGUE);
      pstring(row, EDIT_COL, "%-40.40s", "");
    }
  }
  draw_scroll_indicator();
  video_update();
}

// The free space of the browser's drive under "Avail Diskspace".
void draw_free_space() {
  set_attrib(colour::DIALOGUE);
  pstring(13, 50, "%-20.20s", get_avail_dspace(target_drv));
}

// Enter on the selected entry: into a directory, up to the parent, or to
// another drive.
void enter_entry() {
  int sel = top_offset + cur_y;
  if (sel < dirs_count()) {
    std::string cur = curnt_dir;
    std::string next;
    if (sel == 0 && dir_list[0].name == "..") {
      size_t cut = cur.rfind('\\');
      next = (cut == std::string::npos || cut < 3) ? cur.substr(0, 3) : cur.substr(0, cut);
    } else {
      next = join(cur, dir_list[sel].name);
    }
    if (next.size() > CURNT_DIR_MAX) return;  // too deep for the edit line
    dirfile_menu(next.data());
  } else if (sel < dirs_count() + drives_count()) {
    target_drv = drv_list[sel - dirs_count()];
    char root[4] = {target_drv, ':', '\\', '\0'};
    dirfile_menu(root);
    draw_free_space();
  }
}

// ------------------------------------------------------- the edit line

// The destination being edited.
struct edit_line {
  char text[EDIT_MAX + 3];  // the editor may write one NUL past max_len
  int caret = 0;
  int first = 0;            // first visible character
  bool highlighted = false; // a suggestion not yet touched
};

void set_text(edit_line& e, const char* text) {
  copy_to(e.text, EDIT_MAX + 1, text ? text : "");
  e.caret = static_cast<int>(strlen(e.text));
  e.first = std::max(0, e.caret - (EDIT_WIDTH - 1));
  e.highlighted = true;
}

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

// ------------------------------------------------------ the index file

void write_entry(FILE* fptr, const std::string& name, const dir_entry& f) {
  fprintf(fptr, "%s %12.12s %9.9s %s\n", index_name_field(name, 25).c_str(), comma_num(f.size),
          f.date.c_str(), find_descript(f.name.c_str()));
}

// Removes `full` (emptied before) and then every parent that has become
// empty, up to the drive's root; never a directory that holds a drive
// root or the home directory.
void remove_emptied(const std::string& full) {
  std::string path = full;
  while (path.size() > 3) {
    if (protected_dir(path)) break;
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos || cut < 2) break;
    std::string parent = cut < 3 ? path.substr(0, 3) : path.substr(0, cut);
    std::string name = path.substr(cut + 1);
    if (!name.empty() && host::set_current_dir(parent) && host::remove_dir(path) == 0) {
      if (parent.size() <= 3)
        host::con_printf(tr_fmt("Removing directory %s%s\n"), parent.c_str(), name.c_str());
      else
        host::con_printf(tr_fmt("Removing directory %s\\%s\n"), parent.c_str(), name.c_str());
    }
    path = parent;
  }
}

}  // namespace

// ======================================================= copy and unzip

void copyfile(char* filename) {
  // The dialogue's own layer: the screens under it are not drawn again.
  ScreenLayer own(Layer::Screen, nullptr);
  target_drv = 'C';
  init_scrn(2);
  char dest[DEST_LEN];
  if (!dest_query(filename, dest)) return;

  init_scrn(3);
  video_update();
  ScreenLayer report(video_rows(), video_cols(), true);
  host::con_goto(2, 0);
  host::con_text_attr(colour::attr_byte(colour::PLAIN));
  host::con_puts(tr("Copying file....\n"));
  if (!validate(dest)) {
    host::con_printf(tr_fmt("Invalid pathname %s\n\n"), dest);
  } else {
    host::set_current_drive(target_drv);
    if (makedir(dest) != 0) {
      host::con_printf(tr_fmt("Cannot create the directory %s.\n"), dest);
    } else if (!host::set_current_dir(dest)) {
      host::con_printf(tr_fmt("Cannot chdir to the directory %s.\n"), dest);
    } else {
      // The command processor's built-in copy, with its own report.
      int err = host::copy_file(filename, dest);
      if (err == 0)
        host::con_puts("        1 file(s) copied.\n");
      else if (err == EINVAL)
        host::con_puts("The file cannot be copied onto itself.\n        0 file(s) copied.\n");
      else
        host::con_printf("%s: %s\n        0 file(s) copied.\n", filename, strerror(err));
      copy_to(last_dir_used, sizeof last_dir_used, dest);
    }
  }
  host::con_puts("\n");
  press_any_key();
  hide_cursor();
}

void unzip(char* filename) {
  ScreenLayer own(Layer::Screen, nullptr);
  target_drv = 'C';
  init_scrn(0);
  char dest[DEST_LEN];
  if (!dest_query(filename, dest)) return;
  if (!uncompress(filename, dest)) return;
  if (!generate_findex(dest)) return;

  char index_path[2 * DEST_LEN];
  snprintf(index_path, sizeof index_path, "%s%s%s", dest, strlen(dest) > 3 ? "\\" : "",
           index_unzipped);
  const char* base = strrchr(filename, '\\');
  char fname[DEST_LEN * 2];
  copy_to(fname, sizeof fname, base ? base + 1 : filename);
  int rtn = view_findex_qx(index_path, fname);
  host::remove_file(index_path);
  if (rtn != 0) exit_prog(1);
}

int uncompress(char* source, char* target_dir) {
  char work[DEST_LEN];
  copy_to(work, sizeof work, target_dir);
  init_scrn(1);
  video_update();
  ScreenLayer report(video_rows(), video_cols(), true);
  host::con_goto(2, 0);
  host::con_text_attr(colour::attr_byte(colour::PLAIN));
  if (!validate(work)) return 0;
  // The caller goes on with the destination as the check trimmed it (and
  // without the backslashes that stood before trailing blanks).
  for (size_t len = strlen(work); len > 3 && work[len - 1] == '\\'; --len) work[len - 1] = '\0';
  copy_to(target_dir, DEST_LEN, work);

  target_drv = static_cast<char>(toupper(static_cast<unsigned char>(work[0])));
  host::set_current_drive(target_drv);
  const char* failure = nullptr;
  if (makedir(work) != 0)
    failure = "Cannot create the directory %s.\n";
  else if (!host::set_current_dir(work))
    failure = "Cannot chdir to the directory %s.\n";
  if (failure != nullptr) {
    host::con_printf(tr_fmt(failure), work);
    host::con_puts(tr("Press the ENTER key to return to File Index Menu.\n"));
    get_char();
    return 0;
  }

  // The program and the archive reach the command processor as quoted
  // arguments: nothing from the disc or the user can change what it runs.
  std::string archive = host::shell_quote(host::to_host_path(source));
  std::string command;
  if (ends_with_ci(source, ".exe")) {
    command = archive;
  } else {
    const char* prog = ends_with_ci(source, ".zip") ? config.UNZIP_PROG : uncmprs_lookup(source);
    command = program_command(prog ? prog : "") + " " + archive;
  }

  host::con_puts(tr("Please wait while files are being uncompressed...\n"));
  int status = host::run_command(command);
  if (status == -1) {
    video_done();
    fprintf(stderr, tr_fmt("Cannot execute program %s.\n"), command.c_str());
    fputs(tr("Exiting program....."), stderr);
    fflush(stderr);
    exit_prog(-1);
  }
  // A program that failed (or was not found, or was stopped with Ctrl-C):
  // its messages stay in view with the status until a key is pressed.
  if (status != 0) {
    char text[80];
    snprintf(text, sizeof text, tr_fmt("The program ended with status %d."), status);
    wait_key_after_program(text);
  }
  copy_to(last_dir_used, sizeof last_dir_used, target_dir);
  return 1;
}

// ================================================== the destination dialogue

int dest_query(char* source, char* dest_dir) {
  wndw = 0;
  kb_state.overwrite = 0;
  set_attrib(colour::DIALOGUE);
  pstring(5, 19, "%c:\\%s", source[0], trim_dir(strlen(source) > 3 ? source + 3 : "", 40, 1));

  char root[4] = {target_drv, ':', '\\', '\0'};
  dirfile_menu(root);

  edit_line e;
  suggest_menu(source, 0);
  set_text(e, suggest_menu(nullptr, 0));
  // After a size change the dialogue is drawn again as it stands.
  ScreenLayer layout(Layer::Screen, [&] {
    init_scrn(g_phase);
    set_attrib(colour::DIALOGUE);
    pstring(5, 19, "%c:\\%s", source[0], trim_dir(strlen(source) > 3 ? source + 3 : "", 40, 1));
    draw_entries();
    draw_edit_line(e);
  });

  for (;;) {
    draw_edit_line(e);
    if (wndw == 1) {
      hide_cursor();
      char* chosen = dirfile_menu(nullptr);
      if (chosen != nullptr)
        set_text(e, chosen);
      else
        wndw = 0;
      continue;
    }
    show_cursor(EDIT_ROW, EDIT_COL + e.caret - e.first,
                kb_state.overwrite ? host::CursorShape::Block : host::CursorShape::Underline);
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
        set_text(e, suggest_menu(nullptr, -1));
        break;
      case KEY_DOWN:
        set_text(e, suggest_menu(nullptr, 1));
        break;
      case KEY_ENTER:
      case 10: {
        while (len > 3 && e.text[len - 1] == '\\') e.text[--len] = '\0';
        copy_to(dest_dir, DEST_LEN, e.text);
        hide_cursor();
        return 1;
      }
      case KEY_TAB:
        wndw = 1;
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

char* suggest_menu(char* source, int direction) {
  if (source != nullptr) {
    char s[100];
    snprintf(s, sizeof s, "%.8s\\%s", config.UNZIP_ROOT, strlen(source) > 3 ? source + 3 : "");
    // The archive's extension goes (a dot in a directory name stays).
    char* dot = strrchr(s, '.');
    char* slash = strrchr(s, '\\');
    if (dot != nullptr && dot > slash) *dot = '\0';

    std::string str = s;
    int k = static_cast<int>(std::count(str.begin(), str.end(), '\\'));
    size_t b1 = str.find('\\');
    size_t bl = str.rfind('\\');
    std::string root = str.substr(0, b1);
    std::string name = str.substr(bl + 1);
    int n = 0;
    for (auto& slot : sug_dirs) slot[0] = '\0';
    if (k >= 2)
      snprintf(sug_dirs[n++], sizeof sug_dirs[0], "%c:\\%s\\%s", target_drv, root.c_str(), name.c_str());
    if (k >= 3) {
      size_t b2 = str.find('\\', b1 + 1);
      std::string first = str.substr(b1 + 1, b2 - b1 - 1);
      size_t bp = str.rfind('\\', bl - 1);
      std::string last = str.substr(bp + 1, bl - bp - 1);
      snprintf(sug_dirs[n++], sizeof sug_dirs[0], "%c:\\%s\\%s\\%s", target_drv, root.c_str(),
               first.c_str(), name.c_str());
      snprintf(sug_dirs[n++], sizeof sug_dirs[0], "%c:\\%s\\%s\\%s", target_drv, root.c_str(),
               last.c_str(), name.c_str());
    }
    copy_to(sug_dirs[n++], sizeof sug_dirs[0], (std::string(1, target_drv) + ":\\" + s).c_str());
    copy_to(sug_dirs[n++], sizeof sug_dirs[0], last_dir_used);
    next_dir = 0;
    return nullptr;
  }

  if (direction < 0) {
    if (--next_dir < 0) {
      next_dir = 4;
      while (next_dir > 0 && sug_dirs[next_dir][0] == '\0') --next_dir;
    }
  } else if (direction > 0) {
    if (++next_dir >= 5 || sug_dirs[next_dir][0] == '\0') next_dir = 0;
  }
  if (sug_dirs[next_dir][0] != '\0') sug_dirs[next_dir][0] = target_drv;
  return sug_dirs[next_dir];
}

char* trim_dir(const char* dir_name, int gap, int position) {
  (void)position;  // always 1: the tail is kept
  size_t len = strlen(dir_name);
  if (gap < 4 || len <= static_cast<size_t>(gap)) {
    copy_to(rtn_str, sizeof rtn_str, dir_name);
    return rtn_str;
  }
  const char* tail = dir_name + len - (gap - 3);
  const char* slash = strchr(tail, '\\');
  snprintf(rtn_str, sizeof rtn_str, "...%s", slash ? slash : tail);
  return rtn_str;
}

void init_scrn(int phase) {
  static const char* const titles[4] = {"Unzip: Destination Query", "Unzip: Uncompressing File",
                                        "Copy: Destination Query", "Copy: Copying File"};
  cls();
  g_phase = std::clamp(phase, 0, 3);
  const char* title = tr(titles[g_phase]);
  set_attrib(colour::TITLE);
  clear_row(1);
  int col = std::max(0, (video_cols() - static_cast<int>(strlen(title))) / 2);
  pstring(1, col, "%s", title);

  if (g_phase == 0 || g_phase == 2) {
    draw_cmmnd_bar();
    set_attrib(colour::GREYED_BAR);
    pstring(bar_row(), 1, "%s", tr("<S>-Srch  <R>-Rev Srch"));
    draw_keyed_row(tr(g_phase == 0 ? cmmd_str1 : cmmd_str2));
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
  host::con_puts(tr(g_phase == 2 ? "Copy Menu: Directory name edit.\n\n"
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
  host::con_puts(tr(g_phase == 2 ? "Enter       - Begin copy the selected file.\n"
                                 : "Enter       - Begin uncompress the selected file.\n"));
  help_end();
}

// ============================================================ the browser

char* dirfile_menu(char* cd_dir) {
  if (cd_dir != nullptr) {
    if (strlen(cd_dir) > CURNT_DIR_MAX) return nullptr;
    copy_to(curnt_dir, sizeof curnt_dir, cd_dir);
    const char* t = trim_dir(curnt_dir, 40, 1);
    set_attrib(colour::DIALOGUE);
    pstring(13, 10, "%-40.40s", t);

    read_dir(curnt_dir, true, dir_list, file_list);
    drv_list.clear();
    for (char d : host::mapped_drives())
      if (host::drive_exists(d)) drv_list.push_back(d);
    ttl_entries = dirs_count() + drives_count() + static_cast<int>(file_list.size());
    cur_y = top_offset = 0;

    // The directory shows in the edit line as a suggestion.
    int len = static_cast<int>(std::min<size_t>(strlen(t), EDIT_WIDTH));
    set_attrib(colour::SELECTION);
    pstring(EDIT_ROW, EDIT_COL, "%-40.40s", t);
    set_attrib(colour::EDIT);
    if (len < EDIT_WIDTH) pstring(EDIT_ROW, EDIT_COL + len, "%*s", EDIT_WIDTH - len, "");
    draw_entries();
    return nullptr;
  }

  draw_entries();
  for (;;) {
    int c = get_char();
    int last_line = std::min(ttl_entries, box_lines()) - 1;
    switch (c) {
      case KEY_UP:
        if (cur_y > 0)
          --cur_y;
        else if (top_offset > 0)
          --top_offset;
        break;
      case KEY_DOWN:
        if (cur_y < box_lines() - 1 && top_offset + cur_y < ttl_entries - 1)
          ++cur_y;
        else if (cur_y == box_lines() - 1 && top_offset + box_lines() < ttl_entries)
          ++top_offset;
        break;
      case KEY_PGUP:
        if (top_offset > box_lines())
          top_offset -= box_lines();
        else
          top_offset = cur_y = 0;
        break;
      case KEY_PGDN:
        if (ttl_entries - top_offset > 2 * box_lines()) {
          top_offset += box_lines();
        } else {
          top_offset = std::max(ttl_entries - box_lines(), 0);
          cur_y = std::max(last_line, 0);
        }
        break;
      case KEY_HOME:
        top_offset = cur_y = 0;
        break;
      case KEY_END:
        top_offset = std::max(ttl_entries - box_lines(), 0);
        cur_y = std::max(last_line, 0);
        break;
      case KEY_ENTER:
      case 10:
        enter_entry();
        break;
      case KEY_TAB:
        wndw = 0;
        draw_entries();
        return curnt_dir;
      case KEY_ESC:
        wndw = 0;
        draw_entries();
        return nullptr;
      case '?':
      case 'h':
      case 'H':
        help_scrn2();
        break;
      case KEY_ALT_X:
        exit_prog(0);
      default:
        break;
    }
    draw_entries();
  }
}

void prn_dirfile_box() {
  set_attrib(colour::DIALOGUE);
  std::string top = "\xC9" "Dir Browser";
  top += std::string(BOX_RIGHT - BOX_LEFT - 1 - 11, '\xCD');
  top += '\xBB';
  pstring(BOX_TOP, BOX_LEFT, "%s", top.c_str());
  for (int r = BOX_FIRST; r < BOX_FIRST + box_lines(); ++r)
    pstring(r, BOX_LEFT, "\xBA%40s\xBA", "");
  std::string bottom = "\xC8" + std::string(BOX_RIGHT - BOX_LEFT - 1, '\xCD') + "\xBC";
  pstring(BOX_FIRST + box_lines(), BOX_LEFT, "%s", bottom.c_str());
  set_attrib(colour::SCROLL_ARROW);
  pstring(BOX_FIRST, BOX_RIGHT, "%c", '\x18');
  pstring(BOX_FIRST + box_lines() - 1, BOX_RIGHT, "%c", '\x19');
}

void help_scrn2() {
  help_head();
  help_lines({"Unzip Menu: Directory Browswer.\n\n", "Up Arrow    - Prev file.\n",
                    "Down Arrow  - Next file.\n", "PgUp        - Prev Page.\n",
                    "PgDn        - Next Page.\n",
                    "Home        - Jump to beginning of file list.\n",
                    "End         - Jump to end of file list.\n"});
  host::con_puts("\n");
  help_lines({"ESC         - Abort back to dir edit window.\n",
                    "Alt-X       - Exit the view program.\n",
                    "TAB         - Yank current directory to edit window.\n",
                    "Enter       - Enter directory, or change drive.\n"});
  help_end();
}

// ========================================================= the index file

int generate_findex(char* target_dir) {
  std::string path = target_dir;
  if (path.size() > 3) path += '\\';
  path += index_unzipped;
  // A link of that name (an archive may hold one) is replaced, never
  // written through.
  if (is_symlink(path)) host::remove_file(path);
  FILE* f = host::open_file(path, "w");
  if (f == nullptr) {
    char msg[400];
    snprintf(msg, sizeof msg, tr_fmt("Can't create file %s.\n"), path.c_str());
    error_text(msg);
    error_text(tr("Press any key to continue..."));
    get_char();
    return 0;
  }
  std::string rule(80, '=');
  fprintf(f, "%s\n", rule.c_str());
  fprintf(f, "|%-78s|\n", tr("Directory"));
  fprintf(f, "|  %-76s|\n", target_dir);
  fprintf(f, "|%78s|\n", "");
  fprintf(f, "|%-25s%11s%9s        %-25s|\n", tr("Filename"), tr("File Size"), tr("Date"),
          tr("Description"));
  fprintf(f, "%s\n", rule.c_str());
  char prefix[1] = {'\0'};
  expand_dindex(target_dir, prefix, f);
  fclose(f);
  return 1;
}

void expand_dindex(char* cur_dir, char* prfx, FILE* fptr) {
  std::vector<dir_entry> dirs, files;
  read_dir(cur_dir, false, dirs, files);
  std::stable_sort(files.begin(), files.end(), [](const dir_entry& a, const dir_entry& b) {
    return priority_sort(a.name.c_str(), b.name.c_str()) < 0;
  });
  for (const dir_entry& f : files) {
    if (f.name == index_unzipped) continue;
    write_entry(fptr, std::string(prfx) + f.name, f);
  }
  for (const dir_entry& d : dirs) {
    std::string sub = join(cur_dir, d.name);
    // A link to a directory is listed by name only: the walk stays inside
    // the tree (and out of loops).
    if (is_symlink(sub)) continue;
    std::string sub_prefix = std::string(prfx) + d.name + "\\";
    expand_dindex(sub.data(), sub_prefix.data(), fptr);
  }
}

int priority_val(const char* fname) {
  if (ends_with_ci(fname, ".exe")) return 1;
  if (ends_with_ci(fname, ".com")) return 2;
  if (ends_with_ci(fname, ".bat")) return 3;
  if (strncasecmp(fname, "readme", 6) == 0) return 6;
  if (ends_with_ci(fname, ".txt")) return 4;
  if (ends_with_ci(fname, ".doc")) return 5;
  if (strcasecmp(fname, "read.me") == 0) return 7;
  if (strcasecmp(fname, "file_id.diz") == 0) return 8;
  return 0;
}

int priority_sort(const void* n1, const void* n2) {
  const char* a = static_cast<const char*>(n1);
  const char* b = static_cast<const char*>(n2);
  int pa = priority_val(a), pb = priority_val(b);
  if (pa != pb) return pb - pa;
  return strcmp(a, b);
}

const char* find_descript(const char* fname) {
  int v = priority_val(fname);
  return v == 0 ? "" : tr(dscrp_line[v]);
}

// ============================== the screen of the unpacked contents

int view_findex_qx(char* path_name, char* fname) {
  char title[200];
  snprintf(title, sizeof title, "Unzipped Contents of %s", fname);
  if (!scrollview_init(path_name, TRUE, TRUE)) return 0;
  init_scrn(title, TRUE);
  ScrollScreen layout([&title] { init_scrn(title, TRUE); });
  for (;;) {
    int c = check_key(path_name);
    switch (c) {
      case ' ':
        unget_char(KEY_PGDN);
        break;
      case '?':
      case 'h':
      case 'H':
        help_scrn(2);
        break;
      case KEY_F5:
      case KEY_F6:
        swap_index_file(c);
        break;
      case KEY_ALT_R:
        if (remove_dir(path_name)) return 0;
        break;
      case KEY_ALT_X:
      case KEY_CTRL_C:
        scrollview_done();
        return 1;
      case KEY_ESC:
        scrollview_done();
        return 0;
      default:
        break;
    }
  }
}

int remove_dir(char* dir) {
  host::con_clear();
  host::con_goto(0, 0);
  std::string d = dir;
  size_t cut = d.rfind('\\');
  if (cut != std::string::npos) d.erase(cut);
  if (d.size() < 3) d += '\\';

  // The directory's drive is made current with it, so that the directory
  // reported is this one whatever drive was current before.  A directory
  // that its drive does not hold (reached through a link that leads off
  // the drive) cannot be its drive's current directory either.
  char letter = static_cast<char>(toupper(static_cast<unsigned char>(d[0])));
  std::string full;
  bool entered = d.size() >= 3 && d[1] == ':' && host::set_current_drive(letter) &&
                 host::set_current_dir(d);
  if (entered) {
    full = std::string(1, letter) + ":\\" + host::current_dir(letter);
    if (full.size() > 3 && full.back() == '\\') full.pop_back();
    // Whatever is removed is the directory that holds the index.
    std::string real = real_host_path(d);
    entered = !real.empty() && real_host_path(full) == real;
  }
  if (!entered) {
    host::con_printf(tr_fmt("Cannot chdir to the directory %s.\n"), d.c_str());
    host::con_puts(tr("Press any key to continue..."));
    get_char();
    video_repaint();
    return FALSE;
  }

  // Never a drive root, the home directory, or a directory holding one:
  // said at once, instead of a question whose answer is ignored.
  if (full.size() <= 3 || protected_dir(full)) {
    host::con_printf(tr_fmt("%s is not removed: a drive root or home directory, or holds one.\n"),
                     full.c_str());
    press_any_key();
    video_repaint();
    return FALSE;
  }

  host::con_puts(tr("You're about to delete the directory:\n"));
  host::con_printf("  %s\n\n", full.c_str());
  host::con_puts(tr("All files and sub directories will be erased.\n"));
  host::con_puts(tr("Are you sure you want to do this (Y/N)? "));
  host::console().set_cursor_shape(host::CursorShape::Underline);
  int c;
  for (;;) {
    c = get_char();
    if (c == 'y' || c == 'Y' || c == 'n' || c == 'N') break;
    host::con_puts("\a");
  }
  c = tolower(c);
  host::con_printf("%c\n\n", c);
  hide_cursor();

  if (c == 'n') {
    video_repaint();
    return FALSE;
  }
  scrollview_done();
  rm_files_fr(full.c_str());
  host::con_puts("\n");
  remove_emptied(full);
  host::con_puts("\n");
  host::con_printf(tr_fmt("Directory %s has been removed.\n"), full.c_str());
  press_any_key();
  return TRUE;
}

// ================================================================= tests

void stunzip_reset() {
  target_drv = 'C';
  last_dir_used[0] = '\0';
  wndw = 0;
  g_phase = 0;
  for (auto& slot : sug_dirs) slot[0] = '\0';
  next_dir = 0;
  dir_list.clear();
  file_list.clear();
  drv_list.clear();
  curnt_dir[0] = '\0';
  cur_y = top_offset = ttl_entries = 0;
}

char stunzip_target_drv() { return target_drv; }
const char* stunzip_last_dir_used() { return last_dir_used; }
