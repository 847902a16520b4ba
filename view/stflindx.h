// The directory index browser: the disc's index files shown in the scroll
// viewer with a bar over one entry at a time, the entry under the bar turned
// into a full path and acted on (enter a directory, view, run, open with a
// configured program, list a ZIP archive), the global index, the help
// screens and the language change of index screens.
#pragma once

#include <string>

#include "datadef.h"
#include "dosint.h"

// English name of a directory index, "00_index.txt".
extern const char* const default_index;

// Longest name read from a head line (and the size of the full-path buffer).
constexpr int NAME_BUF = 160;

// ------------------------------------------------------------- screens

// Shows the index file path_name (a full path "X:\...", in a buffer of at
// least 80 characters, which also serves as the base directory buffer) under
// `title` until Esc.  Alt-X and Ctrl-C end the program (exit_prog(1)).
void view_index(char* path_name, char* title);

// The global index screen (Alt-G); returns at once when the disc has none.
void view_global_index();

// ------------------------------------------------ shared by index screens

// Reads one key through the viewer and carries out the entry keys (Enter,
// line feed, C, V in either case); returns the key, handled or not.  `dir`
// (80 characters) holds the path of the screen's index file.
int check_key(char* dir);

// Name of the entry whose head line starts at start_offset (open file); ""
// when there is none, and for a name of NAME_BUF characters or more, which
// names nothing.  The name is the first word (bytes 33-122 and 128-255), or
// the text between double quotes when the head line begins with one;
// slashes become backslashes.
std::string get_nextword(long start_offset);

// The directory a header line of a global index ("path: \DOS\UTIL") gives
// the entries below it.
struct HeaderDir {
  std::string path;       // "\DOS\UTIL\", "\" for the root; "" for none
  bool too_long = false;  // longer than a directory can be: names nothing
};
// Header directory of the global-index entry at `offset` of the open file:
// the nearest header line above it.
HeaderDir back_search_dirname(long offset);

// An index name resolved against a directory.
struct ResolvedName {
  std::string name;  // backslashes for its slashes, one trailing one dropped
  std::string path;  // "" when it names nothing or is NAME_BUF long or more
};
// Resolves next_word against dir (an index file's path or a base directory
// "X:\DIR\"): a full path "X:\..." stands as it is, a rooted name starts at
// dir's drive root, any other in dir's directory.
ResolvedName construct_path(const std::string& dir, const std::string& next_word);

// F5 (language menu) and F6 (toggle) on an index screen.
void swap_index_file(int key);
// Re-targets the newest saved screen at the index file of the current
// language, with its bar on the same entry.
void swap_index_stack();

// Title row and command bar; flindx_qx selects the bar of the index of
// uncompressed contents.
void init_scrn(const char* title, int flindx_qx);
// Help screen on the plain console: 1 index screens, 2 uncompressed contents.
void help_scrn(int type);
// Progress callback of searches that are never cancelled: 0.
int do_nothing(int x);

// Forgets the global index and its remembered bar (for tests).
void browser_reset();

// ----------------------------------------------------------- file actions

// Acts on an entry of kind f_type: filename is its full path, file_ext its
// name as the index writes it.  Called with the index screen saved.
void check_action(int f_type, char* filename, char* file_ext);
// Lists a ".zip" archive with the configured ZIP program; other names:
// nothing.
void view_zip(char* filename);
