// Copy and uncompress: the commands behind the index screens' C key and
// Enter on an archive.  Each asks for a destination (unpack_dest.h, with
// its browser dirbrowse.h), then copies the file or runs the archive
// program configured for its name in the destination, whose unpacked tree
// is then indexed and shown (unpacked_index.h, unpack_remove.h).
#pragma once

#include "datadef.h"

// Copy dialogue and copy of the disc file `filename` ("X:\...").
void copyfile(char* filename);
// Uncompress dialogue, uncompress, and the screen of what was unpacked, for
// the archive `filename` ("X:\...").
void unzip(char* filename);
// Starts the archive program for `source` in `target_dir` (80 characters,
// trimmed in place as the destination check trims it): 1 when it ran.
int uncompress(char* source, char* target_dir);

// Forgets the commands' state (unpack_state.h), as at program start.
void stunzip_reset();

// Shared by the copy and uncompress screens: "Press any key to
// continue..." and one key; the text cursor hidden.
void press_any_key();
void hide_cursor();
