// The index of what an archive unpacked ("fdindex._qx"): written over the
// destination's tree after the archive program ran, shown in the scroll
// viewer like the disc's indexes (Alt-R removes the destination), then
// deleted.  Its kinds of file names also describe generated indexes.
#pragma once

#include <cstdio>
#include <string>

// Name of the index of unpacked contents.
extern const char index_unzipped[12];

// Where the index of the unpacked tree target_dir goes.
std::string unzipped_index_path(const std::string& target_dir);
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

// The index of unpacked contents at path_name, for the archive `fname`:
// returns 1 when the user asked to end the program, else 0.
int view_findex_qx(char* path_name, char* fname);
