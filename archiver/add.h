// The add (A) and move (M) commands.
#pragma once

struct archive_job;

int cmd_add(archive_job& job);
int cmd_move(archive_job& job);
