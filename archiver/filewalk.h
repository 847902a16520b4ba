// Which files and members a command works on: the directory walkers over
// archive patterns and file specifications, and the member name test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host.h"

struct archive_job;

// One directory search and the entry it found.
struct search_handle {
  std::string name;        // entry name as the system reports it
  std::string path;        // walked directory joined with the name
  unsigned attrib = 0;     // DOS attribute bits
  uint64_t size = 0;
  host::DosDateTime written;
  uint32_t ea_size = 0;    // extended-attribute list size of the entry
  host::DirSearch search;
  char check = 0;          // 'D' while the handle is valid
};

// 1 to go on, 0 to stop the walk.
using walk_callback = std::function<int(search_handle&, archive_job&)>;

// Attribute set of normal and hidden files (the archive walks).
constexpr unsigned WALK_FILES = host::ATTR_HIDDEN;

// Splits a specification into directory and pattern; 0 on failure.
int split_spec(const std::string& spec, std::string& dir, std::string& pattern);

int walk_dir(const std::string& dir, const std::string& pattern, unsigned attrib,
             const walk_callback& callback, archive_job& job);
int walk_tree(const std::string& dir, const std::string& pattern, unsigned attrib,
              const walk_callback& file_callback, archive_job& file_job,
              const walk_callback& dir_callback, archive_job& dir_job);
// split_spec, then walk_dir; 0 when the split failed or a callback stopped.
int walk_spec(const std::string& spec, unsigned attrib, const walk_callback& callback,
              archive_job& job);

// 1 when the member (slash-separated) is meant by the file specification.
int name_matches(const std::string& member, const std::string& spec);
