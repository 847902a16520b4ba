// discview's entry: help, translation options, the start-up modes and the
// ways the program ends.
#include "view.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "config.h"
#include "dosint.h"
#include "dospath.h"
#include "host.h"
#include "language.h"
#include "plaindir.h"
#include "rockridg.h"
#include "stflindx.h"
#include "stvwfile.h"
#include "video.h"

namespace {

constexpr double VERSION = 2.32;
const char usage_text[] = "Usage: view [/l<lang file>] [<drive>: [<config file>] | <filename>]";
const char dirs_txt[] = "dirs.txt";
constexpr size_t PATH_BUF = 80;

// The conversions of a printf format ("%-5s" -> "s"), with "%%" left out.
std::string conversions(const char* fmt) {
  std::string out;
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    // Only flags, width and precision may stand between "%" and the
    // conversion: a positional "%2$s" or any other byte makes the format
    // differ from every original, so a translation cannot reorder or
    // reinterpret the arguments.
    while (*p && strchr("-+ #0123456789.*", *p)) {
      if (*p == '*') out += '*';
      ++p;
    }
    while (*p && strchr("hlLqjzt", *p)) out += *p++;
    if (!*p || !isalpha(static_cast<unsigned char>(*p))) {
      out += '?';  // an unfinished or malformed conversion
      break;
    }
    out += *p;
    out += ' ';
  }
  return out;
}

// A disc directory: holds the configuration, the directory list or the root
// index.
bool is_disc_dir(const std::string& host_dir) {
  for (const char* f : {"cdrom.cfg", "dirs.txt", "00_index.txt"})
    if (host::exists(host_dir + "/" + f)) return true;
  return false;
}

// A command-line argument naming a host directory that holds a disc.
bool host_disc_dir(const char* arg, std::string& abs_dir) {
  if (!arg || !*arg || strchr(arg, ':')) return false;
  std::error_code ec;
  std::filesystem::path p(arg);
  if (!std::filesystem::is_directory(p, ec)) return false;
  p = std::filesystem::canonical(p, ec);
  if (ec) return false;
  abs_dir = p.string();
  return is_disc_dir(abs_dir);
}

// Started inside a disc directory that is not a drive root yet: it becomes
// the next free drive, and with it the current drive.
void map_working_disc() {
  char cur = host::current_drive();
  if (cur && host::current_dir(cur).empty()) return;
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  if (ec || !is_disc_dir(cwd)) return;
  host::map_first_free(cwd);
}

// The drive of a disc directory given as a host path: a drive already mapped
// there, else the first free letter from D (0 when none is free).
char disc_letter(const std::string& dir) {
  std::error_code ec;
  for (char d : host::mapped_drives()) {
    std::string root = host::drive_root(d);
    if (!root.empty() && std::filesystem::equivalent(root, dir, ec)) return d;
  }
  return host::map_first_free(dir);
}

void print_usage(FILE* out) { fprintf(out, "%s\n", tr(usage_text)); }

// An argument beginning with "/" that names an existing file or directory
// (or is a pattern matching one) is a host path, never an option.
bool names_host_file(const char* a) { return a && a[0] == '/' && find_file(a); }

// The same, or a "/" argument that holds a second "/": a host path too,
// even when nothing is there (a mistyped path then says so).
bool host_path_arg(const char* a) {
  return names_host_file(a) || (a && a[0] == '/' && strchr(a + 1, '/') != nullptr);
}

std::string disc_file(char drive, const char* name) {
  char buf[PATH_BUF];
  snprintf(buf, sizeof buf, "%c:\\%s", drive, name);
  return buf;
}

int run_disc(bool current_drive_mode) {
  std::string title = std::string(config.DISC_TITLE) + " Directories";
  std::string path = disc_file(config.cdrom_drive, tr(dirs_txt));
  if (!find_file(path.c_str())) {
    path = disc_file(config.cdrom_drive, tr(default_index));
    if (current_drive_mode && !find_file(path.c_str())) {
      fprintf(stderr, tr_fmt("Can't find file %s\n"), path.c_str());
      print_usage(stderr);
      end_program(-1);
    }
  }
  char path_buf[PATH_BUF];
  snprintf(path_buf, sizeof path_buf, "%s", path.c_str());
  std::string title_buf = title;
  video_init();
  view_index(path_buf, title_buf.data());
  video_done();
  return 0;
}

