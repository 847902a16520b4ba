// Files and directories through the DOS path mapping.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "host.h"
#include "host_internal.h"

namespace host {

static int result(int rc) { return rc == 0 ? 0 : errno; }

int remove_file(const std::string& path) {
  std::string h = to_host_path(path);
  return h.empty() ? ENOENT : result(unlink(h.c_str()));
}

int make_dir(const std::string& path) {
  std::string h = to_host_path(path);
  return h.empty() ? ENOENT : result(mkdir(h.c_str(), 0777));
}

int remove_dir(const std::string& path) {
  std::string h = to_host_path(path);
  return h.empty() ? ENOENT : result(rmdir(h.c_str()));
}

int rename_path(const std::string& from, const std::string& to) {
  std::string a = to_host_path(from);
  std::string b = to_host_path(to);
  if (a.empty() || b.empty()) return ENOENT;
  return result(rename(a.c_str(), b.c_str()));
}

int64_t free_space(const std::string& path) {
  std::string h;
  if (path.size() == 2 && path[1] == ':')
    h = drive_root(path[0]);
  else
    h = to_host_path(path);
  if (h.empty()) return -1;
  // The nearest directory that exists tells the file system.
  std::string c = detail::canonical(h);
  for (;;) {
    struct statvfs sv;
    if (statvfs(c.c_str(), &sv) == 0)
      return static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
    if (c == "/") return -1;
    size_t cut = c.rfind('/');
    c = cut == 0 ? std::string("/") : c.substr(0, cut);
  }
}

FILE* open_file(const std::string& path, const char* mode) {
  std::string h = to_host_path(path);
  if (h.empty() || path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  return std::fopen(h.c_str(), mode);
}

std::string temp_name(const std::string& dir, const std::string& prefix) {
  static std::mt19937 gen(static_cast<unsigned>(getpid()) ^ std::random_device{}());
  std::string base = dir;
  if (!base.empty()) {
    char last = base.back();
    if (last != '/' && last != '\\' && last != ':') base += base[0] == '/' ? '/' : '\\';
  }
  // Eight characters before the extension when the prefix leaves room.
  size_t digits = prefix.size() < 4 ? 8 - prefix.size() : 4;
  static const char hex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string name = prefix;
    for (size_t i = 0; i < digits; ++i) name += hex[gen() & 15];
    name += ".tmp";
    std::string full = base + name;
    std::string h = to_host_path(full);
    struct stat st;
    if (!h.empty() && lstat(h.c_str(), &st) != 0 && errno == ENOENT) return full;
  }
  return base + prefix + "0.tmp";
}

}  // namespace host
