// The word lookup over a tree that has no lookup database: the text files
// below the tree's top are searched one after another, directly, in the
// order of the generated indexes (a directory's files by name ignoring
// case, then its subdirectories).  A run stops and resumes as a database
// search does; the report is the same.
//
// The files taken are those the database builder would index: regular
// files that are not hidden, with no NUL byte in their first 4 KB, other
// than translation files, Rock Ridge tables, temporary indexes and the
// report being written.  Links are never followed, so a tree that links
// back into itself is walked once.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lookup.h"

// The text files of a tree in search order, one at a time.
class TextFileWalk : public lk_file_source {
 public:
  // host_top: the tree's host directory; dos_top: the same as a DOS path
  // ("D:\"), in front of the paths handed out.
  TextFileWalk(std::string host_top, std::string dos_top);
  void restart() override;
  bool next(std::string& path) override;
  // A file never handed out (the report), by device and inode.
  void skip_file(dev_t dev, ino_t ino);

 private:
  struct Level {
    std::string host_dir, dos_dir;
    std::vector<std::string> files, dirs;
    size_t file_i = 0, dir_i = 0;
  };
  void enter(const std::string& host_dir, const std::string& dos_dir);
  bool is_text(const std::string& host_path) const;

  std::string host_top_, dos_top_;
  std::vector<Level> stack_;
  dev_t skip_dev_ = 0;
  ino_t skip_ino_ = 0;
};

// True when F7 searches the tree directly: a tree browsed without a disc
// configuration, so without a lookup database.
bool direct_scan_available();

// The direct search of the browsed tree: the walk of its files is kept
// from one run to the next, as a database search keeps its cursors.
class DirectScan {
 public:
  // One search run over the browsed tree, as WordSearch::lk_extern_hook
  // runs one over a database, with `search`'s limit and poll: for a new
  // word (after new_lkword) from the first file, else after the last file
  // searched.  Returns the matching lines written.
  int direct_scan_hook(WordSearch& search, FILE* fout, const char* word);

 private:
  std::unique_ptr<TextFileWalk> walk_;  // the walk of the tree last searched
  char walk_drive_ = 0;                 // that tree's drive
};
