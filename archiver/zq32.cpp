// zq32's front end: command line, command table, banner and help, the exit
// routine of the add and move commands, error texts and allocation.
#include "zq32.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "add.h"
#include "delete.h"
#include "dospath.h"
#include "extract.h"
#include "fatal.h"
#include "host.h"
#include "host_fatal.h"
#include "list.h"
#include "prompts.h"

// Maps each command letter to its handler and ends with a zero letter. parse_command_line accepts
// only letters found here, and run_command dispatches through it. X and E share one handler.
const command_entry command_table[] = {
    {'A', cmd_add},  {'L', cmd_list}, {'X', cmd_extract},      {'E', cmd_extract},
    {'T', cmd_test}, {'V', cmd_list_verbose}, {'M', cmd_move}, {'D', cmd_delete},
    {0, nullptr},
};

namespace {

// The letters handed to host::slash_arg_is_path so that an argument starting with "/" can be told
// apart from a path.
constexpr const char OPTION_LETTERS[] = "vasiocemh?";

// Each line is padded or clipped to the 58 columns inside the banner frame by show_banner.
const char* const banner_lines[21] = {
    " Zq2       (Compress files)",
    "                                 Version 2.22 (32-bit)",
    " Usage:    ZQ <cmd> <archive> [file1 file2 ...] [options] ",
    " Purpose:  Collect and compress files.                    ",
    " Commands: A - Add files to archive.                      ",
    "           M - Move files to archive (erases files).      ",
    "           L - List files in archive.                     ",
    "           X - Extract files from archive.                ",
    "           T - Test - Extract files to NUL.               ",
    "           D - Delete files from archive.                 ",
    " Options (may appear anywhere on the command line):       ",
    "          /v - verbose                       (L command)  ",
    "          /a - maintain file attributes.     (A, M or X)  ",
    "          /s - collect/extract subdirs.      (A, M or X)  ",
    "          /o - no prompts.                   (L or X)     ",
    "               (When used with X, /o will overwrite       ",
    "               existing files without prompting)          ",
    "          /i - ignore EAs.                   (A, M or X)  ",
    " |        /e - save/rest empty dirs & dir EAs(A, M or X)  ",
    "          /m - store modified files only     (A or M)     ",
    "          /h - additional information.                    ",
};

// Each help page ends with a null pointer, which print_page stops at.
const char* const help_page1[] = {
    "Examples:",
    "",
    "1)  ZQ2 A PROGRAMS \\usr\\*.c D:\\*.h /s",
    "",
    "    Collect all *.c files from \\usr (and children of \\usr), as well",
    "    as all of the *.h files from every directory on drive D:.",
    "",
    "2)  ZQ2 X PROG*",
    "",
    "    Extract all archives matching prog*.lzh into the current dir.",
    "    Any path information in the archives will be ignored.",
    "",
    "3) ZQ2 X PROG* e:\\home *.c",
    "",
    "    As in 2, but extract files into E:\\HOME (dir must exist). Only",
    "    extract files matching *.c.",
    "",
    nullptr,
};

const char* const help_page2[] = {
    "4) ZQ2 X PROG* e:\\home *.c /s",
    "",
    "    As in 3, but path information WILL be kept. Directories will be",
    "    created off of e:\\home as needed.",
    "",
    "5) ZQ2 X PROG* e:\\home src\\*.c /s",
    "",
    "   As in 4, but only files that were collected from a src\\",
    "   subdirectory will be extracted.",
    "   ie:",
    "",
    "   In LZH file             Extracted to",
    "   -----------             -------------",
    "   read.c                  NOT extracted.",
    "   work\\test.c             NOT extracted.",
    "   work\\src\\swell.c        e:\\home\\work\\src\\swell.c",
    "   buggy\\work\\src\\turbo.c  e:\\home\\buggy\\work\\src\\turbo.c",
    "",
    nullptr,
};

const char* const help_page3[] = {
    "Archive format:",
    "",
    "    ZQ2 reads and writes archives in the LZH format (\".lzh\" files).",
    "    It writes header levels 0 and 1 and stores with -lh5- (or -lh1-",
    "    with /c, or -lh0- when packing does not help). It reads header",
    "    levels 0 to 3 and the methods -lh0- to -lh7-, -lhd- and LArc's",
    "    -lzs-, -lz4-, -lz5-. A self-extracting archive is read like a",
    "    plain one.",
    "",
    "    File names that are not UTF-8 are read in code page 437. For",
    "    archives from elsewhere name their code page in ZQ32_CODEPAGE,",
    "    e.g. ZQ32_CODEPAGE=cp932 (Japanese), cp850 or latin1.",
    "",
    nullptr,
};

// A code page 437 character of the banner frame, as UTF-8 in a UTF-8 locale.
void put_cp437(unsigned char c, bool utf8) {
  // In a UTF-8 locale the byte is written as host::cp437_utf8 gives it, else as the raw byte.
  if (utf8)
    std::fputs(host::cp437_utf8(c), stdout);
  else
    std::putchar(c);
}

void print_page(const char* const* lines) {
  for (; *lines; lines++) std::printf("%s\n", *lines);
}

}  // namespace

