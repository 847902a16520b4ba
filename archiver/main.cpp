// zq32: an archiver for LZH archives.
#include <cstdio>
#include <cstdlib>

#include "zq32.h"

int main(int argc, char** argv) {
  int rc = zq32_main(argc, argv);
  std::fflush(stdout);
  std::exit(rc);
}
