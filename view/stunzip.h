// Copy and uncompress: the destination dialogue with its suggestions, the
// destination directory browser, running the copy or the configured
// archive program, and the index of what an archive unpacked
// ("fdindex._qx"), its screen and its removal (the latter two are declared
// with the index screens in stflindx.h: view_findex_qx, remove_dir).
#pragma once

#include <cstdio>

#include "datadef.h"

// ---------------------------------------------------------------- public

// Copy dialogue and copy of the disc file `filename` ("X:\...").
void copyfile(char* filename);
// Uncompress dialogue, uncompress, and the screen of what was unpacked, for
// the archive `filename` ("X:\...").
void unzip(char* filename);

// ------------------------------------------------ the destination dialogue

// The dialogue on a drawn phase 0 or 2 screen: 1 with dest_dir (80
// characters) filled, 0 when the user gave up (Esc).
int dest_query(char* source, char* dest_dir);
// Starts the archive program for `source` in `target_dir` (80 characters,
// trimmed in place as the destination check trims it): 1 when it ran.
int uncompress(char* source, char* target_dir);
// With a source: builds the suggestions (returns null).  Without: moves by
// `direction` (-1, 0, 1) and returns the suggestion, its drive letter
// replaced by the browser's drive.
char* suggest_menu(char* source, int direction);
// A path shortened for display to `gap` columns ("...\tail"), in a static
// buffer.
char* trim_dir(const char* dir_name, int gap, int position);
// Draws the screen of a phase: 0 unzip query, 1 uncompressing, 2 copy
// query, 3 copying.
void init_scrn(int phase);
// Help of the destination edit line.
void help_scrn1();

// ------------------------------------------------------------ the browser

// With a path: opens that directory in the browser box, draws it and
// returns null at once.  With null: the browser takes the keys until TAB
// (returns the current directory) or Esc (returns null).
char* dirfile_menu(char* cd_dir);
// The empty box of the browser.
void prn_dirfile_box();
// Help of the browser.
void help_scrn2();

// --------------------------------------------------------- the index file

// Name of the index of unpacked contents.
extern const char index_unzipped[12];

// Writes "fdindex._qx" over the tree below target_dir ("X:\DIR" or a drive
// root "X:\"): 1 on success, 0 when it cannot be created.
int generate_findex(char* target_dir);
// Entries of one directory, then of its subdirectories, depth first.
void expand_dindex(char* cur_dir, char* prfx, FILE* fptr);
// Kind of a file name for its description and its place in the index: 0-8.
int priority_val(const char* fname);
// Order of the index: higher kind first, then names in byte order.
int priority_sort(const void* n1, const void* n2);
// Description of a file name's kind (translated), "" for none.
const char* find_descript(const char* fname);

// ------------------------------------------------------------------ tests

// Forgets the module state: the last destination, the browser's drive and
// directory (as at program start).
void stunzip_reset();
// The browser's drive (the drive of the suggestions) and the last
// destination used.
char stunzip_target_drv();
const char* stunzip_last_dir_used();
