// mkindex: turns a directory tree into a disc discview browses with its
// own index files.
//
//   mkindex [--title TITLE] [--force] [--lookup] DIR
//   mkindex --version
//
// Writes into DIR what discview's generated indexes show: a 00_index.txt in
// every directory, dirs.txt (every directory of the tree), the global index
// 00global.txt (a "path:" header line for every directory, then its
// entries) and a cdrom.cfg with the title (default: the directory's name).
// With --lookup it also builds the word lookup database lookup.db with
// mklookup and names it in cdrom.cfg.
//
// An index file that exists already is kept unless --force is given.  Links
// to directories are never followed, and nothing is written outside DIR: a
// file is written under a temporary name in its directory and renamed into
// place, so a link of an index file's name is replaced, never written
// through.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../view/genindex.h"
#include "host.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const INDEX = "00_index.txt";
const char* const DIRS = "dirs.txt";
const char* const GLOBAL = "00global.txt";
const char* const CONFIG = "cdrom.cfg";
const char* const LOOKUP = "lookup.db";

struct Options {
  std::string title;
  bool title_given = false;
  bool force = false;
  bool lookup = false;
  std::string dir;
};

struct Tree {
  std::string rel;  // path from the top with slashes, "" for the top
  Listing listing;
};

// What became of one index file.
enum class Outcome { written, kept, failed };

void usage(FILE* out) {
  fputs("Usage: mkindex [--title TITLE] [--force] [--lookup] DIR\n"
        "       mkindex --version\n"
        "Writes discview's index files into the tree DIR: a 00_index.txt in every\n"
        "directory, dirs.txt, the global index 00global.txt and cdrom.cfg.\n"
        "  --title TITLE  the disc's title (default: the name of DIR)\n"
        "  --force        replace index files that exist already\n"
        "  --lookup       also build the word lookup database lookup.db (mklookup)\n",
        out);
}

bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The index files themselves are no entries of the indexes.
bool index_file(const std::string& name, bool top) {
  if (same_name(name, INDEX)) return true;
  return top && (same_name(name, DIRS) || same_name(name, GLOBAL) || same_name(name, CONFIG) ||
                 same_name(name, LOOKUP));
}

// The tree below dir, depth first, a directory before its subdirectories.
void walk(const std::string& top, const std::string& rel, const IndexOptions& options,
          std::vector<Tree>& out) {
  std::string host_dir = rel.empty() ? top : top + "/" + rel;
  Tree t;
  t.rel = rel;
  t.listing = list_for_index(host_dir, options);
  if (!t.listing.readable)
    fprintf(stderr, "mkindex: cannot read %s: %s\n", host_dir.c_str(), t.listing.error.c_str());
  for (const std::string& n : t.listing.passed_over)
    fprintf(stderr, "mkindex: left out, no index entry can name it: %s/%s\n", host_dir.c_str(),
            n.c_str());
  std::vector<IndexEntry> kept;
  for (IndexEntry& e : t.listing.entries)
    if (!index_file(e.name, rel.empty()) || e.directory) kept.push_back(std::move(e));
  t.listing.entries = std::move(kept);
  std::vector<std::string> subdirs;
  for (const IndexEntry& e : t.listing.entries)
    if (e.directory) subdirs.push_back(rel.empty() ? e.name : rel + "/" + e.name);
  out.push_back(std::move(t));
  for (const std::string& s : subdirs) walk(top, s, options, out);
}

// "\" or "\DOCS\SUB\" for a path from the top.
std::string shown(const std::string& rel) {
  std::string s = "\\" + rel;
  for (char& c : s)
    if (c == '/') c = '\\';
  if (s.size() > 1) s += '\\';
  return s;
}

// Writes text as dir/name: kept when it exists and --force is not given;
// written under a temporary name and renamed into place.
Outcome write_file(const std::string& dir, const char* name, const std::string& text,
                   bool force) {
  std::string path = dir + "/" + name;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!force) {
      printf("mkindex: kept %s (exists; --force replaces it)\n", path.c_str());
      return Outcome::kept;
    }
    if (S_ISDIR(st.st_mode)) {
      fprintf(stderr, "mkindex: cannot replace %s: it is a directory\n", path.c_str());
      return Outcome::failed;
    }
  }
  std::string tmp = dir + "/.mkindex-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    fprintf(stderr, "mkindex: cannot write %s: %s\n", path.c_str(), strerror(errno));
    return Outcome::failed;
  }
  fchmod(fd, 0644);
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) ok = false; else done += static_cast<size_t>(n);
  }
  int err = errno;
  ok = close(fd) == 0 && ok;
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(tmp.c_str());
    fprintf(stderr, "mkindex: cannot write %s: %s\n", path.c_str(), strerror(err));
    return Outcome::failed;
  }
  return Outcome::written;
}

