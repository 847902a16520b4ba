// The list command, the opening of an archive it shares with the extract
// command, and the member-line and totals printers it shares with the add
// and extract commands.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct archive_job;
struct search_handle;

int cmd_list(archive_job& job);
int cmd_list_verbose(archive_job& job);
int list_archive(search_handle& entry, archive_job& job);
// Opens the archive a reading command works on, says what it does with it
// ("Listing", "Extracting") and finds where its members start
// (job.start_pos).  nullptr, with the failure said and job.error set, when
// it cannot be opened.  A nonzero `buffer` sets the stream's buffer size.
FILE* open_archive_to_read(archive_job& job, const std::string& path, const char* doing,
                           size_t buffer = 0);
void print_list_heading(int verbose);
void print_member_line(archive_job& job, int verbose);
void print_totals(archive_job& job);
// True when a stored name shows a path (a separator, a drive colon or a
// comma): its line is marked with "+" before the file-name part.
bool has_path(const std::string& name);
