// zq32's front end: the parsed command line of one run (zq_options) and the
// state of its command (archive_job), the command table, the banner and help,
// the exit routine and the shared allocate-or-exit routine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "collect.h"
#include "header.h"


// The command line of one run, as parsed; read-only from then on.
struct zq_options {
  char command = 0;                 // upper-case command letter
  std::string archive;              // archive name or pattern, slash-separated
  std::vector<std::string> specs;   // file specifications, slash-separated
  int verbose = 0;                  // /v or command V
  int prompt = 1;                   // 0 with /o
  bool subdirs = false;             // /s
  bool keep_attr = false;           // /a
  bool move = false;                // command M
  bool test_only = false;           // command T
  bool modified_only = false;       // /m
  bool skip_empty_dirs = true;      // cleared by /e
  bool ignore_eas = false;          // /i
  bool old_method = false;          // /c: store with -lh1-
};

// The state of one run of a command over its options.
struct archive_job {
  explicit archive_job(const zq_options& options)
      : opt(options), archive(options.archive), specs(options.specs) {}
  // A job under the options of a command line without option letters.
  archive_job() : archive_job(default_options()) {}
  static const zq_options& default_options();

  const zq_options& opt;
  std::string archive;              // archive in hand (a match of the pattern)
  std::vector<std::string> specs;   // member specifications in hand (X takes
                                    // a target directory off the front)
  FILE* arc_fp = nullptr;           // archive stream of the command in hand
  member_header header;             // the record read_member_header fills
  std::vector<file_entry> files;    // the add and move commands' file table (collect_files)
  member_header* cur_hdr = nullptr; // header of the member in hand
  std::string target_dir;           // extract target ("" = none), ends in '\'
  int error = 0;                    // system error number reported at exit
  unsigned count = 0;               // members listed, added or extracted
  uint32_t total_orig = 0;
  uint32_t total_packed = 0;
  int open_error = 0;               // last file that could not be opened for adding
  bool incomplete = false;          // the add left out a file it was given
  bool ea_member = false;           // writing an extended-attribute member
  std::vector<unsigned char> ea_buffer;  // extended-attribute work buffer
  std::string ea_owner;             // file whose extended attributes are stored
  FILE* batch_fp = nullptr;         // "Apply-Ea.Cmd" being written
  long batch_header_end = 0;        // where its EAUTIL lines begin
  int64_t start_pos = 0;            // offset of the first member header

  // Set by extract/test when a member failed its CRC, could not be decoded or
  // was not restored for a system reason: the command then fails.
  bool damaged = false;

  // Directories made from members of the archive in hand and their stamps,
  // set again when the archive is done (writing files into a directory
  // changes its date).
  std::vector<std::pair<std::string, uint32_t>> made_dirs;
};

using command_handler = int (*)(archive_job&);

struct command_entry {
  char letter;
  command_handler handler;
};

// (letter, handler) pairs in lookup order, ended by a zero letter.
extern const command_entry command_table[];

// What parse_command_line found.
enum : int { PARSE_OK = -1 };

// Fills `options` from the arguments.  Option arguments are removed from argv
// in place (argc shrinks, argv stays null-terminated).  Returns PARSE_OK, or
// the exit code the program must end with (after the message, the banner or
// the help was printed).
int parse_command_line(int& argc, char** argv, zq_options& options);

// True when an argument beginning with '/' or '-' is an option group rather
// than a host path (see the README of host/ for the rule).
bool is_option_argument(const std::string& arg);

void show_banner();
// The banner and the help pages; with `ask`, a "More" question before each
// page when the output is a terminal.
void show_help(bool ask);
// "zq32 <version>".
void show_version();

// Runs the handler of the command letter; the exit code.
int run_command(archive_job& job);

// The whole program short of ending the process: the banner without
// arguments, else the command line parsed and its command run.  A fault
// that stopped the run (FatalError, host::Fatal, memory running out) has
// printed its message and gives the exit status.  Returns the exit status.
int zq32_main(int argc, char** argv);

// Prints the system description of a recorded error number on the error
// output, one line without prefix, when it is not 0.
void report_error(int error);
const char* error_text(int error);

// The exit routine of the add, move and delete commands: removes the file
// recorded with set_abort_file (and the work files) when the run is cut
// short, but only while that name still leads to the file recorded.
void abort_cleanup();
// Records the file the run created (its device and inode taken from the open
// descriptor `fd`, or from the name); "" clears the record.
void set_abort_file(const std::string& name, int fd = -1);
const std::string& abort_file();
// The run's own work files, which the exit routine removes too.
void set_abort_work_files(const std::string& first, const std::string& second);

// Allocate-or-exit: "\nOut of memory.  %u bytes requested\n", exit code 3.
void* zq_alloc(size_t size);