// Frame: a top row of 58 characters between two corners, each text line at exactly 58 columns
// ("%-58.58s") between side characters so the sides line up, and a bottom row. The bottom row ends
// without a newline.
void show_banner() {
  bool utf8 = host::locale_is_utf8();
  put_cp437(0xDB, utf8);
  for (int i = 0; i < 58; i++) put_cp437(0xDF, utf8);
  put_cp437(0xDB, utf8);
  std::putchar('\n');
  for (const char* text : banner_lines) {
    put_cp437(0xDB, utf8);
    std::printf("%-58.58s", text);
    put_cp437(0xDB, utf8);
    std::putchar('\n');
  }
  put_cp437(0xDB, utf8);
  for (int i = 0; i < 58; i++) put_cp437(0xDC, utf8);
  put_cp437(0xDB, utf8);
  std::fflush(stdout);
}

void show_help(bool ask) {
  show_banner();
  const char* const* pages[] = {help_page1, help_page2, help_page3};
  for (const char* const* page : pages) {
    // When asking and stdout is a terminal, the question comes before every page, the first
    // included. An answer of no stops the help there. --help passes false and prints all three
    // pages.
    if (ask && output_is_terminal() && !ask_yes_no("More", 1)) break;
    print_page(page);
  }
  std::fflush(stdout);
}

void show_version() { std::printf("zq32 %s\n", PROJECT_VERSION); }

// "-" always starts an option. "/" starts one only when no file of that name exists and
// host::slash_arg_is_path does not take it for a path. For example "/s" is an option unless such a
// file exists.
bool is_option_argument(const std::string& arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  // An existing file or directory is a path even when its name is made of
  // option letters (/home); a lone "/" stays the empty option group.
  struct stat st;
  // The length test keeps a lone "/" from matching the root directory. It stays an option group
  // with no letters, which the parser just removes.
  if (arg.size() > 1 && stat(arg.c_str(), &st) == 0) return false;
  return !host::slash_arg_is_path(arg, OPTION_LETTERS);
}

const zq_options& archive_job::default_options() {
  // Built once, on first use, and shared by every caller.
  static const zq_options options;
  return options;
}

