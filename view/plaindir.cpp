// A plain directory browsed as a disc, with generated indexes.
#include "plaindir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "config.h"
#include "console.h"
#include "display.h"
#include "dosint.h"
#include "dospath.h"
#include "genindex.h"
#include "host.h"
#include "language.h"
#include "stflindx.h"
#include "video.h"
#include "view.h"

namespace fs = std::filesystem;

namespace {

// What the module keeps for the run.
struct PlainDirState {
  std::string temp_dir;  // host directory of the generated indexes
  int file_count = 0;    // generated index files written so far (their names)
  // Generated index files of the open screens by path, with the directory
  // each lists.
  std::map<std::string, std::string> generated;
};
PlainDirState plain;

// A program of the host, found on PATH; "" when there is none.
std::string on_path(const char* name) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::string_view dir : host::split_fields(dirs, ":")) {
    if (!dir.empty() && dir[0] == '/') {
      std::string full = std::string(dir) + "/" + name;
      if (access(full.c_str(), X_OK) == 0 && !fs::is_directory(full)) return full;
    }
  }
  return "";
}

// The configuration of a tree that has none: its drive, the host's ZIP
// program for listing and unpacking, and zq32 for LZH archives.
void plain_config(char drive) {
  config.cdrom_drive = drive;
  config.plain_tree = TRUE;
  std::string unzip = on_path("unzip");
  if (unzip.size() < sizeof config.UNZIP_PROG)
    snprintf(config.UNZIP_PROG, sizeof config.UNZIP_PROG, "%s", unzip.c_str());
  std::string zq32 = on_path("zq32");
  if (!zq32.empty() && zq32.size() + 2 < sizeof(PROG_PATHS::prog)) {
    config_add_uncompress(".lzh", (zq32 + " x").c_str());
    config_add_uncompress(".lha", (zq32 + " x").c_str());
  }
}

// The drive of a host directory: one already mapped there, else the first
// free letter from D; 0 when none is free.
char drive_for(const std::string& host_dir) {
  std::error_code ec;
  for (char d : host::mapped_drives()) {
    std::string root = host::drive_root(d);
    if (!root.empty() && fs::equivalent(root, host_dir, ec)) return d;
  }
  return host::map_first_free(host_dir);
}

// The directory for the generated index files of this run, made at first
// use and removed when the program ends (made again should the exit routines
// have run already, as they do between the screens of one test run).
bool make_temp_dir() {
  std::error_code ec;
  if (!plain.temp_dir.empty() && fs::is_directory(plain.temp_dir, ec)) return true;
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp && *tmp == '/' && strlen(tmp) < 100 ? tmp : "/tmp";
  std::string tmpl = base + "/discview-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return false;
  plain.temp_dir = tmpl;
  host::add_exit_routine([dir = plain.temp_dir] {
    std::error_code ec;
    fs::remove_all(dir, ec);
  });
  return true;
}

// The generated index of dos_dir ("X:\DIR\") in the language now chosen.
std::string generated_text(const std::string& dos_dir) {
  std::string host_dir = host::to_host_path(dos_dir);
  while (host_dir.size() > 1 && host_dir.back() == '/') host_dir.pop_back();
  IndexOptions options;
  options.unzip_command = config.UNZIP_PROG[0] ? host::resolve_program(config.UNZIP_PROG) : "";
  std::string shown = dos_dir.substr(host::path_drive(dos_dir) ? 2 : 0);
  return index_text(shown, list_for_index(host_dir, options));
}

// Writes the text to `path` through a new file beside it, so that a file
// already there is replaced whole or not at all.
bool write_index_file(const std::string& path, const std::string& text) {
  std::string fresh = path + ".new";
  FILE* f = fopen(fresh.c_str(), "w");
  if (!f) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = fclose(f) == 0 && ok;
  if (ok && rename(fresh.c_str(), path.c_str()) == 0) return true;
  remove(fresh.c_str());
  return false;
}

