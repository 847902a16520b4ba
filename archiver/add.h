// The add (A) and move (M) commands.
#pragma once

#include <string>
#include <vector>

#include "header.h"

struct archive_job;
struct file_entry;

int cmd_add(archive_job& job);
int cmd_move(archive_job& job);

// What one add or move command works with besides its archive_job: made
// when the command starts and handed to every step that writes members.
struct AddState {
  // The header of the member being written.
  member_header out_hdr;
  // Why writing the archive failed (for the closing message).
  std::string failure;
  // Work files of this run for extended-attribute lists, named after the
  // process so that two runs in one directory never share one.
  std::string ea_file_work;
  std::string ea_dir_work;
  // Entries of the file table in the order of their lookup keys.
  std::vector<size_t> key_order;

  // The state of a command run by process `pid` (its work-file names).
  explicit AddState(long pid);
};

// Write the archive from the file table (collect_files): a new one, or a
// rebuilt copy of an existing one.  0 on success, non-zero on failure (the
// reason printed, and kept in state.failure).
int create_archive(archive_job& job, AddState& state);
int update_archive(archive_job& job, AddState& state);

// Stores one table entry at the archive stream's position.  With `ea_flag`
// the entry is an extended-attribute member whose data is in the run's work
// file (state.ea_file_work).
// 0 to go on (also when the file could not be opened), non-zero when
// writing failed.
int add_item(archive_job& job, AddState& state, file_entry& entry, int ea_flag);
