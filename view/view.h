// discview's entry: command line, translation options, the three start-up
// modes, and the ways the program ends.
#pragma once

#include "host_fatal.h"

// The program: returns the exit status of a normal end (0).
int view_main(int argc, char** argv);

// Ends the program from anywhere: restores the console (video_done) and
// throws ProgramExit with rtn_val, which main() returns as the exit status.
[[noreturn]] void exit_prog(int rtn_val);

// Ends the program on a failure inside the full-screen display (a file
// that cannot be opened or read): restores the console, writes the message
// to the error output, where it stays readable on the restored terminal,
// and ends with status -1.
[[noreturn]] void exit_with_message(const char* message);

// Ends the program during start-up, before the full-screen console is open
// (no video_done).  Used for missing drives, configuration and index files.
[[noreturn]] void end_program(int status);

// The way discview ends early from below main(): exit_prog and end_program
// print what they must and throw it.  It is a host::Fatal without a message,
// the kind the host layer throws when the keyboard is gone, so main() has
// one thing to catch and return the status of, and the exit routine runs as
// at any end.  Nothing else catches it, so every screen can be called (and
// tested) without ending the process; a test reads the status and whether
// the console was restored.
struct ProgramExit : host::Fatal {
  bool console_restored;  // true when exit_prog (with video_done) raised it
  ProgramExit(int s, bool restored) : host::Fatal(s), console_restored(restored) {}
};

// A printf format through tr: the translation when it has the same
// conversions as the original (in the same order), else the original, so a
// damaged translation file cannot break the formatted output.
const char* tr_fmt(const char* fmt);
// True when two printf formats have the same conversions in the same order.
bool same_conversions(const char* fmt1, const char* fmt2);

// Module-internal steps of view_main, exposed for tests.
// Prints the help text and ends the program (status 0) when the only
// argument asks for it.
void usage_check(int argc, char** argv);
// Handles and removes every "/l<file>" option; lowers *argc.  An argument
// beginning with "/" that names an existing file, or that holds a second
// "/" while "/l" plus the rest names nothing, is a host path and stays.
void lang_check(int* argc, char** argv);
