// The list command and the member-line and totals printers it shares with
// the add and extract commands.
#pragma once

#include <string>

struct archive_job;
struct search_handle;

int cmd_list(archive_job& job);
int cmd_list_verbose(archive_job& job);
int list_archive(search_handle& entry, archive_job& job);
void print_list_heading(int verbose);
void print_member_line(archive_job& job, int verbose);
void print_totals(archive_job& job);
// True when a stored name shows a path (a separator, a drive colon or a
// comma): its line is marked with "+" before the file-name part.
bool has_path(const std::string& name);
