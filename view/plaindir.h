// A plain directory browsed as a disc: a tree without cdrom.cfg (an
// unpacked archive, a mounted image, any directory) gets a drive of its
// own, the host's ZIP program and zq32 for its archives, and a generated
// index for every directory that has no index file.  The generated index
// lives in a temporary file for as long as its screen is open.
#pragma once

#include <string>

// True when a host directory holds a disc configuration (cdrom.cfg).
bool has_disc_config(const std::string& host_dir);

// True while discview browses a tree without a disc configuration.
bool plain_dir_session();

// True when the command line asks for a tree without a disc configuration:
// no argument in a place whose drive has no cdrom.cfg (the working
// directory is the tree), or one argument naming a drive or a directory
// without one.  host_dir is then the tree's host directory.
bool plain_dir_wanted(int argc, char** argv, std::string& host_dir);

// Browses the host directory: maps it to a drive (the one already mapped
// there, else the first free letter from D), sets up the configuration a
// plain tree has, opens the full-screen console and shows the tree's own
// dirs.txt or 00_index.txt, or else the generated index of its top.
// Returns the exit status of a normal end.
int browse_plain_dir(const std::string& host_dir);

// Shows the generated index of a directory ("X:\DIR\") under `title` until
// the user leaves it; false when the index could not be written.
bool view_generated_index(const std::string& dos_dir, const char* title);

// Writes the generated index of an open screen at `path` again, so that its
// texts and guessed descriptions follow the language now chosen; false when
// `path` is no generated index, or it could not be written (the old text
// then stays).
bool regenerate_index(const char* path);

// The base directory for the entries of the index file at `path`: for a
// generated index the directory it lists ("X:\DIR\"), else `path` itself.
std::string index_base_dir(const char* path);

// The host directory of this run's generated index files ("" until the
// first is written).
std::string generated_index_dir();

// Forgets the generated indexes of open screens (for tests).  The directory
// of the run's generated files and the count that names them are kept: the
// exit routine removes that directory, and a name is never used twice.
void plain_dir_reset();
