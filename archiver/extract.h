// The extract (X, E) and test (T) commands.
#pragma once

#include <string>

struct archive_job;
struct search_handle;
struct OutputPath;

int cmd_extract(archive_job& job);
int cmd_test(archive_job& job);
int extract_archive(search_handle& entry, archive_job& job);
int extract_member(archive_job& job, int print);
int extract_dir_member(archive_job& job, const OutputPath& dir);
