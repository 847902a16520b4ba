// Long file names of Rock Ridge discs, read through each directory's
// "00_trans.tbl" table of short and long names.
#pragma once

#include <optional>
#include <string>

// TRUE for a backslash or a slash.
int is_a_slash(char c);

// Translates the long-name path rockridge_name (relative to base_dir, which
// begins with a drive letter and a colon) into the short-name path the file
// system shows, one component at a time.  Returns nothing when a component
// cannot be translated (the caller keeps the name as it is).
std::optional<std::string> get_real_filename(const char* base_dir, const char* rockridge_name);
