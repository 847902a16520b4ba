// The disc's configuration file (cdrom.cfg): the one configuration record,
// the program tables by extension, and the numbered discs of a set.
#pragma once

#include <vector>

#include "datadef.h"

// One program configured for a file-name ending.
struct PROG_PATHS {
  char ext[5];    // ending as written in the file (at most 4 characters)
  char prog[80];  // program path, drive rule applied
};

struct CONFIG_TYPE {
  char cdrom_drive;        // disc drive: upper case when given, lower case
                           // when taken from the current drive; 0 = none
  char DISC_TITLE[80];
  char UNZIP_ROOT[10];     // at most 8 characters
  char UNZIP_PROG[80];
  std::vector<PROG_PATHS> uncmprs;  // UNCOMPRESS lines, in file order
  std::vector<PROG_PATHS> progs;    // EXT lines, in file order
  int rockridge_disc;      // BOOL
  int multidiscs_set;      // BOOL
  char TRANS_DIR[80];      // no trailing backslash
  char LOOKUP_DATABASE[80];
  char GLB_INDX[80];       // relative to the disc root, no drive
  int plain_tree;          // BOOL: a tree without cdrom.cfg, browsed with
                           // generated indexes
};

// The configuration; empty until load_config runs.
extern CONFIG_TYPE config;

// Reads the configuration.  drive is a drive letter or '\0' for the current
// drive; arg_cfg names the file (null: "X:\cdrom.cfg").  Prints
// "Loading config file..." first.  A missing drive or file ends the program
// with status -1 (end_program, view.h).
void load_config(char drive, const char* arg_cfg);

// Program for a file name: the first record whose ext matches the end of
// fname ignoring case; null when none does.
const char* prog_lookup(const char* fname);
const char* uncmprs_lookup(const char* fname);

// Number of the disc in the drive (its "DISC #n" line), 0 when none.
int get_current_disc_num();

// Disc number named by a path "X:\discN..." when that is not the disc in the
// drive, else 0.
int in_another_disc(const char* fname);

// Asks the user to insert disc number `disc` (plain console, the caller
// repaints).  Returns disc when it is now in the drive, else 0.
int swap_disc(int disc, const char* fname);

// Adds {ext, prog} to the uncompress table as they stand (no drive rule):
// a tree browsed without a configuration gets the host's programs so.
void config_add_uncompress(const char* ext, const char* prog);

// Empties the configuration record and both program tables (for tests).
void config_reset();
