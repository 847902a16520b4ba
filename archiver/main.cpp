// zq32: an archiver for LZH archives.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "crc.h"
#include "fatal.h"
#include "zq32.h"

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '?') {
    show_banner();
    std::fflush(stdout);
    std::exit(1);
  }
  int rc = 1;
  try {
    zq_options options;
    rc = parse_command_line(argc, argv, options);
    if (rc == PARSE_OK) {
      make_crc_table();
      archive_job job(options);
      rc = run_command(job);
      report_error(job.error);
    }
  } catch (const FatalError& e) {
    rc = e.exit_code;
  } catch (const std::bad_alloc&) {
    std::printf("\nOut of memory\n");
    rc = 3;
  }
  std::fflush(stdout);
  std::exit(rc);
}
