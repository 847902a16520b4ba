// The file table of the add and move commands.
#include "collect.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

#include "dospath.h"
#include "filewalk.h"
#include "header.h"
#include "host.h"
#include "rewrite.h"
#include "zq32.h"

namespace {

// Room of the table: the collected entries, the batch file and the end entry.
constexpr size_t TABLE_ROOM = MAX_FILES + 2;

// The walk's attribute set: normal, hidden and system files.
constexpr unsigned WALK_ALL_FILES = host::ATTR_HIDDEN | host::ATTR_SYSTEM;

void out_of_memory(int line) {
  std::printf("Out of memory %s(%d)!\n", "src\\add", line);
}

// The limit counts collected entries only, so the table stops at MAX_FILES while the reserved room
// keeps two more slots. A full table marks the job incomplete and makes each caller stop.
bool table_full(archive_job& job) {
  if (job.files.size() < MAX_FILES) return false;
  std::printf("\x07\n TOO MANY FILES\n\x07");
  job.incomplete = true;
  return true;
}

// Adds one entry; false when the name could not be kept.
bool add_entry(archive_job& job, const std::string& name, unsigned flags, int oom_line) {
  // Copying the name can throw bad_alloc even when the vector has room; that failure is reported
  // with the caller's number and becomes false.
  try {
    job.files.push_back(file_entry{name, flags, false});
  } catch (const std::bad_alloc&) {
    out_of_memory(oom_line);
    return false;
  }
  return true;
}

// This is the walk callback for a file: 1 lets the walk go on and 0 stops it. With modified_only,
// a file whose archive bit is clear is passed over but still answers 1.
int file_found(search_handle& h, archive_job& job) {
  if (job.opt.modified_only && !(h.attrib & host::ATTR_ARCHIVE)) return 1;
  if (table_full(job)) return 0;
  unsigned flags = FT_FILE | (has_eas(job, h.ea_size) ? FT_EAS : 0);
  return add_entry(job, host::to_slashes(h.path), flags, 378) ? 1 : 0;
}

// With skip_empty_dirs no directory entry is ever made. Here the EA size is read from the path,
// not from the handle.
int dir_found(search_handle& h, archive_job& job) {
  if (job.opt.skip_empty_dirs) return 1;
  if (table_full(job)) return 0;
  unsigned long ea_size = host::ea_list_size(h.path);
  unsigned flags = FT_DIR | (has_eas(job, ea_size) ? FT_EAS : 0);
  return add_entry(job, host::to_slashes(h.path), flags, 410) ? 1 : 0;
}

// A specification that names an existing file (no wildcards).  A FIFO,
// socket or device named so is taken too (the add reports it as not
// stored); it is never opened here, where a FIFO would block.
bool names_a_file(const std::string& spec) {
  if (spec.find_first_of("*?") != std::string::npos) return false;
  if (!host::exists(spec) || host::is_directory(spec)) return false;
  struct stat st;
  std::string h = host::to_host_path(spec);
  // If the host path is empty or stat fails, the open below decides.
  if (!h.empty() && stat(h.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return true;
  // A regular file that cannot be opened is refused here, so collect_files treats the
  // specification as a pattern instead.
  FILE* fp = host::open_file(spec, "rb");
  if (!fp) return false;
  std::fclose(fp);
  return true;
}

bool less_nocase(const std::string& a, const std::string& b) { return compare_nocase(a, b) < 0; }

bool starts_with_nocase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  return compare_nocase(s.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

// Lowers each byte with std::tolower and returns the difference at the first mismatch; if one
// string is a prefix of the other, the shorter sorts first. Example: "B.c" against "b/A.c" meets
// '.' (46) and '/' (47) and returns -1.
int compare_nocase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; i++) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The threshold is strict: a size of 4 gives false and 5 gives true.
bool has_eas(const archive_job& job, unsigned long ea_size) {
  // An empty list takes 4 bytes.
  return !job.opt.ignore_eas && ea_size > 4;
}

// Without subdirs, "a/z.c" and "b/A.c" compare as "z.c" and "A.c".
std::string table_sort_key(const archive_job& job, const std::string& name) {
  return std::string(job.opt.subdirs ? name : host::file_name_part(name));
}

std::string stored_path(const std::string& name) {
  std::string s(host::without_root(host::to_slashes(name)));
  // Each leading "./" or "../" goes, then any slashes it leaves in front. Example: "../../a"
  // becomes "a"; "a/./b" stays whole.
  for (;;) {
    if (s.compare(0, 2, "./") == 0) s.erase(0, 2);
    else if (s.compare(0, 3, "../") == 0) s.erase(0, 3);
    else break;
    while (!s.empty() && s[0] == '/') s.erase(0, 1);
  }
  if (s == "." || s == "..") s.clear();
  return s;
}

// Swapping with an empty vector frees the capacity, which clear() would keep.
void release_file_table(archive_job& job) { std::vector<file_entry>().swap(job.files); }

bool collect_files(archive_job& job) {
  release_file_table(job);
  try {
    // Reserving the full room up front keeps push_back from reallocating within the limit.
    job.files.reserve(TABLE_ROOM);
  } catch (const std::bad_alloc&) {
    out_of_memory(194);
    return false;
  }
  std::printf("Max files = %d\n", int(MAX_FILES + 1));

  const unsigned WALK = WALK_ALL_FILES;
  bool stopped = false;
  for (const std::string& given : job.specs) {
    if (stopped) break;
    std::string spec = host::to_slashes(given);
    if (names_a_file(spec)) {
      // Named exactly: taken whatever its archive bit, but held to the limit.
      if (table_full(job)) break;
      unsigned flags = FT_FILE | (has_eas(job, host::ea_list_size(spec)) ? FT_EAS : 0);
      if (!add_entry(job, spec, flags, 378)) break;
      continue;
    }
    if (spec.find_first_of("*?") == std::string::npos && host::is_directory(spec)) {
      spec = host::join_path(spec, "*", '/');
    }
    std::string base = host::dir_part(spec);
    std::string pattern(host::file_name_part(spec));
    if (pattern.empty()) pattern = "*";
    // With subdirs, the base directory gets an entry only when it carries EAs worth storing.
    if (job.opt.subdirs && !job.opt.ignore_eas && !base.empty() &&
        has_eas(job, host::ea_list_size(base))) {
      if (table_full(job) || !add_entry(job, base, FT_DIR | FT_EAS, 410)) break;
    }
    int walked = job.opt.subdirs ? walk_tree(base, pattern, WALK, file_found, job, dir_found, job)
                             : walk_dir(base, pattern, WALK, file_found, job);
    // A zero from the walk stops later specifications, but the entries found so far are still
    // deduplicated and sorted.
    if (!walked) stopped = true;
  }

  // Several specifications may name the same file: under one stored name it
  // is stored once.
  {
    // The key is the lowered stored name (the file-name part without subdirs) plus the identity
    // from identify.
    struct key {
      std::string name;
      file_id id;
    };
    std::vector<key> keys;
    keys.reserve(job.files.size());
    for (const auto& e : job.files) {
      std::string n = job.opt.subdirs ? stored_path(e.name) : std::string(host::file_name_part(e.name));
      for (auto& ch : n) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      keys.push_back(key{n, identify(e.name)});
    }
    std::vector<size_t> order(job.files.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    // Ordering by name, then device, then inode puts entries with equal name and identity side by
    // side.
    auto before = [&](size_t a, size_t b) {
      const key& x = keys[a];
      const key& y = keys[b];
      if (x.name != y.name) return x.name < y.name;
      if (x.id.dev != y.id.dev) return x.id.dev < y.id.dev;
      return x.id.ino < y.id.ino;
    };
    // The sort is stable, so within each run of duplicates the entry collected first is kept.
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<bool> drop(job.files.size(), false);
    for (size_t i = 1; i < order.size(); i++) {
      const key& x = keys[order[i - 1]];
      const key& y = keys[order[i]];
      // Neighbours with the same stored name are dropped as one file if identify matches or their
      // collected names are equal; different files with one name both stay.
      bool same = x.name == y.name &&
                  (same_file(x.id, y.id) || job.files[order[i - 1]].name == job.files[order[i]].name);
      if (same) drop[order[i]] = true;
    }
    std::vector<file_entry> unique;
    unique.reserve(TABLE_ROOM);
    for (size_t i = 0; i < job.files.size(); i++)
      if (!drop[i]) unique.push_back(std::move(job.files[i]));
    job.files.swap(unique);
  }

  if (job.files.size() > 1) {
    std::printf("Sorting %u files.\n", unsigned(job.files.size()));
    // Stable, so equal keys keep collection order. Example without subdirs: "b/A.c", "a/z.c" and
    // "B.c" sort by "A.c", "B.c" and "z.c".
    std::stable_sort(job.files.begin(), job.files.end(), [&](const file_entry& a, const file_entry& b) {
      return less_nocase(table_sort_key(job, a.name), table_sort_key(job, b.name));
    });
  }

  // The search needs the table sorted by whole name, which only subdirs gives.
  if (job.opt.subdirs && !job.opt.skip_empty_dirs) {
    for (size_t i = 0; i < job.files.size(); i++) {
      if (!(job.files[i].flags & FT_DIR)) continue;
      std::string prefix = job.files[i].name + "/";
      // The search takes the first later name not below "dir/", skipping siblings such as "w/d-x"
      // because '-' sorts before '/'.
      auto it = std::lower_bound(job.files.begin() + long(i) + 1, job.files.end(), prefix,
                                 [](const file_entry& e, const std::string& key) {
                                   return less_nocase(e.name, key);
                                 });
      // Example: for "w/e", "w/e.txt" sorts below "w/e/" and the search lands on "w/full"; so w/e
      // gets flags 12.
      if (it != job.files.end() && starts_with_nocase(it->name, prefix)) continue;
      job.files[i].flags |= FT_EMPTY_DIR;
      std::printf("Storing empty dir %s\n", job.files[i].name.c_str());
    }
  }
  return true;
}

void reset_archive_bits(archive_job& job) {
  // The heading depends on job.count alone, and the loop runs regardless.
  if (job.count > 0) std::printf("Reseting archive bits.\n");
  for (const file_entry& e : job.files) {
    // Only files marked FT_STORED lose the bit; directories and unstored files keep it.
    if (!(e.flags & FT_FILE) || !(e.flags & FT_STORED)) continue;
    if (job.opt.verbose) std::printf("\t%s\n", e.name.c_str());
    int attr = host::get_attributes(e.name);
    // An entry whose attributes cannot be read is passed over silently.
    if (attr < 0) continue;
    // Only the archive bit is cleared and the other bits are written back; a failure is reported
    // and the loop goes on.
    if (host::set_attributes(e.name, unsigned(attr) & ~unsigned(host::ATTR_ARCHIVE)) != 0)
      std::printf("Couldn't reset archive bit on %s\n", e.name.c_str());
  }
}
