// The drive map, the current drive and directory, and the mapping between
// DOS paths and host paths (with case-insensitive component lookup).
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dospath.h"
#include "host.h"
#include "host_internal.h"

namespace host {

namespace {

// The drives of the run; reset_drive_map() starts them again from the
// environment.
struct DriveState {
  // Letter -> host directory as mapped: absolute, "." and ".." applied, but
  // symbolic links kept, so re-pointing a link changes what the drive holds
  // (a person "inserts" another disc that way).  Comparisons with other
  // paths go through root_of(), the directory the link leads to now.
  std::map<char, std::string> map;
  // Remembered current directory of every drive that is not current, in DOS
  // form without drive and leading backslash ("GAMES\SUB").
  std::map<char, std::string> dirs;
  // The drive last made current; it stays current while the working
  // directory lies inside it (otherwise the deepest drive is current).
  char chosen = 0;
  bool loaded = false;
};
DriveState drives;

}  // namespace

namespace detail {

bool iequals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

static std::string working_dir() {
  std::vector<char> buf(PATH_MAX);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// Splits on '/', dropping empty and "." components and applying "..".
static std::vector<std::string> normal_parts(const std::string& abs) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= abs.size()) {
    size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string c = abs.substr(i, j - i);
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!c.empty() && c != ".") {
      parts.push_back(c);
    }
    i = j + 1;
  }
  return parts;
}

std::string canonical(const std::string& host_path) {
  std::string abs = host_path;
  if (abs.empty() || abs[0] != '/') abs = working_dir() + "/" + abs;
  std::vector<std::string> parts = normal_parts(abs);
  // Longest existing prefix through realpath, the rest as given.
  for (size_t n = parts.size() + 1; n-- > 0;) {
    std::string prefix = "/";
    for (size_t k = 0; k < n; ++k) prefix += (k ? "/" : "") + parts[k];
    char buf[PATH_MAX];
    if (realpath(prefix.c_str(), buf) != nullptr) {
      std::string out = buf;
      for (size_t k = n; k < parts.size(); ++k) {
        if (out.back() != '/') out += '/';
        out += parts[k];
      }
      return out;
    }
  }
  return abs;
}

// An absolute path with "." and ".." applied textually, links kept.
static std::string absolute_kept(const std::string& host_path) {
  std::string abs = host_path;
  if (abs.empty() || abs[0] != '/') abs = working_dir() + "/" + abs;
  std::string out;
  for (const auto& p : normal_parts(abs)) out += "/" + p;
  return out.empty() ? "/" : out;
}

bool within(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() &&
                          path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

}  // namespace detail

using detail::canonical;
using detail::within;

// The directory a drive's mapping leads to now (links resolved).
static std::string root_of(const std::string& mapped) { return canonical(mapped); }

static void ensure_loaded() {
  if (!drives.loaded) reset_drive_map();
}

static char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

static bool is_letter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

static void put_drive(char letter, const std::string& dir) {
  letter = upper(letter);
  if (letter < 'A' || letter > 'Z') return;
  drives.dirs.erase(letter);
  if (drives.chosen == letter) drives.chosen = 0;
  if (dir.empty()) {
    drives.map.erase(letter);
    return;
  }
  drives.map[letter] = detail::absolute_kept(dir);
  // A new drive holding the working directory takes over by the deepest
  // rule, whatever drive was chosen before.
  if (within(root_of(drives.map[letter]), canonical(detail::working_dir()))) drives.chosen = 0;
}

void reset_drive_map() {
  drives.loaded = true;
  drives.map.clear();
  drives.dirs.clear();
  drives.chosen = 0;
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') put_drive('C', home);
  put_drive('Z', "/");
  const char* extra = std::getenv("DOS_DRIVES");
  if (extra == nullptr) return;
  for (std::string_view field : split_fields(extra, ";")) {
    std::string entry(field);
    // "D=/dir" or "D:=/dir"; blanks around the letter are ignored.
    size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    std::string key = entry.substr(0, eq);
    key.erase(std::remove_if(key.begin(), key.end(),
                             [](char c) { return c == ' ' || c == '\t'; }),
              key.end());
    if (!key.empty() && key.back() == ':') key.pop_back();
    if (key.size() != 1 || !is_letter(key[0])) continue;
    put_drive(key[0], entry.substr(eq + 1));
  }
}

void map_drive(char letter, const std::string& host_dir) {
  ensure_loaded();
  put_drive(letter, host_dir);
}

std::string drive_root(char letter) {
  ensure_loaded();
  auto it = drives.map.find(upper(letter));
  return it == drives.map.end() ? std::string() : it->second;
}