int run_files(const char* pattern) {
  if (!find_file(pattern)) {
    fprintf(stderr, tr_fmt("Can't find file %s\n"), pattern);
    end_program(-1);
  }
  video_init();
  find_files(nullptr);
  while (const char* found = find_files(pattern)) {
    std::string name = found;  // however long the host path is
    viewfile(name.data());
  }
  video_done();
  return 0;
}

}  // namespace

const char* tr_fmt(const char* fmt) {
  const char* t = tr(fmt);
  if (t == fmt || !t) return fmt;
  return same_conversions(t, fmt) ? t : fmt;
}

bool same_conversions(const char* fmt1, const char* fmt2) {
  return conversions(fmt1) == conversions(fmt2);
}

void end_program(int status) {
  fflush(stdout);
  fflush(stderr);
  throw ProgramExit(status, false);
}

void exit_prog(int rtn_val) {
  video_done();
  fflush(stdout);
  throw ProgramExit(rtn_val, true);
}

void exit_with_message(const char* message) {
  video_done();
  fputs(message, stderr);
  fflush(stderr);
  exit_prog(-1);
}

void usage_check(int argc, char** argv) {
  if (argc != 2 || !argv[1]) return;
  const char* a = argv[1];
  if ((a[0] != '-' && a[0] != '/') || (a[1] != 'h' && a[1] != '?')) return;
  if (host_path_arg(a)) return;  // /home/me/notes.txt, mistyped or not
  fputs("\n", stdout);
  printf(tr_fmt("View, Version %3.2f\r\n"), VERSION);
  fputs("discview - a text-mode browser for CD-ROM collections.\n\n", stdout);
  printf("%s\n", tr(usage_text));
  fputs("\n", stdout);
  end_program(0);
}

void lang_check(int* argc, char** argv) {
  int i = 0;
  while (i < *argc) {
    const char* a = argv[i];
    if (!a || a[0] != '/' || tolower(static_cast<unsigned char>(a[1])) != 'l') {
      ++i;
      continue;
    }
    // /lib/os-release is a file to view; /l/usr/share/x.trn and /lx.trn
    // are translation files; /lnone/x.trn is a path that is not there.
    if (names_host_file(a)) {
      ++i;
      continue;
    }
    std::string name;
    for (const char* p = a + 2; *p && !isspace(static_cast<unsigned char>(*p)); ++p) name += *p;
    bool exists = !name.empty() && find_file(name.c_str());
    if (!exists && strchr(a + 1, '/') != nullptr) {
      ++i;
      continue;
    }
    if (exists) select_language(name.c_str());
    for (int j = i; j < *argc; ++j) argv[j] = argv[j + 1];
    --*argc;
  }
}

int view_main(int argc, char** argv) {
  usage_check(argc, argv);
  lang_check(&argc, argv);

  if (argc == 1) {
    map_working_disc();
    if (std::string dir; plain_dir_wanted(argc, argv, dir)) return browse_plain_dir(dir);
    load_config('\0', nullptr);
    return run_disc(true);
  }
  if (std::string dir; plain_dir_wanted(argc, argv, dir)) return browse_plain_dir(dir);
  if ((argc == 2 || argc == 3) && host::is_drive_spec(argv[1])) {
    load_config(argv[1][0], argc == 3 ? argv[2] : nullptr);
    return run_disc(false);
  }
  std::string disc_dir;
  if (argc == 2 && host_disc_dir(argv[1], disc_dir)) {
    if (char letter = disc_letter(disc_dir)) {
      load_config(letter, nullptr);
      return run_disc(false);
    }
  }
  return run_files(argv[1]);
}
