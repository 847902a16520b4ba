// Directory, file and drive lists; entry kinds; disk utilities.
#include "dosint.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "config.h"
#include "console.h"
#include "dospath.h"
#include "host.h"
#include "language.h"
#include "rockridg.h"
#include "kb.h"
#include "utils.h"
#include "view.h"

namespace {

// Attribute bits tested against FindEntry::attrib; A_DIR is also passed as the search mask
// whenever directory entries are wanted.
constexpr unsigned A_RDONLY = host::ATTR_READONLY;
constexpr unsigned A_DIR = host::ATTR_DIRECTORY;
// Longest 8.3 name: eight characters, a dot and three more, which with the NUL fills
// lnklst::fname[13]. Longer names are skipped, never cut.
constexpr size_t NAME_MAX_83 = 12;

// The module's state.
struct DiskListsState {
  // The lists of the last calls, freed by the next call of the same builder.
  dirlist dir_recs{nullptr, 0};
  // Owns the chain of nodes built by dirlist_update; dir_ptrs holds the same nodes sorted, and
  // dir_recs.directories points into dir_ptrs, so the three are always replaced together.
  lnklst* dir_head = nullptr;
  std::vector<void*> dir_ptrs;
  // The same three-part ownership, for filelist_update.
  filelist file_recs{nullptr, 0};
  lnklst* file_head = nullptr;
  std::vector<void*> file_ptrs;
  drvlist drv_recs{nullptr, 0};
  // One slot per letter A to Z; only the first drv_recs.num are filled, and no NUL follows them.
  char drive_letters[26];
  bool drives_built = false;

  // The texts get_avail_dspace and find_files return, kept until the next call.
  std::string dspace_text;
  std::string found_path;

  // The pattern iteration of find_files.
  std::string cur_pattern;
  // True while find_files is inside a walk; pattern_search then holds the place to continue from.
  bool search_active = false;
  host::DirSearch pattern_search;
};
// The one instance: every list and text these functions return points into it, so a result lasts
// only until the next call of the same function.
DiskListsState lists;

// Each char goes through unsigned char so bytes above 127 are valid arguments to tolower.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Makes a heap node, freed only by freelist, and puts it in front of next. The name is lower-cased
// and cut to the field; the date is unpacked from the FAT date (day in bits 0-4, month in 5-8,
// years since 1980 in 9-15). For 5 March 1995 the year field is 15, and (15 + 80) % 100 = 95 gives
// "03-05-95".
lnklst* new_node(const host::FindEntry& e, lnklst* next) {
  lnklst* n = new lnklst{};
  snprintf(n->fname, sizeof n->fname, "%s", lower(e.name).c_str());
  unsigned d = e.written.date;
  snprintf(n->fdate, sizeof n->fdate, "%02u-%02u-%02u", (d >> 5) & 0x0F, d & 0x1F,
           (((d >> 9) & 0x7F) + 80) % 100);
  n->fsize = static_cast<long>(e.size);
  n->next = next;
  return n;
}

// Adds a match-all pattern without doubling the separator: "D:\GAMES" gives "D:\GAMES\*.*", while
// "D:\" gives "D:\*.*".
std::string search_pattern(const char* dir_path) {
  std::string p = dir_path;
  if (!p.empty() && host::is_dos_slash(p.back())) return p + "*.*";
  return p + "\\*.*";
}

// Fills the pointer array from the chain and sorts it by name.
void build_array(lnklst* head, std::vector<void*>& ptrs) {
  // Cleared first so no pointer of an earlier list survives; the nodes stay owned by the chain.
  ptrs.clear();
  for (lnklst* n = head; n; n = n->next) ptrs.push_back(n);
  slct_sort(ptrs.data(), static_cast<int>(ptrs.size()), dirfile_cmp);
}

// Removes one entry found below a directory (a symbolic link is removed as
// a link: what it points to is never touched).
void remove_entry(const std::string& path, const host::FindEntry& e) {
  // The error_code form never throws; on an error is_link stays false and the entry is handled by
  // its attributes alone.
  std::error_code ec;
  bool is_link = std::filesystem::is_symlink(host::to_host_path(path), ec);
  // A real directory is emptied first so it can then be removed; its own message therefore comes
  // after those of everything inside it.
  if ((e.attrib & A_DIR) && !is_link) {
    rm_files_fr(path.c_str());
    host::con_printf(tr_fmt("Removing dir %s\n"), path.c_str());
    host::remove_dir(path);
    return;
  }
  // The read-only bit is cleared before removal. A symbolic link to a directory also lands here,
  // so only the link goes.
  if (e.attrib & A_RDONLY) host::set_attributes(path, e.attrib & ~A_RDONLY);
  host::con_printf(tr_fmt("Removing file %s\n"), path.c_str());
  host::remove_file(path);
}

// Reads one key without checking which one it is.
void wait_enter() { get_char(); }

}  // namespace