bool drive_exists(char letter) {
  std::string root = drive_root(letter);
  struct stat st;
  return !root.empty() && stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<char> mapped_drives() {
  ensure_loaded();
  std::vector<char> out;
  for (const auto& [letter, dir] : drives.map) out.push_back(letter);
  return out;
}

char map_first_free(const std::string& host_dir) {
  ensure_loaded();
  for (char l = 'D'; l <= 'Z'; ++l) {
    if (drives.map.count(l) == 0) {
      put_drive(l, host_dir);
      return l;
    }
  }
  return 0;
}

namespace detail {
bool is_drive_root(const std::string& host_dir) {
  ensure_loaded();
  std::string c = canonical(host_dir);
  if (c == "/") return true;
  for (const auto& [letter, dir] : drives.map)
    if (root_of(dir) == c) return true;
  return false;
}
}  // namespace detail

// ------------------------------------------------ current drive/directory

// Deepest mapped drive holding the canonical path; 0 when none does.
static char deepest_drive(const std::string& path) {
  char best = 0;
  size_t best_len = 0;
  for (const auto& [letter, dir] : drives.map) {
    std::string root = root_of(dir);
    if (within(root, path) && (best == 0 || root.size() > best_len)) {
      best = letter;
      best_len = root.size();
    }
  }
  return best;
}

char current_drive() {
  ensure_loaded();
  std::string cwd = canonical(detail::working_dir());
  if (drives.chosen != 0) {
    auto it = drives.map.find(drives.chosen);
    if (it != drives.map.end() && within(root_of(it->second), cwd)) return drives.chosen;
  }
  return deepest_drive(cwd);
}

// Path of 'path' below 'root' in DOS form ("GAMES\SUB", "" for the root).
static std::string dos_rel(const std::string& root, const std::string& path) {
  std::string rel = path.substr(root == "/" ? 1 : root.size());
  if (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
  return to_backslashes(rel);
}

std::string current_dir(char letter) {
  ensure_loaded();
  char cur = current_drive();
  letter = letter ? upper(letter) : cur;
  if (letter == 0) return "";
  if (letter == cur)
    return dos_rel(root_of(drives.map[cur]), canonical(detail::working_dir()));
  auto it = drives.dirs.find(letter);
  return it == drives.dirs.end() ? std::string() : it->second;
}

bool set_current_drive(char letter) {
  letter = upper(letter);
  if (!drive_exists(letter)) return false;
  char cur = current_drive();
  if (cur == letter) {  // already current: stay in its directory
    drives.chosen = letter;
    return true;
  }
  if (cur != 0) drives.dirs[cur] = current_dir(cur);
  std::string target = to_host_path(std::string(1, letter) + ":\\" + drives.dirs[letter]);
  if (chdir(target.c_str()) != 0) {
    drives.dirs[letter].clear();
    if (chdir(drives.map[letter].c_str()) != 0) return false;
  }
  drives.dirs.erase(letter);
  drives.chosen = letter;
  return true;
}

bool set_current_dir(const std::string& path) {
  ensure_loaded();
  if (path.empty()) return false;
  std::string h = to_host_path(path);
  struct stat st;
  if (h.empty() || stat(h.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (path[0] == '/') return chdir(h.c_str()) == 0;  // host path
  char cur = current_drive();
  char letter = cur;
  if (char drive = path_drive(path)) letter = drive;
  if (letter == 0 || letter == cur) {
    if (chdir(h.c_str()) != 0) return false;
    if (letter != 0) drives.chosen = letter;
    return true;
  }
  const std::string root = root_of(drives.map[letter]);
  std::string c = canonical(h);
  if (!within(root, c)) return false;  // a link leading off the drive
  drives.dirs[letter] = dos_rel(root, c);
  return true;
}

std::string current_dos_dir() {
  char cur = current_drive();
  if (cur == 0) return canonical(detail::working_dir());
  return std::string(1, cur) + ":\\" + current_dir(cur);
}

// ------------------------------------------------------------------ paths

// Name of the entry in dir that equals name ignoring case (the exact name
// first, then the first match in byte order); "" when there is none.
static std::string find_ignoring_case(const std::string& dir, const std::string& name) {
  struct stat st;
  std::string exact = (dir == "/" ? "" : dir) + "/" + name;
  if (lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return "";
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (detail::iequals(n, name) && (best.empty() || n < best)) best = n;
  }
  closedir(d);
  return best;
}

// "NUL" or "NUL:" as the last component, in any directory.
static bool is_nul_device(std::string s) {
  if (!s.empty() && s.back() == ':') s.pop_back();
  size_t cut = s.find_last_of("\\/:");
  std::string last = cut == std::string::npos ? s : s.substr(cut + 1);
  return detail::iequals(last, "NUL");
}

std::string to_host_path(const std::string& dos_path) {
  ensure_loaded();
  if (!dos_path.empty() && dos_path[0] == '/') return dos_path;
  if (dos_path.empty()) return ".";
  if (is_nul_device(dos_path)) return "/dev/null";
  std::string s = to_slashes(dos_path);

  std::string base;         // "" for a path relative to the working directory
  std::string rest = s;
  std::vector<std::string> parts;
  if (char letter = path_drive(s)) {
    auto it = drives.map.find(letter);
    if (it == drives.map.end()) return "";
    base = it->second;
    rest = s.substr(2);
    if (rest.empty() || rest[0] != '/') {
      std::string cd = to_slashes(current_dir(letter));
      rest = cd + "/" + rest;
    }
  } else if (s[0] == '/') {
    char cur = current_drive();
    base = cur ? drives.map[cur] : "/";
  }

  bool missing = false;
  for (std::string_view field : split_fields(rest, "/")) {
    std::string comp(field);
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (base.empty()) parts.push_back(comp);  // above the working directory
      continue;                                 // above a drive root: stays there
    }
    if (!missing) {
      std::string dir = base.empty() ? std::string(".") : base;
      for (const auto& p : parts) dir += (dir == "/" ? "" : "/") + p;
      std::string found = find_ignoring_case(dir, comp);
      if (found.empty())
        missing = true;
      else
        comp = found;
    }
    parts.push_back(comp);
  }

  std::string out = base;
  for (const auto& p : parts) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += p;
  }
  return out.empty() ? std::string(".") : out;
}

std::string to_dos_path(const std::string& host_path) {
  ensure_loaded();
  std::string c = canonical(host_path);
  char letter = deepest_drive(c);
  if (letter == 0) return "";
  return std::string(1, letter) + ":\\" + dos_rel(root_of(drives.map[letter]), c);
}

bool exists(const std::string& path) {
  std::string h = to_host_path(path);
  struct stat st;
  return !h.empty() && stat(h.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  std::string h = to_host_path(path);
  struct stat st;
  return !h.empty() && stat(h.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace host
