// Yes/no questions on the error output, and the opener of extracted files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "output_path.h"

struct archive_job;

// Asks "<question>  [Y/n]? " (default yes) or "  [y/N]? "; 1 yes, 0 no.
// End of input gives the default.
int ask_yes_no(const char* question, int default_yes);

// True when the standard output is a terminal: only then does a listing
// pause with "More" and do progress lines get rewritten in place with "\r".
bool output_is_terminal();

// Where codecs and commands write their "\r" progress lines: the standard
// output on a terminal, nowhere (nullptr) into a pipe or a file.
FILE* progress_output();

// Opens an output file for an extracted member (asking before it overwrites,
// creating missing directories with /s).  nullptr when not opened: job.error
// then holds the system error, or 0 when the user declined.
// The file is created without following a symbolic link at its place.
FILE* open_output(archive_job& job, const OutputPath& path, uint64_t orig_size);

// Creates a directory with all missing parents; 1 when it exists afterwards.
// Backslashes in `path` become slashes and one trailing slash is removed.
int make_path(std::string& path);
