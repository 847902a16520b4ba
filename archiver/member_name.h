// Member names as extraction uses them.  A member name is a path inside the
// archive, never a DOS path: no drive letter, no root, and a ":" inside it is
// an ordinary character.
#pragma once

#include <cstddef>
#include <string>

// The member name as a relative, slash-separated path: backslashes become
// slashes, every leading drive prefix ("X:"), slash and backslash is removed
// again and again until none is left ("C:C:\x" and "/C:/x" give "x"), and
// empty and "." components are dropped.  ".." components are kept, so that
// the caller can refuse the name.
std::string archive_path(const std::string& name);

// The last component of the member name, cleaned the same way.
std::string archive_file_name(const std::string& name);

// True when a component of the slash-separated path is "..".
bool has_parent_component(const std::string& path);

// UTF-16LE text (an even number of bytes) as UTF-8; a lone surrogate becomes
// U+FFFD.  With `dir_separators` the unit 0xFFFF separates directories ("/").
std::string utf16le_to_utf8(const unsigned char* p, size_t n, bool dir_separators);
