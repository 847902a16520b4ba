// For death tests of the ways discview ends: runs a step as main() does, so
// a ProgramExit (any host::Fatal) ends the process with its status (and the
// death test sees the exit code and the message as a user would).
#pragma once

#include <cstdlib>

#include "view.h"

template <class Step>
void run_as_main(Step step) {
  try {
    step();
  } catch (const host::Fatal& e) {
    std::exit(host::report_fatal(e));
  }
}
