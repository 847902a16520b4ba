// The one way a run of zq32 ends early from below main(): the code that found
// the fault prints its message, then throws FatalError with the exit code.
// main() catches it, runs the exit routine and returns the code, so every
// reader and command can be called (and tested) without ending the process.
#pragma once

struct FatalError {
  int exit_code;
};

[[noreturn]] inline void fatal_exit(int exit_code) { throw FatalError{exit_code}; }
