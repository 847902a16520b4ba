#include <cstdio>
#include <cstring>

#include "view.h"

// --version and --help are answered as every Linux program answers them;
// everything else is discview's own command line.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("discview %s\n", PROJECT_VERSION);
    return 0;
  }
  char help_option[] = "-h";
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) argv[1] = help_option;
  try {
    return view_main(argc, argv);
  } catch (const host::Fatal& e) {  // ProgramExit too
    return host::report_fatal(e);
  }
}
