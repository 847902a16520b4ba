// The index of a directory that has none: its entries listed in the layout
// of the disc's index files (directories first, then files, each by name
// ignoring case), with size, date and a description taken from the
// directory's DESCRIPT.ION, from a FILE_ID.DIZ inside an archive, or else
// guessed from the name.  The same text serves the browser's screens and
// the files the index builder writes.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// One entry of a generated index.
struct IndexEntry {
  std::string name;  // as on disk
  bool directory = false;
  bool link = false;  // a symbolic link (to a directory when directory)
  uint64_t size = 0;
  time_t written = 0;
  std::string description;
};

struct IndexOptions {
  // Host command line of the ZIP program for FILE_ID.DIZ texts ("" reads
  // no ZIP archive).
  std::string unzip_command;
  // Links to directories are listed (as directories); when false they are
  // left out, as a walk that never follows them must.
  bool dir_links = true;
};

// The column where an entry's description starts, and the last column.
constexpr int DESCRIPTION_COL = 49;
constexpr int INDEX_LINE_END = 79;

// What a listing of one directory found.
struct Listing {
  std::vector<IndexEntry> entries;  // in index order
  bool readable = true;             // false: the directory could not be read
  std::string error;                // why, when not readable
  std::vector<std::string> passed_over;  // names no index line can name
};

// Lists the host directory for an index.  Hidden names (a leading dot),
// links that lead nowhere and anything neither file nor directory are left
// out; so are names an index line cannot name (see index_can_name), which
// are reported in passed_over.
Listing list_for_index(const std::string& host_dir, const IndexOptions& options);

// True when an index entry can name the file: no control character, no
// double quote, no backslash, no wildcard, and short enough to be read back.
bool index_can_name(std::string_view name);

// The name as an entry writes it: a directory gets a trailing backslash; a
// name that the plain form would cut or misread (blanks, bytes outside
// "!".."z", or a leading "|" or "=") is put in double quotes.
std::string index_name(std::string_view name, bool directory);

// The lines of one entry, each ending in a line feed.  `written` is the
// name as index_name gives it (with a path in front for a global index).
// A name longer than the name column stands alone on the head line and the
// rest of the entry follows on a continuation line; a long description
// wraps onto continuation lines at the description column.
std::string entry_lines(const std::string& written, const IndexEntry& entry);

// The six header lines of an index for the directory `shown` (a path from
// the top of the tree, "\" or "\DOCS\").
std::string index_header(const std::string& shown);

// A whole index: the header and the entries.  An unreadable directory gets
// a line that says so instead of entries.
std::string index_text(const std::string& shown, const Listing& listing);