// Returns 0 after help or the version, 1 on an error, PARSE_OK when a command should run. Option
// arguments are removed from argv in place, so argc and argv afterwards hold only the command,
// archive and names.
int parse_command_line(int& argc, char** argv, zq_options& options) {
  options = zq_options{};
  char& command = options.command;

  // Removes argv[at], keeping the vector null-terminated.
  auto drop = [&](int at) {
    // For k = argc - 1 this copies argv[argc], the terminating null, so the vector stays
    // null-terminated.
    for (int k = at; k < argc; k++) argv[k] = argv[k + 1];
    argc--;
  };
  bool names_only = false;  // after "--" every argument is a name
  int i = 1;
  while (i < argc) {
    std::string arg = argv[i];
    if (!names_only && arg == "--") {
      names_only = true;
      // No i++: drop moved the next argument into position i.
      drop(i);
      continue;
    }
    if (!names_only && arg == "--help") {
      show_help(false);
      return 0;
    }
    if (!names_only && arg == "--version") {
      show_version();
      return 0;
    }
    if (names_only || !is_option_argument(arg)) {
      i++;
      continue;
    }
    // Letters are matched case-insensitively, several to a group: "/VA" sets verbose and
    // keep_attr. One unknown letter rejects the whole argument.
    for (size_t k = 1; k < arg.size(); k++) {
      switch (std::tolower(static_cast<unsigned char>(arg[k]))) {
        case 'v': options.verbose = 1; break;
        case 'a': options.keep_attr = true; break;
        case 's': options.subdirs = true; break;
        case 'i': options.ignore_eas = true; break;
        case 'o': options.prompt = 0; break;
        case 'c': options.old_method = true; break;
        case 'e': options.skip_empty_dirs = false; break;
        case 'm': options.modified_only = true; break;
        case 'h':
        case '?':
          show_help(true);
          return 0;
        default:
          std::printf("Unknown option '%s'\n", arg.c_str());
          return 1;
      }
    }
    // Removed once all its letters are handled. i stays put for the argument shifted into its
    // place.
    drop(i);
  }

  if (argc < 2) {
    std::printf("Too few arguments. Enter NO arguments to get help\n");
    return 1;
  }
  std::string first = argv[1];
  std::vector<std::string> rest;
  // A first argument longer than one character is the archive itself, listed: "zq prog" lists
  // prog.Lzh.
  if (first.size() > 1) {
    command = 'L';
    options.archive = first;
    for (int k = 2; k < argc; k++) rest.push_back(argv[k]);
  } else {
    command = char(std::toupper(static_cast<unsigned char>(first[0])));
    bool known = false;
    for (const command_entry* e = command_table; e->letter; e++)
      if (e->letter == command) known = true;
    if (!known || first.empty()) {
      std::printf("Unknown command '%s'\n", first.c_str());
      return 1;
    }
    // A command letter must be followed by an archive name.
    if (argc < 3) {
      std::printf("Too few arguments. Enter NO arguments to get help\n");
      return 1;
    }
    options.archive = argv[2];
    for (int k = 3; k < argc; k++) rest.push_back(argv[k]);
  }

  options.archive = host::to_slashes(options.archive);
  // Only the file-name part is searched, so "dir.x/arc" still becomes "dir.x/arc.Lzh".
  if (host::file_name_part(options.archive).find('.') == std::string_view::npos)
    options.archive += ".Lzh";

  for (const auto& spec : rest) options.specs.push_back(host::to_slashes(spec));
  // With no names every command but D works on "*". D keeps an empty list.
  if (options.specs.empty() && command != 'D') options.specs.push_back("*");
  if (command == 'V') options.verbose = 1;
  options.move = command == 'M';
  options.test_only = command == 'T';
  return PARSE_OK;
}

int run_command(archive_job& job) {
  // A closed output pipe or a file-size limit must not end any command
  // between its writes: the failures are seen as write errors instead and
  // reported on the member's line.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // The handler's result is the exit code. A letter not in the table gives 1.
  for (const command_entry* e = command_table; e->letter; e++)
    if (e->letter == job.opt.command) return e->handler(job);
  return 1;
}

