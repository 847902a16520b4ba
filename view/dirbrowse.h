// The destination directory browser of the copy and uncompress dialogues:
// a box below the edit line listing a directory's subdirectories, the
// drives and (greyed) the files; Enter walks into a directory or onto
// another drive, TAB hands the directory to the edit line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "unpack_state.h"

// Lists a directory as the browser and the index of unpacked files show it:
// the subdirectories (with ".." first below a drive root when with_parent)
// and the normal files, names in lower case in ascending byte order, dates
// as month, day and two-digit year.  Names longer than 8.3 are kept.
void read_dir(const std::string& dir, bool with_parent, std::vector<DirEntry>& dirs,
              std::vector<DirEntry>& files);

// Opens `dir` in the browser box and draws it, the directory shown in the
// edit line as a suggestion; a directory longer than the edit line holds is
// not opened.
void dirfile_open(const std::string& dir);
// The browser takes the keys until TAB (gives the directory browsed) or Esc
// (gives nothing).
std::optional<std::string> dirfile_menu();
// The entries of the box, the bar on the selected one while the browser has
// the keys.
void draw_dir_entries();
// The free space of the browser's drive under "Avail Diskspace".
void draw_free_space();
// The empty box of the browser.
void prn_dirfile_box();
// Help of the browser.
void help_scrn2();
