// The index of what an archive unpacked: writing it and its screen.
#include "unpacked_index.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "console.h"
#include "dirbrowse.h"
#include "display.h"
#include "dospath.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "stflindx.h"
#include "unpack_remove.h"
#include "utils.h"
#include "view.h"

// Eleven characters and the terminating NUL fill the twelve bytes; expand_dindex skips files of
// this name, so the index never lists itself at any level of the tree.
const char index_unzipped[12] = "fdindex._qx";

namespace {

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

// The error_code overload does not throw: a missing path or a failed check gives false.
bool is_symlink(const std::string& dos_path) {
  std::error_code ec;
  return std::filesystem::is_symlink(host::to_host_path(dos_path), ec);
}

// Text written where the plain console's output goes: into the real screen
// in full-screen mode, else to the error stream.
void error_text(const std::string& text) {
  if (host::console().active())
    host::con_puts(text);
  else
    fputs(text.c_str(), stderr);
}

// The description comes from the bare entry name, not the prefixed path, so "docs\intro.txt" gets
// its kind from "intro.txt"; the size and date fields are cut to 12 and 9 characters.
void write_entry(FILE* fptr, const std::string& name, const DirEntry& f) {
  fprintf(fptr, "%s %12.12s %9.9s %s\n", index_name_field(name, 25).c_str(), comma_num(f.size),
          f.date.c_str(), find_descript(f.name.c_str()));
}

}  // namespace

// A drive root such as "C:\" is three characters and already ends in a backslash, so none is
// added: "C:\" gives "C:\fdindex._qx", "C:\dest" gives "C:\dest\fdindex._qx".
std::string unzipped_index_path(const std::string& target_dir) {
  return target_dir + (target_dir.size() > 3 ? "\\" : "") + index_unzipped;
}

int generate_findex(char* target_dir) {
  const std::string path = unzipped_index_path(target_dir);
  // A link of that name (an archive may hold one) is replaced, never
  // written through.
  if (is_symlink(path)) host::remove_file(path);
  // Opening with "w" empties an index left from before; the file now exists while the tree is
  // walked, and is skipped by name.
  FILE* f = host::open_file(path, "w");
  // On failure the message goes to the console, exactly one key is read, and 0 tells the caller
  // nothing was written.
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
  // The fields add up to 78 columns between the two bars, matching the 80-column rule.
  fprintf(f, "|%-25s%11s%9s        %-25s|\n", tr("Filename"), tr("File Size"), tr("Date"),
          tr("Description"));
  fprintf(f, "%s\n", rule.c_str());
  // An empty prefix makes the entries of the top directory bare names.
  char prefix[1] = {'\0'};
  expand_dindex(target_dir, prefix, f);
  fclose(f);
  return 1;
}

// Files of cur_dir come first, then each subdirectory in turn with its prefix grown by "name\", so
// a whole subtree is listed before the next subdirectory starts.
void expand_dindex(char* cur_dir, char* prfx, FILE* fptr) {
  std::vector<DirEntry> dirs, files;
  read_dir(cur_dir, false, dirs, files);
  // stable_sort keeps read_dir's order for entries that priority_sort calls equal.
  std::stable_sort(files.begin(), files.end(), [](const DirEntry& a, const DirEntry& b) {
    return priority_sort(a.name.c_str(), b.name.c_str()) < 0;
  });
  for (const DirEntry& f : files) {
    if (f.name == index_unzipped) continue;
    write_entry(fptr, std::string(prfx) + f.name, f);
  }
  for (const DirEntry& d : dirs) {
    std::string sub = host::join_path(cur_dir, d.name);
    // A link to a directory is listed by name only: the walk stays inside
    // the tree (and out of loops).
    if (is_symlink(sub)) continue;
    std::string sub_prefix = std::string(prfx) + d.name + "\\";
    expand_dindex(sub.data(), sub_prefix.data(), fptr);
  }
}

// The order of the tests decides ties: the .exe, .com and .bat endings come before the "readme"
// prefix, so "README.EXE" is 1, while the prefix comes before .txt, so "readme.txt" is 6, not 4.
int priority_val(const char* fname) {
  if (host::ends_with_nocase(fname, ".exe")) return 1;
  if (host::ends_with_nocase(fname, ".com")) return 2;
  if (host::ends_with_nocase(fname, ".bat")) return 3;
  if (strncasecmp(fname, "readme", 6) == 0) return 6;
  if (host::ends_with_nocase(fname, ".txt")) return 4;
  if (host::ends_with_nocase(fname, ".doc")) return 5;
  if (strcasecmp(fname, "read.me") == 0) return 7;
  if (strcasecmp(fname, "file_id.diz") == 0) return 8;
  return 0;
}

int priority_sort(const void* n1, const void* n2) {
  const char* a = static_cast<const char*>(n1);
  const char* b = static_cast<const char*>(n2);
  int pa = priority_val(a), pb = priority_val(b);
  // Values are 0-8, so pb - pa cannot overflow and a higher kind sorts first: file_id.diz (8)
  // comes before read.me (7) and data.bin (0) last.
  if (pa != pb) return pb - pa;
  return strcmp(a, b);
}

const char* find_descript(const char* fname) {
  int v = priority_val(fname);
  // dscrp_line has nine entries, one per value 0-8; 0 returns "" without a translation lookup.
  return v == 0 ? "" : tr(dscrp_line[v]);
}

int view_findex_qx(char* path_name, char* fname) {
  char title[200];
  snprintf(title, sizeof title, "Unzipped Contents of %s", fname);
  if (!scrollview_init(path_name, TRUE, TRUE)) return 0;
  init_scrn(title, TRUE);
  // The lambda holds title by reference; title lives until this function returns.
  ScrollScreen layout([&title] { init_scrn(title, TRUE); });
  for (;;) {
    int c = check_key(path_name);
    switch (c) {
      case ' ':
        // Space is pushed back as PgDn, so the next key read pages down.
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
        // remove_dir returns TRUE only after it closed the viewer itself and deleted the tree, so
        // only then does the screen end; on FALSE it has already repainted and the loop goes on.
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
