// What the copy and uncompress dialogues keep: the directory browser's
// listing and bar, the suggested destinations and the last destination
// used (which lasts from one dialogue to the next for the whole run).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One directory entry as the browser and the index of unpacked files show it.
struct DirEntry {
  std::string name;  // lower case
  std::string date;  // "mm-dd-yy", "" for an added ".."
  int64_t size = 0;
};

// The destination directory browser: the directories ("..", when not a
// drive root, first), the drives and the files of `dir`.
struct DirBrowserState {
  char drive = 'C';          // drive browsed, and the drive of the suggestions
  bool has_keys = false;     // the browser, not the edit line, reads the keys
  std::string dir;           // directory listed
  std::vector<DirEntry> dirs;
  std::vector<char> drives;
  std::vector<DirEntry> files;
  int bar_line = 0;          // line of the bar in the box, 0-7
  int top_entry = 0;         // entry on the box's first line

  int dir_count() const { return static_cast<int>(dirs.size()); }
  int drive_count() const { return static_cast<int>(drives.size()); }
  // Directories + drives + files.
  int entry_count() const { return dir_count() + drive_count() + static_cast<int>(files.size()); }
};

// The destination dialogue.
struct DestDialogueState {
  int phase = 0;  // 0 unzip query, 1 uncompressing, 2 copy query, 3 copying
  std::array<std::string, 5> suggestions;  // "" for an unused slot
  int shown = 0;                           // the suggestion shown last
  std::string last_destination;            // of the last copy or uncompress
};

struct UnpackState {
  DestDialogueState dest;
  DirBrowserState browser;
};

// The state of the copy and uncompress commands.
extern UnpackState unpack;
// (stunzip_reset in stunzip.h forgets all of it.)
