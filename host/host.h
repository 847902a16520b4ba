// The host layer: the operating-system services both programs were written
// against (drives, DOS paths, directory search with attributes, extended
// attributes, dates, the command processor, the exit routine), provided on
// Linux.  Decisions about how the DOS/OS/2 world maps onto Linux are written
// down in host/README.md.
//
// The programs keep DOS paths ("D:\GAMES\README.TXT") internally; only this
// layer turns them into host paths.  Every function that takes a "path"
// accepts a DOS path (with or without a drive letter, backslashes or slashes)
// or a host absolute path beginning with "/".
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace host {

// ---------------------------------------------------------------- drive map

// Reloads the drive map: C: is $HOME, Z: is /, then DOS_DRIVES
// ("D=/mnt/cdrom;E=/srv/disc2", an empty value removes a letter).
// Called automatically on first use; tests call it after changing the
// environment.
void reset_drive_map();

// Maps (or, with an empty directory, unmaps) a drive letter.
void map_drive(char letter, const std::string& host_dir);

// Host directory of a drive letter (either case), "" when not mapped.
std::string drive_root(char letter);

// True when the letter is mapped to an existing directory.
bool drive_exists(char letter);

// Mapped letters in order, upper case.
std::vector<char> mapped_drives();

// Maps host_dir to the first free letter from D and returns it (0 when none
// is free).  Used by discview for a disc given as a host directory.
char map_first_free(const std::string& host_dir);

// ------------------------------------------------- current drive/directory

// Current drive letter (upper case): the mapped drive whose directory holds
// the working directory most deeply; 0 when none does.
char current_drive();

// Makes a drive current: changes the working directory to that drive's
// remembered current directory.  False when the drive does not exist.
bool set_current_drive(char letter);

// Current directory of a drive as a DOS path without drive and leading
// backslash ("GAMES\SUB", "" for the root), as OS/2's query-current-dir
// returns it.  letter 0 means the current drive.
std::string current_dir(char letter = 0);

// Changes the current directory (a DOS path, possibly with a drive: that
// drive's remembered directory changes; when it is the current drive the
// working directory changes too).  False when it is not a directory.
bool set_current_dir(const std::string& path);

// Full DOS path of the current directory, "D:\GAMES".
std::string current_dos_dir();

// ------------------------------------------------------------------- paths

// DOS path -> host path.  Drive letters go through the drive map (a path
// without a drive is relative to the current drive's current directory, or
// to the working directory when the current directory is on no drive),
// backslashes become slashes, "NUL" is /dev/null, a path beginning with "/"
// is a host path as it is.  Existing components are found ignoring case when
// the exact name does not exist; missing components keep the name as given.
// Returns "" for a drive that is not mapped.
std::string to_host_path(const std::string& dos_path);

// Host path -> DOS path on the deepest mapped drive that holds it, with
// backslashes ("D:\GAMES\README.TXT"); "" when no drive holds it.
std::string to_dos_path(const std::string& host_path);

// True when the file or directory exists (case-insensitive lookup).
bool exists(const std::string& path);
bool is_directory(const std::string& path);

// ------------------------------------------------------ DOS file attributes

enum : unsigned {
  ATTR_READONLY = 0x01,
  ATTR_HIDDEN = 0x02,
  ATTR_SYSTEM = 0x04,
  ATTR_LABEL = 0x08,
  ATTR_DIRECTORY = 0x10,
  ATTR_ARCHIVE = 0x20,
};

// DOS attributes of a file or directory, or -1 when it does not exist.
// Directory from the file type, read-only when the owner may not write,
// hidden for names beginning with '.', system never, archive for every
// file unless cleared by set_attributes and not modified since.
int get_attributes(const std::string& path);

// Sets read-only and the archive bit (the others cannot be kept on Linux).
// Returns 0 or an errno value.
int set_attributes(const std::string& path, unsigned attrib);

// --------------------------------------------------------- dates and times

// DOS date and time words (local time, two-second resolution).
struct DosDateTime {
  uint16_t date = 0;  // bits 15-9 year-1980, 8-5 month, 4-0 day
  uint16_t time = 0;  // bits 15-11 hour, 10-5 minute, 4-0 seconds/2
};
DosDateTime to_dos_datetime(time_t t);
time_t from_dos_datetime(DosDateTime dt);

// Modification time of a file as DOS words; false when it does not exist.
bool get_file_datetime(const std::string& path, DosDateTime& out);
// Sets the modification time; returns 0 or an errno value.
int set_file_datetime(const std::string& path, DosDateTime dt);

// ------------------------------------------------------- directory search

struct FindEntry {
  std::string name;       // name only, as stored on disk
  unsigned attrib = 0;    // DOS attributes
  uint64_t size = 0;      // file size in bytes
  DosDateTime written;    // modification time
  uint32_t ea_size = 0;   // size of the file's extended attributes in the
                          // OS/2 list layout (0 when it has none)
};

// find-first/find-next.  The pattern is a path whose last component may
// hold '*' and '?' (matched ignoring case; "*.*" also matches names without
// a dot).  Entries are returned when (entry attributes & ~mask) has none of
// ATTR_HIDDEN, ATTR_SYSTEM, ATTR_DIRECTORY, as on DOS and OS/2.  "." and
// ".." are listed in every directory but a drive root.
class DirSearch {
 public:
  DirSearch() = default;
  // Starts a search; false (and nothing found) when nothing matches.
  bool first(const std::string& pattern, unsigned attrib_mask, FindEntry& out);
  bool next(FindEntry& out);
 private:
  std::vector<FindEntry> entries_;
  size_t pos_ = 0;
};

// Wildcard match of one name against one pattern component, ignoring case.
bool wild_match(const std::string& pattern, const std::string& name);

// ------------------------------------------------ files and directories

// Removes a file; 0 or an errno value.
int remove_file(const std::string& path);
// Makes one directory; 0 or an errno value.
int make_dir(const std::string& path);
// Removes an empty directory; 0 or an errno value.
int remove_dir(const std::string& path);
// Renames; 0 or an errno value.
int rename_path(const std::string& from, const std::string& to);

// Free bytes on the drive that holds the path (a drive letter alone, "C:",
// works); -1 when it cannot be told.
int64_t free_space(const std::string& path);

// Copies a file as the command processor's "copy" does: into the
// directory when dest is one (keeping the name), otherwise to that name.
// The modification time is kept.  0 or an errno value.
int copy_file(const std::string& src, const std::string& dest);

// fopen through the DOS path mapping (mode as for fopen).
FILE* open_file(const std::string& path, const char* mode);

// A fresh name for a temporary file in the directory (a DOS or host path;
// "" means the current directory), starting with the prefix.  The file does
// not exist when the name is returned.
std::string temp_name(const std::string& dir, const std::string& prefix);

// ---------------------------------------------------- extended attributes

// One OS/2 extended attribute: NAME is kept as the Linux attribute
// "user.NAME".  Flags are not kept (read as 0).
struct ExtAttr {
  std::string name;
  std::string value;  // raw bytes
  uint8_t flags = 0;
};

// Lists a file's extended attributes (empty when it has none, or the file
// system has none).  The attribute the host keeps for the archive bit is
// never listed.
std::vector<ExtAttr> get_eas(const std::string& path);
// Sets the attributes (others are left as they are); 0 or an errno value.
int set_eas(const std::string& path, const std::vector<ExtAttr>& eas);
// Size of the list in the OS/2 full-list layout (4-byte total, then per
// entry 1 flag byte, 1 name length, 2 value length, name, NUL, value), or 0
// when the file has no attributes.
uint32_t ea_list_size(const std::string& path);

// ----------------------------------------------------------- running

// Quotes one argument for /bin/sh.
std::string shell_quote(const std::string& arg);

// Resolves a configured program ("\OS2\UNZIP.EXE", "zq32.exe x") to a host
// command line: the first word through the drive map when that names an
// executable file, otherwise its base name without extension (lower case,
// then as given) looked up beside the running program's own executable,
// then on PATH; the remaining words are passed on as they stand, each
// quoted for the shell as one argument.
// Returns "" when no program can be found.
std::string resolve_program(const std::string& program_with_args);

// True when a command-line argument that begins with '/' is a host path
// rather than a group of options: it holds a second '/' or names an
// existing file or directory, and it is not made only of option letters
// (so "/sa" is always options).  Arguments not beginning with '/' give false.
bool slash_arg_is_path(const std::string& arg, const std::string& option_letters);

// Runs one command line with /bin/sh -c and waits.  Returns the exit
// status, or -1 when the command processor could not be started.
int run_command(const std::string& command_line);

// --------------------------------------------------------------- exiting

// Registers a routine to run once when the program ends: at normal exit
// and on SIGINT, SIGTERM or SIGHUP (after which the program ends with the
// signal's conventional status).  Routines run in reverse order of
// registration.
void add_exit_routine(std::function<void()> routine);

// Runs and forgets every registered routine (for tests, and for exit paths
// that must clean up before they print).
void run_exit_routines();

// -------------------------------------------------------------- text

// True when the locale's character set is UTF-8 (LC_ALL, LC_CTYPE, LANG).
bool locale_is_utf8();

// The Unicode character (UTF-8) a code page 437 byte shows on a PC console;
// bytes below 32 give the console's control glyphs.
const char* cp437_utf8(unsigned char c);

}  // namespace host