// The global index: a header line for every directory, then its entries.
std::string global_text(const std::vector<Tree>& trees) {
  std::string out;
  for (const Tree& t : trees) {
    std::string dir = shown(t.rel);
    bool quote = dir.find_first_of(" {|}~") != std::string::npos;
    for (unsigned char c : dir) quote = quote || c > 122;
    out += "path: " + (quote ? "\"" + dir + "\"" : dir) + "\n";
    for (const IndexEntry& e : t.listing.entries) out += entry_lines(index_name(e.name, e.directory), e);
  }
  return out;
}

// dirs.txt: every directory of the tree, by its path from the top.
std::string dirs_text(const std::vector<Tree>& trees) {
  std::string out = index_header("\\");
  for (const Tree& t : trees) {
    for (const IndexEntry& e : t.listing.entries) {
      if (!e.directory) continue;
      std::string rel = t.rel.empty() ? e.name : t.rel + "/" + e.name;
      for (char& c : rel)
        if (c == '/') c = '\\';
      out += entry_lines(index_name(rel, true), e);
    }
  }
  return out;
}

// The mklookup beside this program, else the one on PATH.
std::string mklookup_program(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::canonical("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = self.parent_path() / "mklookup";
    if (access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  (void)argv0;
  return "mklookup";
}

bool run_mklookup(const std::string& program, const std::string& top) {
  std::string out = top + "/" + LOOKUP;
  std::vector<std::string> args = {program, "-q", top, out};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    fprintf(stderr, "mkindex: cannot run %s\n", program.c_str());
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "mkindex: mklookup failed for %s\n", top.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--version") {
      printf("mkindex %s\n", PROJECT_VERSION);
      return 0;
    } else if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (a == "--force") {
      opt.force = true;
    } else if (a == "--lookup") {
      opt.lookup = true;
    } else if (a == "--title" && i + 1 < argc) {
      opt.title = argv[++i];
      opt.title_given = true;
    } else if (a.rfind("--title=", 0) == 0) {
      opt.title = a.substr(8);
      opt.title_given = true;
    } else if (!a.empty() && a[0] == '-' ) {
      fprintf(stderr, "mkindex: unknown option %s\n", a.c_str());
      usage(stderr);
      return 2;
    } else if (opt.dir.empty()) {
      opt.dir = a;
    } else {
      usage(stderr);
      return 2;
    }
  }
  if (opt.dir.empty()) {
    usage(stderr);
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(opt.dir, ec)) {
    fprintf(stderr, "mkindex: %s is not a directory\n", opt.dir.c_str());
    return 1;
  }
  std::string top = fs::canonical(opt.dir, ec).string();
  if (!opt.title_given) opt.title = fs::path(top).filename().string();
  // The title goes between double quotes on a line of at most 79 characters.
  bool title_ok = opt.title.size() <= 66;
  for (unsigned char c : opt.title) title_ok = title_ok && c >= 32 && c != 127 && c != '"';
  if (!title_ok) {
    fprintf(stderr, "mkindex: the title must have at most 66 characters, no double quote and no control character\n");
    return 1;
  }

  IndexOptions options;
  options.unzip_command = host::resolve_program("unzip");
  options.dir_links = false;
  std::vector<Tree> trees;
  walk(top, "", options, trees);

  int written = 0, failures = 0;
  auto count = [&](Outcome o) {
    written += o == Outcome::written;
    failures += o == Outcome::failed;
  };
  for (const Tree& t : trees) {
    if (!t.listing.readable) {
      ++failures;
      continue;
    }
    std::string dir = t.rel.empty() ? top : top + "/" + t.rel;
    count(write_file(dir, INDEX, index_text(shown(t.rel), t.listing), opt.force));
  }
  count(write_file(top, DIRS, dirs_text(trees), opt.force));
  count(write_file(top, GLOBAL, global_text(trees), opt.force));

  bool lookup_ok = false;
  if (opt.lookup) {
    struct stat st;
    std::string db = top + "/" + LOOKUP;
    if (lstat(db.c_str(), &st) == 0 && !opt.force) {
      printf("mkindex: kept %s (exists; --force replaces it)\n", db.c_str());
      lookup_ok = true;
    } else {
      if (lstat(db.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) unlink(db.c_str());
      lookup_ok = run_mklookup(mklookup_program(argv[0]), top);
      if (!lookup_ok) ++failures;
      written += lookup_ok;
    }
  }
  std::string cfg = "# Written by mkindex: dirs.txt, a 00_index.txt in every directory and\n"
                    "# the global index 00global.txt, found by its name.\n"
                    "DISC_TITLE \"" + opt.title + "\"\n";
  if (lookup_ok) cfg += std::string("LOOKUP_DATABASE \"\\") + LOOKUP + "\"\n";
  count(write_file(top, CONFIG, cfg, opt.force));

  printf("mkindex: %d files written for %zu directories of %s\n", written, trees.size(), top.c_str());
  return failures ? 1 : 0;
}
