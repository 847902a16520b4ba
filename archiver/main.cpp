// zq32: an archiver for LZH archives.
#include <cstdio>
#include <cstdlib>

#include "crc.h"
#include "fatal.h"
#include "zq32.h"

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '?') {
    show_banner();
    std::fflush(stdout);
    std::exit(1);
  }
  archive_job job;
  char command = 0;
  int rc = parse_command_line(argc, argv, job, command);
  if (rc != PARSE_OK) {
    std::fflush(stdout);
    std::exit(rc);
  }
  make_crc_table();
  try {
    rc = run_command(job, command);
  } catch (const FatalError& e) {
    std::fflush(stdout);
    std::exit(e.exit_code);
  }
  report_error(job.error);
  std::fflush(stdout);
  std::exit(rc);
}