// Saves next before deleting each node; a null head does nothing.
void freelist(lnklst* head) {
  while (head) {
    lnklst* next = head->next;
    delete head;
    head = next;
  }
}

// Plain byte order; as every name is lower-cased, case never matters, and ".." sorts ahead of any
// name starting with a digit or letter.
int dirfile_cmp(const void* node1, const void* node2) {
  return strcmp(static_cast<const lnklst*>(node1)->fname, static_cast<const lnklst*>(node2)->fname);
}

// Frees the previous chain first, so pointers from the last result dangle after this call; a null
// path stops right after the freeing and returns an empty list.
dirlist* dirlist_update(const char* dir_path) {
  freelist(lists.dir_head);
  lists.dir_head = nullptr;
  lists.dir_ptrs.clear();
  lists.dir_recs = dirlist{nullptr, 0};
  if (!dir_path) return &lists.dir_recs;

  host::DirSearch s;
  host::FindEntry e;
  // Entries that are not directories can come back, so the loop skips to the first directory;
  // whether that one is "." decides where the parent entry comes from.
  bool found = s.first(search_pattern(dir_path), A_DIR, e);
  while (found && !(e.attrib & A_DIR)) found = s.next(e);
  if (found && e.name == ".") {
    // the entry after "." (normally "..") is taken as it is
    if ((found = s.next(e))) {
      if (e.name.size() <= NAME_MAX_83) lists.dir_head = new_node(e, lists.dir_head);
      found = s.next(e);
    }
  } else if (strlen(dir_path) > 3) {
    lnklst* up = new lnklst{};
    strcpy(up->fname, "..");
    lists.dir_head = up;
  }
  // Both branches above leave e on the first entry not yet used, so the loop starts with it.
  for (; found; found = s.next(e)) {
    if (!(e.attrib & A_DIR)) continue;
    if (e.name.size() > NAME_MAX_83) continue;  // no room for long names
    lists.dir_head = new_node(e, lists.dir_head);
  }
  build_array(lists.dir_head, lists.dir_ptrs);
  // Null rather than the data of an empty vector when nothing was found.
  lists.dir_recs.directories = lists.dir_ptrs.empty() ? nullptr : lists.dir_ptrs.data();
  lists.dir_recs.num = static_cast<int>(lists.dir_ptrs.size());
  return &lists.dir_recs;
}

// Like dirlist_update, but searches with mask 0, adds no "..", and keeps every entry whose name
// fits 8.3.
filelist* filelist_update(const char* dir_path) {
  freelist(lists.file_head);
  lists.file_head = nullptr;
  lists.file_ptrs.clear();
  lists.file_recs = filelist{nullptr, 0};
  if (!dir_path) return &lists.file_recs;

  host::DirSearch s;
  host::FindEntry e;
  for (bool found = s.first(search_pattern(dir_path), 0, e); found; found = s.next(e)) {
    if (e.name.size() > NAME_MAX_83) continue;
    lists.file_head = new_node(e, lists.file_head);
  }
  build_array(lists.file_head, lists.file_ptrs);
  lists.file_recs.files = lists.file_ptrs.empty() ? nullptr : lists.file_ptrs.data();
  lists.file_recs.num = static_cast<int>(lists.file_ptrs.size());
  return &lists.file_recs;
}

// Probes A to Z only on the first call, so the letters come out ascending, drives that appear
// later are never added, and every call returns the same pointer.
drvlist* drvlist_update() {
  if (!lists.drives_built) {
    lists.drives_built = true;
    int n = 0;
    for (int d = 0; d < 26; ++d)
      if (host::drive_exists(static_cast<char>('A' + d))) lists.drive_letters[n++] = static_cast<char>('A' + d);
    lists.drv_recs.drives = lists.drive_letters;
    lists.drv_recs.num = n;
  }
  return &lists.drv_recs;
}

// Upper-cases the letter and asks about "X:", so 'd' and 'D' both query "D:".
long avail_dspace(char target_drv) {
  std::string d(1, static_cast<char>(toupper(static_cast<unsigned char>(target_drv))));
  return static_cast<long>(host::free_space(d + ":"));
}

