// Removal of an unpacked tree (Alt-R on the index of unpacked contents):
// the directory holding the index, everything below it and the parents it
// leaves empty, after a confirmation; never a drive root, the home
// directory or a directory holding one.
#pragma once

// Removes the directory of the index of unpacked contents at `dir` after a
// confirmation; TRUE when it was removed.
int remove_dir(char* dir);
