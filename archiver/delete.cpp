#include "delete.h"

#include <cstdio>

#include "zq32.h"

// Placeholder until the delete command is written.
int cmd_delete(archive_job& job) {
  std::printf("The delete command is not available yet.\n");
  return 1;
}
