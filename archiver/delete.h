// The delete command (D).
#pragma once

struct archive_job;

int cmd_delete(archive_job& job);
