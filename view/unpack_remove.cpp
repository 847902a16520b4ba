// Removal of an unpacked tree from the index of unpacked contents.
#include "unpack_remove.h"

#include <limits.h>
#include <stdlib.h>

#include <cctype>
#include <string>
#include <vector>

#include "console.h"
#include "display.h"
#include "dosint.h"
#include "dospath.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "stunzip.h"
#include "video.h"
#include "view.h"

namespace {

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

// Removes `full` (emptied before) and then every parent that has become
// empty, up to the drive's root; never a directory that holds a drive
// root or the home directory.
void remove_emptied(const std::string& full) {
  std::string path = full;
  while (path.size() > 3) {
    if (protected_dir(path)) break;
    // Below a drive's root only ("X:\..."): no parent to go to else.
    if (host::file_name_start(path) < 3) break;
    std::string parent = host::dir_part(path);
    std::string name(host::file_name_part(path));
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

int remove_dir(char* dir) {
  host::con_clear();
  host::con_goto(0, 0);
  const std::string d = host::dir_part(dir);

  // The directory's drive is made current with it, so that the directory
  // reported is this one whatever drive was current before.  A directory
  // that its drive does not hold (reached through a link that leads off
  // the drive) cannot be its drive's current directory either.
  const char letter = host::path_drive(d);
  std::string full;
  bool entered = letter != 0 && d.size() >= 3 && host::set_current_drive(letter) &&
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
    press_any_key();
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