int zq32_main(int argc, char** argv) {
  // No arguments, or a first argument starting with "?", show the banner and exit with 1.
  if (argc < 2 || argv[1][0] == '?') {
    show_banner();
    return 1;
  }
  int rc = 1;
  try {
    zq_options options;
    rc = parse_command_line(argc, argv, options);
    if (rc == PARSE_OK) {
      archive_job job(options);
      rc = run_command(job);
      // Runs only when a job was made, after its command, and prints the job's error number, if
      // any, on stderr.
      report_error(job.error);
    }
  } catch (const FatalError& e) {
    // FatalError carries its own exit code. host::Fatal is reported and mapped by
    // host::report_fatal. Out of memory gives 3, the same code zq_alloc exits with.
    rc = e.exit_code;
  } catch (const host::Fatal& e) {
    rc = host::report_fatal(e);
  } catch (const std::bad_alloc&) {
    std::printf("\nOut of memory\n");
    rc = 3;
  }
  return rc;
}

// The runtime's description of an error number.  The C library has a text
// for every number ("Unknown error 255" for the damaged-header code), so no
// failure is ever described as "Success".
const char* error_text(int error) { return std::strerror(error); }

void report_error(int error) {
  if (error == 0) return;
  // stdout is flushed first so the message on stderr comes after everything already printed.
  std::fflush(stdout);
  errno = error;
  std::fprintf(stderr, "%s\n", error_text(error));
}

namespace {

// What abort_cleanup writes and removes is prepared here, so that the
// clean-up itself, which may run from a signal handler, needs no memory.
struct AbortRecord {
  std::string name;  // file abort_cleanup removes, "" for none
  // Cleared when the file could not be examined, so abort_cleanup then removes nothing.
  std::string host_path;
  std::string message;
  std::string work_files[2];  // host paths of the run's work files
  dev_t dev = 0;  // the recorded file itself: another file put under
  ino_t ino = 0;  // its name is never removed
};
AbortRecord abort_record;

}  // namespace

// An empty name clears the record. With fd >= 0 the identity is taken from that open file by
// fstat, else from the path by lstat, so a link is recorded as the link itself.
void set_abort_file(const std::string& name, int fd) {
  abort_record.name = name;
  abort_record.host_path = name.empty() ? std::string() : host::to_host_path(name);
  abort_record.message = name.empty() ? std::string() : "\n*Abort*\nRemoving '" + name + "'\n";
  struct stat st;
  bool known = !abort_record.host_path.empty() &&
               (fd >= 0 ? fstat(fd, &st) : lstat(abort_record.host_path.c_str(), &st)) == 0;
  abort_record.dev = known ? st.st_dev : 0;
  abort_record.ino = known ? st.st_ino : 0;
  if (!known) abort_record.host_path.clear();
}
const std::string& abort_file() { return abort_record.name; }

// abort_cleanup removes these by name alone, and only while an abort file is recorded, since it
// returns at once without one.
void set_abort_work_files(const std::string& first, const std::string& second) {
  abort_record.work_files[0] = host::to_host_path(first);
  abort_record.work_files[1] = host::to_host_path(second);
}

void abort_cleanup() {
  if (abort_record.name.empty()) return;
  std::fflush(stdout);
  const std::string& message = abort_record.message;
  // Written with write() directly and repeated until all is out, since write may take only part.
  // It stops on an error or a zero result.
  for (size_t done = 0; done < message.size();) {
    ssize_t n = write(STDOUT_FILENO, message.data() + done, message.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  struct stat st;
  if (!abort_record.host_path.empty() && lstat(abort_record.host_path.c_str(), &st) == 0 &&
      st.st_dev == abort_record.dev && st.st_ino == abort_record.ino)
    unlink(abort_record.host_path.c_str());
  for (const std::string& work : abort_record.work_files)
    if (!work.empty()) unlink(work.c_str());
  // Clearing the name makes any later call return at once.
  abort_record.name.clear();
}

void* zq_alloc(size_t size) {
  // A request of 0 bytes asks malloc for 1, so a usable pointer comes back. Failure prints the
  // size, then ends the run with code 3.
  void* p = std::malloc(size ? size : 1);
  if (!p) {
    std::printf("\nOut of memory.  %u bytes requested\n", unsigned(size));
    std::fflush(stdout);
    fatal_exit(3);
  }
  return p;
}
