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

// True when the bytes are well-formed UTF-8 (ASCII is).
bool valid_utf8(const std::string& s);

// The name as a person reads it and as extraction creates it.  In a UTF-8
// locale a name that is valid UTF-8, or came from UTF-16 headers, stays as
// it is; any other name is converted from the archive's code page: the one
// the environment variable ZQ32_CODEPAGE names (cp932, cp850, latin1, ...),
// code page 437 by default.  Outside a UTF-8 locale names stay as stored.  A
// code page the system cannot convert from ends the run (exit code 1, a
// message naming ZQ32_CODEPAGE).
std::string readable_name(const std::string& stored, bool is_utf8);
