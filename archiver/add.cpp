#include "add.h"

#include <cstdio>

#include "zq32.h"

// Placeholder until the add command is written.
int cmd_add(archive_job& job) {
  std::printf("The add command is not available yet.\n");
  return 1;
}

int cmd_move(archive_job& job) {
  job.move = true;
  return cmd_add(job);
}
