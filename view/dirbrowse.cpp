// The destination directory browser of the copy and uncompress dialogues.
#include "dirbrowse.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "colours.h"
#include "console.h"
#include "display.h"
#include "dosint.h"
#include "dospath.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "unpack_dest.h"
#include "utils.h"
#include "video.h"
#include "view.h"

namespace {

// The box: frame rows 14 and 23, eight entry lines from row 15, frame
// columns 19 and 60.  A screen of 24 rows has its bars on rows 23 and 24:
// the box there has seven entry lines.
constexpr int BOX_TOP = 14;
constexpr int BOX_FIRST = 15;
constexpr int BOX_LEFT = 19;
constexpr int BOX_RIGHT = 60;
constexpr int ENTRY_COL = BOX_LEFT + 1;

// Entry lines between the first entry row and the row above bar_row(), eight at most; with
// bar_row() 23 that is 23 - 1 - 15 = 7.
int box_lines() { return std::min(8, bar_row() - 1 - BOX_FIRST); }

std::string lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Any path of three characters or fewer, such as "C:\", counts as a drive root, so read_dir adds
// no ".." there.
bool is_root(const std::string& dos_path) { return dos_path.size() <= 3; }

void draw_scroll_indicator() {
  const DirBrowserState& b = unpack.browser;
  set_attrib(colour::DIALOGUE);
  // The track between the arrows.
  const int track = box_lines() - 2;
  // The track rows lie between the up arrow on BOX_FIRST and the down arrow on the last entry
  // line.
  for (int r = BOX_FIRST + 1; r <= BOX_FIRST + track; ++r) pstring(r, BOX_RIGHT, "%c", '\xB0');
  if (b.entry_count() > 0) {
    int selected = b.top_entry + b.bar_line;
    // Integer steps in this order: with 8 lines the track is 6; entry 0 of 30 gives 1*100/30 = 3,
    // 3*5/100 = 0, row 16; the last entry gives 100*5/100 = 5, row 21.
    int thumb = (selected + 1) * 100 / b.entry_count() * (track - 1) / 100;
    pstring(BOX_FIRST + 1 + std::clamp(thumb, 0, track - 1), BOX_RIGHT, "%c", '\xB2');
  }
}

// Enter on the selected entry: into a directory, up to the parent, or to
// another drive.
void enter_entry() {
  DirBrowserState& b = unpack.browser;
  int sel = b.top_entry + b.bar_line;
  if (sel < b.dir_count()) {
    const std::string& cur = b.dir;
    std::string next;
    // read_dir only ever puts ".." first, so only index 0 needs the check.
    if (sel == 0 && b.dirs[0].name == "..")
      next = host::dir_part(cur);
    else
      next = host::join_path(cur, b.dirs[sel].name);
    // dirfile_open rereads the listing and puts the bar back on the first entry.
    dirfile_open(next);
  } else if (sel < b.dir_count() + b.drive_count()) {
    // Entries after the directories are the drives; entries past those are files, on which Enter
    // does nothing.
    b.drive = b.drives[sel - b.dir_count()];
    dirfile_open(std::string(1, b.drive) + ":\\");
    draw_free_space();
  }
}

}  // namespace

