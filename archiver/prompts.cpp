// Yes/no questions and the opener of extracted files.
#include "prompts.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "dospath.h"
#include "header.h"
#include "host.h"
#include "zq32.h"

bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

FILE* progress_output() { return output_is_terminal() ? stdout : nullptr; }

// stdout is flushed first so a question printed there ("File ... already exists.") appears before
// the choice printed on the error output.
int ask_yes_no(const char* question, int default_yes) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s ", question);
  std::fprintf(stderr, default_yes ? " [Y/n]? " : " [y/N]? ");
  std::fflush(stderr);
  int answer = default_yes;
  char line[9];
  for (;;) {
    // Input is read in chunks of at most 8 characters, and only the first character of each chunk
    // decides: a line longer than that is judged again from its ninth character.
    if (!std::fgets(line, sizeof line, stdin)) break;  // end of input: the default
    int c = static_cast<unsigned char>(line[0]);
    if (c == '\n' || c == 0) c = ' ';
    c = std::toupper(c);
    if (c == 'Y') { answer = 1; break; }
    // 27 is Escape, which answers no whatever the default.
    if (c == 'N' || c == 27) { answer = 0; break; }
    // Any other first character reads the next chunk instead of answering.
    if (c == '\r' || c == ' ') break;
  }
  std::fprintf(stderr, "\r%79s\r", " ");
  std::fflush(stderr);
  return answer;
}

FILE* open_output(archive_job& job, const OutputPath& path, uint64_t orig_size) {
  (void)orig_size;
  // Cleared so the ENOENT and ENOSPC tests below see only what the create call set.
  errno = 0;
  // A directory at the path is not asked about; creating a file there then fails.
  if (job.opt.prompt && output_exists(path) && !output_is_directory(path)) {
    std::printf("File '%s' already exists.", path.shown.c_str());
    if (!ask_yes_no(" Overwrite", 0)) {
      // 0 tells the caller the user declined, as opposed to a system failure.
      job.error = 0;
      return nullptr;
    }
  }
  FILE* fp = create_output_file(path);
  // Only a missing parent (ENOENT) with /s leads to making directories; any other failure goes
  // straight to the error.
  if (!fp && job.opt.subdirs && errno == ENOENT) {
    OutputPath dir = path.parent();
    if (job.opt.prompt) {
      std::printf("Path '%s' does not exist. ", dir.shown.c_str());
      if (!ask_yes_no("Create", 1)) {
        job.error = 0;
        return nullptr;
      }
    } else {
      std::printf("Creating %s\n", dir.shown.c_str());
    }
    make_output_dirs(dir);
    errno = 0;
    fp = create_output_file(path);
  }
  // Every failure except a full disk is reported as ENOENT.
  if (!fp) job.error = errno == ENOSPC ? ENOSPC : ENOENT;
  return fp;
}

int make_path(std::string& path) {
  if (path.empty()) return 1;
  path = host::to_slashes(path);
  // The slash of a drive root such as "C:/" is kept. "a\\b\\" becomes "a/b", then "a" is made
  // before "a/b".
  if (path.size() > 1 && path.back() == '/' && !(path.size() == 3 && path[1] == ':')) path.pop_back();
  if (path.empty()) return 1;
  auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::string parent = path.substr(0, slash);
    // A failing parent prints its own message; the child then fails too, so both are reported.
    if (!(parent.size() == 2 && parent[1] == ':')) make_path(parent);
  }
  int result;
  if (path.size() == 2 && path[1] == ':') {
    result = 1;
  } else if (host::make_dir(path) == 0) {
    result = 1;
  } else {
    // A make_dir failure still counts when a directory is there, for instance one that already
    // existed.
    result = host::is_directory(path) ? 1 : 0;
  }
  if (!result) std::printf("Path '%s' was not made\n", path.c_str());
  return result;
}
