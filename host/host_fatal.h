// The one way host code ends the program: it cannot go on (the keyboard is
// gone), so it throws Fatal with the exit status and the message the user is
// to see, and the program's main() prints the message (when there is one)
// to standard error and returns the status.  Nothing in between catches it,
// so code that reads keys can be called, and tested, without ending the
// process.
#pragma once

#include <stdexcept>
#include <string>

namespace host {

struct Fatal : std::runtime_error {
  int status;
  explicit Fatal(int exit_status, const std::string& message = "")
      : std::runtime_error(message), status(exit_status) {}
};

// The status a program ends with when its input ends.
constexpr int END_OF_INPUT_STATUS = 1;

// What main() does with a Fatal: prints its message, when it has one, on a
// line of its own to standard error and returns the status to end with.
int report_fatal(const Fatal& e);

}  // namespace host