void read_dir(const std::string& dir, bool with_parent, std::vector<DirEntry>& dirs,
              std::vector<DirEntry>& files) {
  dirs.clear();
  files.clear();
  host::DirSearch s;
  host::FindEntry e;
  // "*.*" with ATTR_DIRECTORY asks for directories as well as files; the attribute bit of each
  // entry decides which list it joins.
  for (bool found = s.first(host::join_path(dir, "*.*"), host::ATTR_DIRECTORY, e); found;
       found = s.next(e)) {
    if (e.name == "." || e.name == "..") continue;
    DirEntry d;
    d.name = lower(e.name);
    unsigned w = e.written.date;
    char date[16];
    // A DOS packed date: day in bits 0-4, month in bits 5-8, years since 1980 in bits 9-15; a year
    // field of 44 gives (44 + 80) % 100 = 24.
    snprintf(date, sizeof date, "%02u-%02u-%02u", (w >> 5) & 0x0F, w & 0x1F,
             (((w >> 9) & 0x7F) + 80) % 100);
    d.date = date;
    d.size = static_cast<int64_t>(e.size);
    ((e.attrib & host::ATTR_DIRECTORY) != 0 ? dirs : files).push_back(d);
  }
  // strcmp compares bytes, so the lower-cased names sort in ascending byte order.
  auto by_name = [](const DirEntry& a, const DirEntry& b) { return strcmp(a.name.c_str(), b.name.c_str()) < 0; };
  std::sort(dirs.begin(), dirs.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  // ".." is inserted after sorting so that it stays first.
  if (with_parent && !is_root(dir)) dirs.insert(dirs.begin(), DirEntry{"..", "", 0});
}

void draw_dir_entries() {
  const DirBrowserState& b = unpack.browser;
  for (int i = 0; i < box_lines(); ++i) {
    int idx = b.top_entry + i;
    int row = BOX_FIRST + i;
    // The bar shows only while the browser has the keys.
    bool sel = b.has_keys && i == b.bar_line;
    if (idx < b.dir_count()) {
      const DirEntry& d = b.dirs[idx];
      set_attrib(sel ? colour::SELECTION : colour::DIALOGUE);
      if (idx == 0 && d.name == "..")
        pstring(row, ENTRY_COL, "%-13.13s <Parent Dir>%14.14s", "..", "");
      else
        pstring(row, ENTRY_COL, "%-13.13s <DIR>       %-14.14s", d.name.c_str(), d.date.c_str());
    } else if (idx < b.dir_count() + b.drive_count()) {
      set_attrib(sel ? colour::SELECTION : colour::DIALOGUE);
      pstring(row, ENTRY_COL, "[-%c-]         <Drive>%19.19s", b.drives[idx - b.dir_count()], "");
    } else if (idx < b.entry_count()) {
      const DirEntry& f = b.files[idx - b.dir_count() - b.drive_count()];
      set_attrib(sel ? colour::GREYED_BAR : colour::GREYED);
      pstring(row, ENTRY_COL, "%-12.12s%12.12s  %-14.14s", f.name.c_str(), comma_num(f.size),
              f.date.c_str());
    } else {
      set_attrib(colour::DIALOGUE);
      // Lines past the last entry are blanked so a shorter listing leaves no stale text from the
      // previous one.
      pstring(row, ENTRY_COL, "%-40.40s", "");
    }
  }
  draw_scroll_indicator();
  video_update();
}

void draw_free_space() {
  set_attrib(colour::DIALOGUE);
  pstring(13, 50, "%-20.20s", get_avail_dspace(unpack.browser.drive));
}

void dirfile_open(const std::string& dir) {
  DirBrowserState& b = unpack.browser;
  // The browser state is left untouched, so the box keeps showing the previous directory.
  if (dir.size() > EDIT_MAX) return;  // too deep for the edit line
  b.dir = dir;
  const std::string shown = trim_dir(b.dir.c_str(), 40, 1);
  set_attrib(colour::DIALOGUE);
  pstring(13, 10, "%-40.40s", shown.c_str());

  read_dir(b.dir, true, b.dirs, b.files);
  b.drives.clear();
  for (char d : host::mapped_drives())
    if (host::drive_exists(d)) b.drives.push_back(d);
  // Each newly opened directory starts with the bar on its first entry.
  b.bar_line = b.top_entry = 0;

  draw_edit_suggestion(shown);
  draw_dir_entries();
}

std::optional<std::string> dirfile_menu() {
  DirBrowserState& b = unpack.browser;
  int& bar = b.bar_line;
  int& top = b.top_entry;
  draw_dir_entries();
  for (;;) {
    int c = get_char();
    const int entries = b.entry_count();
    // When there are no entries this is -1; the std::max calls below turn it into 0.
    int last_line = std::min(entries, box_lines()) - 1;
    switch (c) {
      case KEY_UP:
        if (bar > 0)
          --bar;
        else if (top > 0)
          --top;
        break;
      case KEY_DOWN:
        // The bar moves down until the last box line or the last entry; on the last box line the
        // list scrolls instead while entries remain below.
        if (bar < box_lines() - 1 && top + bar < entries - 1)
          ++bar;
        else if (bar == box_lines() - 1 && top + box_lines() < entries)
          ++top;
        break;
      case KEY_PGUP:
        // With 8 lines, top 16 goes to 8 with the bar kept; top 8 is not above 8, so top and bar
        // both go to 0.
        if (top > box_lines())
          top -= box_lines();
        else
          top = bar = 0;
        break;
      case KEY_PGDN:
        if (entries - top > 2 * box_lines()) {
          top += box_lines();
        } else {
          top = std::max(entries - box_lines(), 0);
          bar = std::max(last_line, 0);
        }
        break;
      case KEY_HOME:
        top = bar = 0;
        break;
      case KEY_END:
        top = std::max(entries - box_lines(), 0);
        bar = std::max(last_line, 0);
        break;
      case KEY_ENTER:
      // A line feed (10) is taken as Enter too.
      case 10:
        enter_entry();
        break;
      case KEY_TAB:
        // Clearing has_keys before the redraw removes the bar, showing that the edit line has the
        // keys again.
        b.has_keys = false;
        draw_dir_entries();
        return b.dir;
      case KEY_ESC:
        b.has_keys = false;
        draw_dir_entries();
        return std::nullopt;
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
    // The box is redrawn after every key, ignored ones included.
    draw_dir_entries();
  }
}

void prn_dirfile_box() {
  set_attrib(colour::DIALOGUE);
  std::string top = "\xC9" "Dir Browser";
  // The top frame fills the 40 inner columns minus the 11 characters of "Dir Browser".
  top += std::string(BOX_RIGHT - BOX_LEFT - 1 - 11, '\xCD');
  top += '\xBB';
  pstring(BOX_TOP, BOX_LEFT, "%s", top.c_str());
  for (int r = BOX_FIRST; r < BOX_FIRST + box_lines(); ++r)
    pstring(r, BOX_LEFT, "\xBA%40s\xBA", "");
  std::string bottom = "\xC8" + std::string(BOX_RIGHT - BOX_LEFT - 1, '\xCD') + "\xBC";
  pstring(BOX_FIRST + box_lines(), BOX_LEFT, "%s", bottom.c_str());
  set_attrib(colour::SCROLL_ARROW);
  // The arrows sit on the right frame at the first and last entry lines; draw_scroll_indicator
  // fills the rows between them.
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
