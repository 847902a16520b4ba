/*
 * Splits DOS-style path text into drive, directory, name and extension by scanning the string
 * alone, with both '\' and '/' counted as separators. Most splitters rest on file_name_start,
 * which cuts after the last separator or else after a drive. dir_prefix and file_name_part are the
 * two halves of that cut, so joined they give back the input. Returned string_views point into the
 * caller's text and must not outlive it.
 */
#include "dospath.h"

#include <algorithm>

namespace host {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Position of the last separator, npos when there is none.
size_t last_slash(std::string_view path) { return path.find_last_of("\\/"); }

}  // namespace

char path_drive(std::string_view path) {
  if (path.size() < 2 || path[1] != ':' || !is_letter(path[0])) return 0;
  // Only ASCII letters reach here, so the subtraction applies to lower case alone: 'd' gives 'D'.
  return path[0] >= 'a' ? static_cast<char>(path[0] - 'a' + 'A') : path[0];
}

bool is_drive_spec(std::string_view arg) { return arg.size() == 2 && arg[1] == ':'; }

size_t file_name_start(std::string_view path) {
  size_t cut = last_slash(path);
  if (cut != std::string_view::npos) return cut + 1;
  // "D:NAME" has no separator, so the name starts at 2; "1:X" gives 0 because '1' is no drive.
  return path_drive(path) ? 2 : 0;
}

std::string_view file_name_part(std::string_view path) { return path.substr(file_name_start(path)); }

std::string_view dir_prefix(std::string_view path) { return path.substr(0, file_name_start(path)); }

std::string dir_part(std::string_view path) {
  size_t cut = last_slash(path);
  if (cut == std::string_view::npos) return std::string(path_drive(path) ? path.substr(0, 2) : "");
  std::string dir(path.substr(0, cut));
  // "\B" leaves an empty dir and "D:/B" leaves "D:". Re-adding path[cut] keeps the root's own
  // separator, giving "\" and "D:/".
  if (dir.empty() || dir.back() == ':') dir += path[cut];  // a root keeps its separator
  return dir;
}

std::string program_dir(std::string_view path) {
  size_t cut = path.rfind('\\');
  // A slash counts only when there is no backslash at all: "D:\UTIL/LIST.COM" gives "D:\".
  if (cut == std::string_view::npos) cut = path.rfind('/');
  if (cut == std::string_view::npos) return "";
  std::string dir(path.substr(0, cut));
  // "D:/X" cuts to "D:", which becomes "D:\".
  if (dir.size() == 2 && path_drive(dir)) dir += '\\';
  if (dir.empty()) dir = "/";
  return dir;
}

std::string_view extension(std::string_view path) {
  std::string_view name = file_name_part(path);
  size_t dot = name.rfind('.');
  // A dot at 0 is a leading dot, so ".profile" has no extension. "NAME." gives ".".
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

std::string_view name_stem(std::string_view path) {
  std::string_view name = file_name_part(path);
  return name.substr(0, name.size() - extension(name).size());
}

std::string_view without_root(std::string_view path) {
  if (path_drive(path)) path.remove_prefix(2);
  while (!path.empty() && is_dos_slash(path.front())) path.remove_prefix(1);
  return path;
}

std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && is_dos_slash(path.back())) path.remove_suffix(1);
  return path;
}

std::string join_path(std::string_view dir, std::string_view name, char separator) {
  std::string out(dir);
  // No separator follows ':', so "D:" + "X" stays drive-relative as "D:X".
  if (!out.empty() && !is_dos_slash(out.back()) && out.back() != ':') out += separator;
  out += name;
  return out;
}

std::vector<std::string_view> path_parts(std::string_view path) {
  return split_fields(path, "\\/");
}

std::vector<std::string_view> split_fields(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t cut = text.find_first_of(separators); cut != std::string_view::npos;
       cut = text.find_first_of(separators, start)) {
    fields.push_back(text.substr(start, cut - start));
    start = cut + 1;
  }
  // The final push gives one field more than there are separators, so "" gives one empty field.
  fields.push_back(text.substr(start));
  return fields;
}

bool ends_with_nocase(std::string_view s, std::string_view tail) {
  if (tail.size() > s.size()) return false;
  // This compares the last tail.size() bytes. ascii_lower folds only A-Z, so bytes above 127 must
  // match exactly.
  return std::equal(tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

std::string to_backslashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::string to_slashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace host
