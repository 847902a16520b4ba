// Directory, file and drive lists, the kind of an index entry, and disk
// utilities (existence, pattern iteration, destination check, directory
// creation and removal, free space).
#pragma once

#include "datadef.h"

// One directory entry.
struct lnklst {
  char fname[13];  // lower case, 8.3 form
  char fdate[9];   // "mm-dd-yy", empty for an added ".." entry
  long fsize;
  lnklst* next;
};

struct dirlist {
  void** directories;  // lnklst*, sorted by name
  int num;
};
struct filelist {
  void** files;  // lnklst*, sorted by name
  int num;
};
struct drvlist {
  char* drives;  // upper-case letters, not NUL-terminated
  int num;
};
using DIRLIST = dirlist*;
using FILELIST = filelist*;
using DRVLIST = drvlist*;

enum FILE_TYPES {
  f_NONEXIST = 0,
  f_DIR = 1,
  f_TXT = 2,
  f_EXE = 3,
  f_UNCMPRS = 4,
  f_PROG = 5,
  f_UNKNOWN = 6,
};

// Sorted subdirectories of dir_path ("..", when not a drive root, first).
// A result stays valid until the next call; null only frees the last list.
dirlist* dirlist_update(const char* dir_path);
// Sorted normal files of dir_path; null only frees the last list.
filelist* filelist_update(const char* dir_path);
// The existing drives (built once).
drvlist* drvlist_update();

// Free bytes on a drive (either case); -1 when it cannot be told.
long avail_dspace(char target_drv);
// The same as text, "1,234 Bytes" (static buffer).
char* get_avail_dspace(char target_drv);

// Kind of an index entry: fullpath is its path on the disc, fname its name as
// the index writes it.  For a directory found by search a backslash is
// appended to fullpath, which must be a buffer of at least 80 characters
// (the backslash is appended only when it fits).
FILE_TYPES file_type(char* fullpath, const char* fname);

// TRUE when a file or directory matches fname (wildcards allowed).
int find_file(const char* fname);
// Next normal file matching the pattern, as a full path in a static buffer;
// null when there are no more.  Call again with the same pattern to go on;
// a null pattern ends the walk, so the next call starts afresh.
char* find_files(const char* fname);

// Checks and trims a destination path typed by the user (80-character
// buffer) and makes its drive current.  Prints a message and waits for a key
// when it is not valid.
int validate(char* dir_path);

// Creates every missing directory of a full path; 0 on success.
int makedir(const char* odir);
// Removes everything below dir (never below a drive root: paths of three
// characters or fewer are refused).
void rm_files_fr(const char* dir);
// Removes dir and then every parent that has become empty (not the root).
void rm_dir(const char* dir);

void freelist(lnklst* head);
int dirfile_cmp(const void* node1, const void* node2);