// Writes the generated index of dos_dir ("X:\DIR\") into a new temporary
// file; its path, or "" when it could not be written.
std::string write_generated(const std::string& dos_dir) {
  if (!make_temp_dir()) return "";
  std::string path = plain.temp_dir + "/" + std::to_string(++plain.file_count) + ".txt";
  return write_index_file(path, generated_text(dos_dir)) ? path : "";
}

}  // namespace

bool has_disc_config(const std::string& host_dir) {
  return host::exists(host_dir + "/cdrom.cfg");
}

bool plain_dir_session() { return config.plain_tree != FALSE; }

bool plain_dir_wanted(int argc, char** argv, std::string& host_dir) {
  std::error_code ec;
  if (argc == 1) {
    char cur = host::current_drive();
    if (cur && has_disc_config(host::drive_root(cur))) return false;
    host_dir = fs::current_path(ec).string();
    return !ec;
  }
  if (argc != 2 || !argv[1] || !*argv[1]) return false;
  const char* arg = argv[1];
  std::string dir;
  if (host::is_drive_spec(arg)) {
    if (!host::drive_exists(arg[0])) return false;
    dir = host::drive_root(arg[0]);
  } else {
    dir = strchr(arg, ':') ? host::to_host_path(arg) : std::string(arg);
  }
  if (dir.empty() || !fs::is_directory(dir, ec)) return false;
  dir = fs::canonical(dir, ec).string();
  if (ec || has_disc_config(dir)) return false;
  host_dir = dir;
  return true;
}

bool view_generated_index(const std::string& dos_dir, const char* title) {
  std::string dir = dos_dir;
  if (dir.empty()) return false;
  if (dir.back() != '\\') dir += '\\';
  if (host::console().active()) prnt_wait(WaitBackdrop::Screen);
  std::string path = write_generated(dir);
  if (path.empty() || path.size() >= SCRN_FNAME_LEN) return false;
  // The file goes with its screen, however the screen is left.
  struct Registered {
    std::string path;
    explicit Registered(const std::string& p, const std::string& dir) : path(p) { plain.generated[p] = dir; }
    ~Registered() {
      plain.generated.erase(path);
      remove(path.c_str());
    }
  } registered(path, dir);
  char path_buf[SCRN_FNAME_LEN];
  snprintf(path_buf, sizeof path_buf, "%s", path.c_str());
  std::string title_buf = title;
  view_index(path_buf, title_buf.data());
  return true;
}

bool regenerate_index(const char* path) {
  auto it = plain.generated.find(path);
  return it != plain.generated.end() && write_index_file(it->first, generated_text(it->second));
}

std::string index_base_dir(const char* path) {
  auto it = plain.generated.find(path);
  return it == plain.generated.end() ? std::string(path) : it->second;
}

int browse_plain_dir(const std::string& host_dir) {
  char drive = drive_for(host_dir);
  if (drive == 0) {
    fprintf(stderr, tr_fmt("No free drive letter for %s\n"), host_dir.c_str());
    end_program(-1);
  }
  plain_config(drive);

  std::string root = std::string(1, drive) + ":\\";
  std::string title = "Directory " + root;
  char path[SCRN_FNAME_LEN];
  video_init();
  bool shown = false;
  for (const char* name : {tr("dirs.txt"), "dirs.txt", tr(default_index), default_index}) {
    snprintf(path, sizeof path, "%s%s", root.c_str(), name);
    if (find_file(path) && !host::is_directory(path)) {
      view_index(path, title.data());
      shown = true;
      break;
    }
  }
  if (!shown && !view_generated_index(root, title.c_str())) {
    video_done();
    fprintf(stderr, tr_fmt("Can't create file %s.\n"), (plain.temp_dir.empty() ? "/tmp" : plain.temp_dir).c_str());
    end_program(-1);
  }
  video_done();
  return 0;
}

std::string generated_index_dir() { return plain.temp_dir; }

void plain_dir_reset() { plain.generated.clear(); }