// A negative result is shown as 0; the text lives in dspace_text and is overwritten by the next
// call.
char* get_avail_dspace(char target_drv) {
  long space = avail_dspace(target_drv);
  std::string num = comma_num(space < 0 ? 0 : space);
  char buf[128];
  snprintf(buf, sizeof buf, tr_fmt("%s Bytes"), num.c_str());
  lists.dspace_text = buf;
  return lists.dspace_text.data();
}

// A name ending in a separator is checked with is_directory; anything else goes through a search
// with the attribute mask 0x17, so wildcards work.
int find_file(const char* fname) {
  if (!fname || !*fname) return FALSE;
  size_t n = strlen(fname);
  if (host::is_dos_slash(fname[n - 1])) return host::is_directory(fname) ? TRUE : FALSE;
  host::DirSearch s;
  host::FindEntry e;
  return s.first(fname, 0x17, e) ? TRUE : FALSE;
}

// A null pattern ends the walk. A pattern equal to the current one, ignoring case, continues it;
// any other, or the first call after a walk ended, starts a new search.
char* find_files(const char* fname) {
  if (!fname) {
    lists.search_active = false;
    return nullptr;
  }
  host::FindEntry e;
  bool found;
  if (!lists.search_active || strcasecmp(fname, lists.cur_pattern.c_str()) != 0) {
    lists.cur_pattern = fname;
    lists.search_active = true;
    found = lists.pattern_search.first(lists.cur_pattern, 0, e);
  } else {
    found = lists.pattern_search.next(e);
  }
  if (!found) {
    lists.search_active = false;  // a later call with the same pattern starts again
    return nullptr;
  }
  // The prefix comes from the pattern that started the walk, not the one just passed:
  // "D:\DOCS\*.TXT" with "A.TXT" gives "D:\DOCS\A.TXT".
  lists.found_path = std::string(host::dir_prefix(lists.cur_pattern)) + e.name;
  return lists.found_path.data();
}

// Rules run in order and the first that holds wins: the ending checks come before any directory
// test, so a directory named PACK.ZIP counts as an archive and one named BOOK.TXT as text. The
// configured lookups use fname, not fullpath.
FILE_TYPES file_type(char* fullpath, const char* fname) {
  if (!fname || !*fname || !fullpath) return f_NONEXIST;
  if (!find_file(fullpath)) return f_NONEXIST;
  if (host::ends_with_nocase(fullpath, ".zip")) return f_UNCMPRS;
  if (host::ends_with_nocase(fullpath, ".bat") || host::ends_with_nocase(fullpath, ".com")) return f_EXE;
  if (host::ends_with_nocase(fullpath, ".exe"))
    return SFXexe_check(fullpath) ? f_UNCMPRS : f_EXE;
  size_t n = strlen(fullpath);
  // A trailing separator means find_file has already found it as a directory.
  if (n && host::is_dos_slash(fullpath[n - 1])) return f_DIR;
  if (host::ends_with_nocase(fullpath, ".txt")) return f_TXT;
  if (prog_lookup(fname)) return f_PROG;
  if (uncmprs_lookup(fname)) return f_UNCMPRS;

  host::DirSearch s;
  host::FindEntry e;
  // A search with the directory mask tells a directory from other entries; a match that is not a
  // directory is f_UNKNOWN.
  if (s.first(fullpath, A_DIR, e)) {
    if (!(e.attrib & A_DIR)) return f_UNKNOWN;
    // Writes at n and n + 1, which fit the 80-byte buffer only while n is at most 78:
    // "D:\GAMES\DOCS" (13 characters) becomes "D:\GAMES\DOCS\".
    if (n < 79) {
      fullpath[n] = '\\';
      fullpath[n + 1] = '\0';
    }
    return f_DIR;
  }
  // Each attribute mask in turn gets a fresh search, and any hit makes it an existing entry of
  // unknown kind.
  for (unsigned mask : {0x20u, 0x10u, 0x08u, 0x04u, 0x02u, 0x01u, 0u}) {
    host::DirSearch s2;
    if (s2.first(fullpath, mask, e)) return f_UNKNOWN;
  }
  return f_NONEXIST;
}

