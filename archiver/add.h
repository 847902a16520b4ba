// The add (A) and move (M) commands.
#pragma once

struct archive_job;
struct file_entry;

int cmd_add(archive_job& job);
int cmd_move(archive_job& job);

// Write the archive from the file table (collect_files): a new one, or a
// rebuilt copy of an existing one.  0 on success, non-zero on failure.
int create_archive(archive_job& job);
int update_archive(archive_job& job);

// Stores one table entry at the archive stream's position.  With `ea_flag`
// the entry is an extended-attribute member whose data is in the run's work
// file ("eafile.<process id>.tmp").
// 0 to go on (also when the file could not be opened), non-zero when
// writing failed.
int add_item(archive_job& job, file_entry& entry, int ea_flag);
