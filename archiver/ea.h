// Extended attributes in archives.
//
// A file's attributes are kept as a member of their own, "EAS/" + the file's
// name (under the file's directory with /s), whose header names the owner in
// extended header 0x4F; a directory's attributes are the data of the
// directory's member.  The member data is the 16-bit list layout (FEALIST):
//
//   4 bytes  total length of the list, these 4 bytes included
//   entries, packed: flags (1), name length n (1), value length v (2),
//            name with a terminating zero (n + 1), value (v)
//
// The system calls take and give the 32-bit layout (FEA2LIST): a 4-byte
// total, then entries that begin with a 4-byte offset to the next entry,
// followed by the same fields.  On this host the system's list is an
// in-memory image built from, and turned back into, host::ExtAttr lists.
//
// Work files in the current directory: "eafile.tmp" (a file's list) and
// "eadir.tmp" (a directory's list) while extracting; the add command uses
// names of its own process ("eafile.<pid>.tmp", "eadir.<pid>.tmp").
// "Apply-Ea.Cmd" is the batch file the add command stores for programs that
// do not restore attributes themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"

struct archive_job;
struct file_entry;
struct OutputPath;
struct AddState;

// The work buffer, and so the longest list: 65535 bytes of list.
constexpr size_t EA_BUFFER_SIZE = 65536;
constexpr uint32_t EA_LIST_MAX = 65535;

constexpr const char* EA_FILE_TMP = "eafile.tmp";
constexpr const char* EA_DIR_TMP = "eadir.tmp";
constexpr const char* EA_BATCH_NAME = "Apply-Ea.Cmd";
constexpr const char* EA_ARCHIVE_NAME = "Ea.Lzh";

using ea_bytes = std::vector<unsigned char>;

// ------------------------------------------------------------ layouts

// The stored list (FEALIST) of attributes, in their order.
ea_bytes fealist_of(const std::vector<host::ExtAttr>& eas);

// The system's list (FEA2LIST) as the system hands it out: every entry
// padded to a multiple of 4 bytes, the last entry's offset 0.
ea_bytes fea2list_of(const std::vector<host::ExtAttr>& eas);

// Stored list -> system list for a set or create call: entries packed, each
// offset the entry's own size (n + v + 9).  The list's total length is taken
// from `length` (the bytes of `list` that count), not from its first four
// bytes.  False, with the reason, when the list is shorter than its total
// field, longer than EA_LIST_MAX, or an entry runs past its end or has no
// usable name.
bool fealist_to_fea2list(const unsigned char* list, size_t length, ea_bytes& fea2,
                         std::string& why);

// System list -> stored list.  False, with the reason, when an entry or
// offset runs past the list or the result would exceed EA_LIST_MAX.
bool fea2list_to_fealist(const ea_bytes& fea2, ea_bytes& list, std::string& why);

// System list -> attributes.  False, with the reason, as above.
bool fea2list_to_eas(const ea_bytes& fea2, std::vector<host::ExtAttr>& eas, std::string& why);

// ------------------------------------------------------- system calls

// All attributes of a path as the system's list; 0 or an error number
// (ENOENT for a path that does not exist).
int query_path_eas(const std::string& path, ea_bytes& fea2);
// Sets the attributes of a system list on a path; 0 or an error number.
int set_path_eas(const std::string& path, const ea_bytes& fea2);

// --------------------------------------------------------- the work buffer

// The job's 65536-byte work buffer, allocated on first use.  No memory:
// "Out of memory (eabuf).\n", exit code 3.
unsigned char* ea_work_buffer(archive_job& job);

// ----------------------------------------------------------------- adding

// What save_eas found.
constexpr int EA_SAVED = 1;    // the list is in the work file
constexpr int EA_FAILED = 0;   // could not be read: the entry is not stored
constexpr int EA_NONE = -1;    // nothing to keep (none, or a list too large
                               // to keep, with its message): store the entry
                               // without attributes

// Reads all attributes of `path` into the work buffer and writes them, in
// the stored layout and as one block, to `work_file`.  A path that cannot be
// read prints "Error %04x'h reading EA from '%s'\n"; a work file that cannot
// be created prints "Couldn't open %s - Aborting (%s)\n" and ends the
// program with exit code 3.
int save_eas(archive_job& job, const std::string& path, const char* work_file);

// The name of the attribute member of a file: "EAS/" + its file-name part,
// with /s under the file's directory ("src/EAS/main.c" for "src/main.c").
std::string ea_member_name(const archive_job& job, const std::string& file);

// When a table entry has attributes: creates "Apply-Ea.Cmd" in the current
// directory, writes its header (write_batch_header) and keeps it as the
// job's batch_fp.  The file is removed again if the program ends before
// store_batch_file.  False (nothing made) when no entry has attributes or
// the file cannot be created (with a message).
bool begin_batch_file(archive_job& job);
void write_batch_header(archive_job& job);
// Closes the batch file, stores it as the member "Apply-Ea.Cmd" (add_item
// with the command's `state`) and deletes it.  The add_item result; 0 when
// there is no batch file.
int store_batch_file(archive_job& job, AddState& state);
// Closes and deletes an unfinished batch file (after a failed add).
void drop_batch_file(archive_job& job);

// ------------------------------------------------------------- extracting

// Sets a stored list (`length` bytes of the work buffer or any buffer; its
// total field is taken as `length`) on `target` and prints
// "\t%5lu bytes to '%s'\n" with `shown_size`, or "Error %04x setting EAs
// for '%s'\n".  A damaged or oversized list is refused with a message.
// True when the attributes were set.
bool apply_ea_list(const unsigned char* list, size_t length, const OutputPath& target,
                   unsigned long shown_size);
// The same for a target in the working directory.
bool apply_ea_list(const unsigned char* list, size_t length, const std::string& target,
                   unsigned long shown_size);

// The target of an attribute list: the name (an archive path) with /s, or
// its file-name part without, under the target directory.  False (and a
// message) when the name would lead outside the target or through a
// symbolic link.  ea_target gives the target as shown, "" when refused.
bool ea_target_path(const archive_job& job, const std::string& name, OutputPath& target);
std::string ea_target(const archive_job& job, const std::string& name);

// After an archive was extracted: the attributes in a separate "Ea.Lzh"
// (target_dir + "Ea.Lzh", or the current directory's) ...
void apply_ea_archive(archive_job& job);
// ... and those of the extracted archive's attribute members.  Returns the
// archive's own "Apply-Ea.Cmd" when this run extracted it (found), so that
// the caller can remove it once the attributes are back.
struct extracted_batch {
  bool found = false;
  std::string path;
  uint64_t size = 0;
  uint32_t stamp = 0;
};
extracted_batch apply_ea_members(archive_job& job);
// Both, in that order, then removes the batch file the archive's
// "Apply-Ea.Cmd" member was extracted to (step 7 of extracting an archive).
void restore_eas(archive_job& job);

// Creates a directory with the attributes held in "eadir.tmp" (`size` bytes,
// the member's original size).  Prints "MD %s\n", "Couldn't apply EA to dir
// '%s',  the dir already existed.\n" or "Error %04x'h creating '%s'
// (DosMkDir2)\n".  1 when the directory was made.  The string form makes
// the directory under the working directory.
int make_dir_with_eas(archive_job& job, const OutputPath& dir, uint32_t size);
int make_dir_with_eas(archive_job& job, const std::string& dir, uint32_t size);
