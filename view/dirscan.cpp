// The word lookup over a tree without a database: its text files searched
// directly, in the order of the generated indexes.
#include "dirscan.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "config.h"
#include "dospath.h"
#include "host.h"

namespace {

constexpr size_t TEXT_PROBE = 4096;  // bytes looked at for a NUL

// Files the database builder leaves out as well.
bool skipped_name(const std::string& name) {
  return host::ends_with_nocase(name, "._qx") || host::ends_with_nocase(name, ".trn") ||
         strcasecmp(name.c_str(), "00_trans.tbl") == 0;
}

bool name_before(const std::string& a, const std::string& b) {
  int c = strcasecmp(a.c_str(), b.c_str());
  return c != 0 ? c < 0 : a < b;
}

}  // namespace

TextFileWalk::TextFileWalk(std::string host_top, std::string dos_top)
    : host_top_(std::move(host_top)), dos_top_(std::move(dos_top)) {
  while (host_top_.size() > 1 && host_top_.back() == '/') host_top_.pop_back();
  if (dos_top_.empty() || dos_top_.back() != '\\') dos_top_ += '\\';
}

void TextFileWalk::skip_file(dev_t dev, ino_t ino) {
  skip_dev_ = dev;
  skip_ino_ = ino;
}

void TextFileWalk::restart() {
  stack_.clear();
  enter(host_top_, dos_top_);
}

// Lists a directory onto the stack: its files and its subdirectories, each
// sorted.  Links, hidden names and anything else are left out; a directory
// that cannot be read is an empty one.
void TextFileWalk::enter(const std::string& host_dir, const std::string& dos_dir) {
  Level level;
  level.host_dir = host_dir;
  level.dos_dir = dos_dir;
  if (DIR* d = opendir(host_dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.empty() || name[0] == '.') continue;
      struct stat st;
      if (lstat((host_dir + "/" + name).c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        level.dirs.push_back(name);
      } else if (S_ISREG(st.st_mode) && !skipped_name(name) &&
                 !(st.st_dev == skip_dev_ && st.st_ino == skip_ino_)) {
        level.files.push_back(name);
      }
    }
    closedir(d);
  }
  std::sort(level.files.begin(), level.files.end(), name_before);
  std::sort(level.dirs.begin(), level.dirs.end(), name_before);
  stack_.push_back(std::move(level));
}

bool TextFileWalk::is_text(const std::string& host_path) const {
  // Not blocking: the file may have been replaced by a FIFO since it was
  // listed.
  int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[TEXT_PROBE];
  ssize_t n = ok ? read(fd, buf, sizeof buf) : -1;
  close(fd);
  return n >= 0 && std::memchr(buf, '\0', static_cast<size_t>(n)) == nullptr;
}

bool TextFileWalk::next(std::string& path) {
  while (!stack_.empty()) {
    Level& top = stack_.back();
    if (top.file_i < top.files.size()) {
      const std::string& name = top.files[top.file_i++];
      if (!is_text(top.host_dir + "/" + name)) continue;
      path = top.dos_dir + name;
      return true;
    }
    if (top.dir_i < top.dirs.size()) {
      const std::string& name = top.dirs[top.dir_i++];
      enter(top.host_dir + "/" + name, top.dos_dir + name + "\\");  // top may move
      continue;
    }
    stack_.pop_back();
  }
  return false;
}

bool direct_scan_available() {
  return config.plain_tree && !std::isalpha(static_cast<unsigned char>(config.LOOKUP_DATABASE[0]));
}

int DirectScan::direct_scan_hook(WordSearch& search, FILE* fout, const char* word) {
  if (!walk_ || walk_drive_ != config.cdrom_drive) {
    std::string dos_top = std::string(1, config.cdrom_drive) + ":\\";
    walk_ = std::make_unique<TextFileWalk>(host::to_host_path(dos_top), dos_top);
    walk_drive_ = config.cdrom_drive;
    search.new_lkword();  // a walk of another tree starts afresh
  }
  struct stat st;
  if (fstat(fileno(fout), &st) == 0) walk_->skip_file(st.st_dev, st.st_ino);
  return search.lk_files_hook(fout, word, *walk_);
}
