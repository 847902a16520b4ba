// find-first/find-next over a host directory, with DOS attributes, the
// attribute mask and case-insensitive wildcards.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "dospath.h"
#include "host.h"
#include "host_internal.h"

namespace host {

// The cast to unsigned char keeps negative char values out of tolower, where they would be
// undefined.
static int fold(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// '*' matches any run of characters, '?' exactly one.
static bool match_plain(const std::string& p, const std::string& n) {
  // star is the position of the latest '*' and resume is the name position it has absorbed up to.
  // On a mismatch, matching restarts just after that star, which now takes one more name
  // character.
  size_t pi = 0, ni = 0;
  size_t star = std::string::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = ni;
    } else if (pi < p.size() && (p[pi] == '?' || fold(p[pi]) == fold(n[ni]))) {
      ++pi;
      ++ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool wild_match(const std::string& pattern, const std::string& name) {
  // If the plain match fails, a name with no dot gets a second try. For "*.*" against "README",
  // the ".*" is stripped and "*" matches; for "*." the "." is stripped. "*.TXT" against "README"
  // fits neither form and fails.
  if (match_plain(pattern, name)) return true;
  // A name without a dot has an empty extension: "*.*" and "NAME.*" match
  // it, and so does "NAME." .
  if (name.find('.') != std::string::npos) return false;
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
    return match_plain(pattern.substr(0, pattern.size() - 2), name);
  if (!pattern.empty() && pattern.back() == '.')
    return match_plain(pattern.substr(0, pattern.size() - 1), name);
  return false;
}

bool DirSearch::first(const std::string& pattern, unsigned attrib_mask, FindEntry& out) {
  // The state is reset, so one DirSearch can run any number of searches.
  entries_.clear();
  pos_ = 0;

  const std::string dirpart = dir_part(pattern);
  const std::string spec(file_name_part(pattern));
  // A pattern that ends in a separator, such as "D:\\", has no name part and finds nothing.
  if (spec.empty()) return false;

  std::string dir = dirpart.empty() ? std::string(".") : to_host_path(dirpart);
  if (dir.empty()) return false;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // The real "." and ".." are dropped here so that they can be put back first below.
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  // Sorting is by byte value, so names starting with '.' come first and upper case comes before
  // lower case.
  std::sort(names.begin(), names.end());
  if (!detail::is_drive_root(dir)) names.insert(names.begin(), {".", ".."});

  const unsigned special = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
  for (const auto& n : names) {
    if (!wild_match(spec, n)) continue;
    std::string full = (dir == "/" ? "" : dir) + "/" + n;
    struct stat st;
    // stat follows links; if that fails, lstat still lets a broken link be listed.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
    FindEntry fe;
    fe.name = n;
    fe.attrib = detail::attributes_of(full, n, st);
    // Hidden, system and directory entries are skipped unless their bits are in the mask: a hidden
    // file with mask 0 leaves ATTR_HIDDEN set and is skipped. The other attribute bits never
    // filter.
    if ((fe.attrib & ~attrib_mask & special) != 0) continue;
    fe.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    fe.written = to_dos_datetime(st.st_mtime);
    fe.ea_size = (n == "." || n == "..") ? 0 : detail::ea_list_size_host(full);
    entries_.push_back(std::move(fe));
  }
  // Every match is collected first, and the first of them is delivered through next; when nothing
  // matched, first returns false.
  return next(out);
}

bool DirSearch::next(FindEntry& out) {
  if (pos_ >= entries_.size()) return false;
  // Entries are delivered as copies, in order, until pos_ reaches the end.
  out = entries_[pos_++];
  return true;
}

}  // namespace host
