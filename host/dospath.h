// DOS path text: the drive, directory and file-name parts of a path, its
// extension, joining a directory and a name, suffix tests ignoring case and
// the conversion between backslashes and slashes, and lists cut at a
// separator.  Only the text is looked
// at; nothing here touches the file system (drives.cpp maps paths onto it).
//
// Both separators count everywhere ("D:\A/B.TXT"), as DOS accepts both.  A
// drive is a letter and a colon at the start ("D:"); "D:NAME" is NAME in
// drive D's current directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// True for '\' and '/'.
constexpr bool is_dos_slash(char c) { return c == '\\' || c == '/'; }

// The drive letter of a path beginning "X:", in upper case; 0 without one.
char path_drive(std::string_view path);

// True for a drive alone as a command-line argument names one: two
// characters, the second a colon ("D:").  Any first character counts, so
// that "1:" is reported as a drive that does not exist.
bool is_drive_spec(std::string_view arg);

// Where the file-name part begins: after the last separator, else after
// the drive ("D:NAME"), else 0.
size_t file_name_start(std::string_view path);

// The file-name part: "D:\A\B.TXT" -> "B.TXT", "D:B" -> "B", "D:\A\" -> "".
std::string_view file_name_part(std::string_view path);

// Everything before the file-name part, the separator kept: "D:\A\B" ->
// "D:\A\", "D:B" -> "D:", "B" -> "".  Prefix + another name is a sibling.
std::string_view dir_prefix(std::string_view path);

// The directory holding the path's last component, as a path of its own:
// "D:\A\B" -> "D:\A", "D:\B" -> "D:\", "\B" -> "\", "D:B" -> "D:",
// "B" -> "".  A root keeps its separator; no other trailing separator.
std::string dir_part(std::string_view path);

// The directory to run a program in, for a program path that may be a DOS
// path or a host one ("/usr/bin/less"): up to the last backslash, or the
// last slash when there is no backslash ("D:\A/B\X" -> "D:\A/B");
// a drive alone gets a backslash ("D:\X" and "D:/X" -> "D:\"), and
// an empty directory is the host's root ("/X" and "\X" -> "/"); "" when
// there is no separator ("X", "D:X").
std::string program_dir(std::string_view path);

// The extension of the file-name part with its dot (".TXT"), "" when the
// name has no dot or only a leading one (".profile").
std::string_view extension(std::string_view path);

// The file-name part without its extension: "D:\A\README.TXT" -> "README".
std::string_view name_stem(std::string_view path);

// The path below its root: without the drive and the separators that
// follow it ("D:\A\B" -> "A\B", "\\X" -> "X", "D:A" -> "A").
std::string_view without_root(std::string_view path);

// The path without the separators at its end, but never emptied: "A\B\\"
// -> "A\B", "D:\" -> "D:", "\\" -> "\".  A directory named with its
// separator ("GAMES/") gives its plain name.
std::string_view without_trailing_slashes(std::string_view path);

// `dir` and `name` with one `separator` (a backslash unless given) between
// them; none is added after a separator or a drive ("D:" + "X" -> "D:X"),
// and an empty `dir` gives `name`.
std::string join_path(std::string_view dir, std::string_view name, char separator = '\\');

// The parts between separators, in order, empty ones kept: "D:\A\B.TXT" ->
// "D:", "A", "B.TXT"; "A\\B\" -> "A", "", "B", "".  One part more than
// there are separators.
std::vector<std::string_view> path_parts(std::string_view path);

// The fields of `text` between any of the `separators`, in order, empty
// ones kept: a search list ("/bin::/usr/bin" at ':' -> "/bin", "",
// "/usr/bin"), a host path at '/' alone.  One field more than there are
// separators; "" is one empty field.
std::vector<std::string_view> split_fields(std::string_view text, std::string_view separators);

// True when `s` ends with `tail`, ignoring ASCII case (".ZIP" ends ".zip").
bool ends_with_nocase(std::string_view s, std::string_view tail);

// The path with every '/' made '\', and the other way round.
std::string to_backslashes(std::string_view path);
std::string to_slashes(std::string_view path);

}  // namespace host
