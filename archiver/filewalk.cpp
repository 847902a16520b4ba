// Directory walks over archive patterns and file specifications, and the
// test whether a stored member is meant by a file specification.
#include "filewalk.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "dospath.h"
#include "header.h"
#include "zq32.h"

namespace {

// The handle holds what the search found last.
void take_entry(search_handle& h, const host::FindEntry& e) {
  h.name = e.name;
  h.attrib = e.attrib;
  h.size = e.size;
  h.written = e.written;
  h.ea_size = e.ea_size;
}

// The check byte catches a handle that was never opened or is already closed. Such a handle prints
// an error and finds nothing.
int find_first(search_handle& h, const std::string& text, unsigned attrib) {
  if (h.check != 'D') {
    std::printf("findfirst(): Invalid dir handle\n");
    return 0;
  }
  host::FindEntry e;
  if (!h.search.first(text, attrib, e)) return 0;
  take_entry(h, e);
  return 1;
}

// Unlike find_first, an invalid handle here returns 0 without a message, which ends the caller's
// do-while loop.
int find_next(search_handle& h) {
  host::FindEntry e;
  if (h.check != 'D' || !h.search.next(e)) return 0;
  take_entry(h, e);
  return 1;
}

// Clearing the check byte makes any later find_next on this handle return 0.
void close_search(search_handle& h) {
  if (h.check != 'D') {
    std::printf("Closedir(): Invalid dir handle\n");
    return;
  }
  h.check = 0;
}

// lstat examines the link itself, so a link to a directory is reported as a link. A path the host
// layer cannot map, or one that does not exist, counts as no link.
bool is_symlink(const std::string& path) {
  std::string h = host::to_host_path(path);
  struct stat st;
  return !h.empty() && lstat(h.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

// Directory parts are compared from the end, ignoring case; the file-name
// parts as a wildcard pattern.
int name_matches(const std::string& member, const std::string& spec) {
  std::string m = host::to_slashes(member);
  std::string s = host::to_slashes(spec);
  if (!host::wild_match(std::string(host::file_name_part(s)), std::string(host::file_name_part(m))))
    return 0;
  auto dir_below_drive = [](std::string_view path) {
    std::string_view dir = host::dir_prefix(path);
    if (host::path_drive(dir)) dir.remove_prefix(2);
    return dir;
  };
  return host::ends_with_nocase(dir_below_drive(m), dir_below_drive(s)) ? 1 : 0;
}

int split_spec(const std::string& spec, std::string& dir, std::string& pattern) {
  std::string s = host::to_slashes(spec);
  std::string drive;
  if (host::path_drive(s)) {
    // Naming a drive makes it the current drive; 0 is returned when it cannot be selected.
    if (!host::set_current_drive(s[0])) return 0;
    drive = s.substr(0, 2);
    s.erase(0, 2);
  }
  // These defaults make an empty specification walk every entry of the current directory.
  std::string d(1, '.');
  std::string p(1, '*');
  if (!s.empty()) {
    bool wild = s.find_first_of("*?") != std::string::npos;
    if (!wild && host::is_directory(drive + s)) {
      d = s;
    } else if (s.find('/') != std::string::npos) {
      d = host::dir_prefix(s);
      p = host::file_name_part(s);
    } else {
      p = s;
    }
    // A trailing slash is dropped unless the directory is the root "/" itself, so "/a/" gives
    // "/a".
    if (d.size() > 1 && d.back() == '/') d.pop_back();
    // A specification that ends in a slash but is not a directory leaves no file part, so every
    // entry in that directory matches.
    if (p.empty()) p.assign(1, '*');
  }
  // A drive stays on the directory, so the host layer resolves it there.
  if (!drive.empty()) d = d.size() == 1 && d[0] == '.' ? drive : drive + d;
  dir = std::move(d);
  pattern = std::move(p);
  return 1;
}

int walk_dir(const std::string& dir, const std::string& pattern, unsigned attrib,
             const walk_callback& callback, archive_job& job) {
  // Each entry gets its walk path in h.path before the callback sees it. A search that finds
  // nothing still returns 1.
  search_handle h;
  h.check = 'D';
  int result = 1;
  if (find_first(h, host::join_path(dir, pattern, '/'), attrib)) {
    do {
      h.path = host::join_path(dir, h.name, '/');
      if (!callback(h, job)) {
        result = 0;
        break;
      }
    } while (find_next(h));
  }
  close_search(h);
  return result;
}

int walk_tree(const std::string& dir, const std::string& pattern, unsigned attrib,
              const walk_callback& file_callback, archive_job& file_job,
              const walk_callback& dir_callback, archive_job& dir_job) {
  // The files of this directory come before any subdirectory. An empty file callback skips them.
  if (file_callback && !walk_dir(dir, pattern, attrib, file_callback, file_job)) return 0;
  search_handle h;
  h.check = 'D';
  std::vector<std::string> subdirs;
  // Subdirectories are searched with "*" and the directory bit rather than with the file pattern,
  // so a directory is entered even when its name does not match.
  if (find_first(h, host::join_path(dir, "*", '/'), attrib | host::ATTR_DIRECTORY)) {
    do {
      // Hidden (dot) directories are walked; "." and ".." and links to
      // directories are not, so the walk stays inside the tree and ends.
      if ((h.attrib & host::ATTR_DIRECTORY) && h.name != "." && h.name != ".." &&
          !is_symlink(host::join_path(dir, h.name, '/')))
        subdirs.push_back(h.name);
    } while (find_next(h));
  }
  // The names are collected and the search is closed before recursing, so this level holds no open
  // search while deeper levels run.
  close_search(h);
  for (const auto& name : subdirs) {
    // The directory callback gets a fresh handle with only the name, path and directory bit set;
    // its size stays 0.
    search_handle entry;
    entry.check = 'D';
    entry.name = name;
    entry.path = host::join_path(dir, name, '/');
    entry.attrib = host::ATTR_DIRECTORY;
    // A stop from either callback, at any depth, ends the whole tree walk with 0.
    if (dir_callback && !dir_callback(entry, dir_job)) return 0;
    if (!walk_tree(entry.path, pattern, attrib, file_callback, file_job, dir_callback, dir_job))
      return 0;
  }
  return 1;
}

int walk_spec(const std::string& spec, unsigned attrib, const walk_callback& callback,
              archive_job& job) {
  std::string dir, pattern;
  if (!split_spec(spec, dir, pattern)) return 0;
  return walk_dir(dir, pattern, attrib, callback, job);
}