// Trims in place: leading spaces and tabs, then every trailing byte up to 32, so a typed "
// d:\temp" ending in CR LF becomes "d:\temp".
int validate(char* dir_path) {
  size_t start = 0, len = strlen(dir_path);
  while (start < len && (dir_path[start] == ' ' || dir_path[start] == '\t')) ++start;
  // Moves the NUL too (len - start + 1 bytes), so the buffer stays a string.
  memmove(dir_path, dir_path + start, len - start + 1);
  len -= start;
  while (len > 0 && static_cast<unsigned char>(dir_path[len - 1]) <= 32) dir_path[--len] = '\0';

  // Needs at least three characters, a colon second and no space anywhere: "d:" and "d:\my dir"
  // are both refused here.
  if (len < 3 || dir_path[1] != ':' || strchr(dir_path, ' ')) {
    host::con_printf(tr_fmt("%s is not a valid pathname.\n"), dir_path);
    host::con_puts(tr("Press the ENTER key to return to File Index Menu.\n"));
    wait_enter();
    return FALSE;
  }
  char letter = static_cast<char>(toupper(static_cast<unsigned char>(dir_path[0])));
  // Making the drive current is the test that it exists, and it stays current when the path is
  // accepted; the message echoes the letter as typed.
  if (!isalpha(static_cast<unsigned char>(letter)) || !host::set_current_drive(letter)) {
    host::con_printf(tr_fmt("'%c' is not a valid drive.\n"), dir_path[0]);
    host::con_puts(tr("Press the ENTER key to return to File Index Menu.\n"));
    wait_enter();
    return FALSE;
  }
  return TRUE;
}

// Starts at index 3 to step over "X:\". Each existing prefix becomes current and each missing one
// is made, giving 1 at the first failure. For "D:\A\B\C" with only A present, A becomes current
// and B and C are made. An existing full path just becomes current.
int makedir(const char* odir) {
  std::string path = odir;
  for (size_t i = 3; i < path.size(); ++i) {
    if (!host::is_dos_slash(path[i])) continue;
    std::string prefix = path.substr(0, i);
    if (!host::set_current_dir(prefix) && host::make_dir(prefix) != 0) return 1;
  }
  if (host::set_current_dir(path)) return 0;
  return host::make_dir(path);
}

void rm_files_fr(const char* dir) {
  // A drive root, a bare drive or an empty path would name a whole disk.
  std::string base = dir ? dir : "";
  while (base.size() > 3 && host::is_dos_slash(base.back())) base.pop_back();
  // After the trailing separators go, three characters or fewer is a drive root or less: "D:\\"
  // shrinks to "D:\" and is refused.
  if (base.size() <= 3) return;
  std::string pattern = host::join_path(base, "*.*");
  // Each mask gets its own search of the directory; "." and ".." are skipped so the walk never
  // turns on the directory itself or its parent.
  for (unsigned mask : {0x20u, 0x10u, 0x08u, 0x04u, 0x02u, 0x01u, 0u}) {
    host::DirSearch s;
    host::FindEntry e;
    for (bool found = s.first(pattern, mask, e); found; found = s.next(e)) {
      if (e.name == "." || e.name == "..") continue;
      remove_entry(host::join_path(base, e.name), e);
    }
  }
}

// Accepts only "X:\" followed by a name. Walks the separators from the right: "D:\QX\PKG\SUB"
// removes SUB, then "D:\QX\PKG", then below "D:\QX". A directory that does not go stops nothing;
// the walk still goes upward.
void rm_dir(const char* dir) {
  std::string path = dir;
  while (path.size() > 3 && host::is_dos_slash(path.back())) path.pop_back();
  if (path.size() <= 3 || path[1] != ':' || !host::is_dos_slash(path[2])) return;
  std::string copy = path;
  for (size_t i = copy.size() - 1; i >= 3; --i) {
    if (!host::is_dos_slash(copy[i])) continue;
    std::string parent = copy.substr(0, i);
    std::string name = copy.substr(i + 1);
    copy.resize(i);
    // An empty name comes from a doubled separator; a parent that cannot become current is passed
    // over.
    if (name.empty() || !host::set_current_dir(parent)) continue;
    if (host::remove_dir(parent + "\\" + name) == 0)
      host::con_printf(tr_fmt("Removing directory %s\\%s\n"), parent.c_str(), name.c_str());
  }
  // The top level is removed with the root whole, "D:\" + "QX"; the root itself is never removed.
  std::string root = copy.substr(0, 3);
  std::string top = copy.substr(3);
  if (top.empty() || !host::set_current_dir(root)) return;
  if (host::remove_dir(root + top) == 0)
    host::con_printf(tr_fmt("Removing directory %s%s\n"), root.c_str(), top.c_str());
}
