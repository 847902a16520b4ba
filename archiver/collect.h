// The file table of the add and move commands: which files and directories
// a run stores, sorted, with the empty directories found; and the clearing
// of the archive bit after a /m run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct archive_job;

// Flags of a table entry.
constexpr unsigned FT_EAS = 0x01;        // has extended attributes
constexpr unsigned FT_FILE = 0x02;
constexpr unsigned FT_DIR = 0x04;
constexpr unsigned FT_EMPTY_DIR = 0x08;  // empty directory to be stored (/s /e)
constexpr unsigned FT_STORED = 0x10;     // set by the add command

struct file_entry {
  std::string name;     // path as collected, slash-separated
  unsigned flags = 0;
  bool is_archive = false;  // the archive being written (set by the add command)
};

// Most entries a walk collects; the table holds two more (the batch file and
// the end entry).
constexpr size_t MAX_FILES = 13106;

// Builds job.files from job.specs, in its sorted order.  False when it
// could not be allocated (the message is printed).
bool collect_files(archive_job& job);

// Empties job.files and gives its memory back.
void release_file_table(archive_job& job);

// After a /m add: clears the archive bit of every stored file.
void reset_archive_bits(archive_job& job);

// Sort key of an entry: the whole name with /s, the file-name part without.
std::string table_sort_key(const archive_job& job, const std::string& name);

// The name a file is stored under with /s: no drive, no leading slashes,
// no leading "." or ".." components.
std::string stored_path(const std::string& name);

// Case-insensitive byte comparison (<0, 0, >0).
int compare_nocase(const std::string& a, const std::string& b);

// True when the entry is a file with extended attributes worth storing.
bool has_eas(const archive_job& job, unsigned long ea_size);
