// Files and directories through the DOS path mapping.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "dospath.h"
#include "host.h"
#include "host_internal.h"

namespace host {

static int result(int rc) { return rc == 0 ? 0 : errno; }

int remove_file(const std::string& path) {
  std::string h = to_host_path(path);
  // Turns a libc return into this layer's convention: 0 stays 0, anything else becomes the errno
  // the call left behind.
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
  // Either side on an unmapped drive gives ENOENT before rename is tried, so nothing moves.
  if (a.empty() || b.empty()) return ENOENT;
  return result(rename(a.c_str(), b.c_str()));
}

int64_t free_space(const std::string& path) {
  std::string h;
  // A two-character path that path_drive accepts, such as "C:", is taken to the drive's root
  // directory rather than through the path mapping.
  if (path.size() == 2 && path_drive(path))
    h = drive_root(path[0]);
  else
    h = to_host_path(path);
  if (h.empty()) return -1;
  // The nearest directory that exists tells the file system.
  std::string c = detail::canonical(h);
  // Climbs one component per failed statvfs: "/a/b/c" becomes "/a/b", then "/a", then "/" (the cut
  // at index 0). It gives -1 only when "/" fails too.
  for (;;) {
    struct statvfs sv;
    if (statvfs(c.c_str(), &sv) == 0)
      return static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
    if (c == "/") return -1;
    size_t cut = c.rfind('/');
    c = cut == 0 ? std::string("/") : c.substr(0, cut);
  }
}

int copy_file(const std::string& src, const std::string& dest) {
  std::string from = to_host_path(src);
  std::string to = to_host_path(dest);
  if (from.empty() || to.empty()) return ENOENT;
  struct stat st, dst;
  if (stat(from.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // When dest is an existing directory, the source's base name is appended, as "copy" does.
  if (stat(to.c_str(), &dst) == 0 && S_ISDIR(dst.st_mode)) {
    size_t cut = from.rfind('/');
    to += "/" + (cut == std::string::npos ? from : from.substr(cut + 1));
  }
  // Device and inode catch another path to the same file before O_TRUNC below could empty the
  // source.
  if (stat(to.c_str(), &dst) == 0 && dst.st_dev == st.st_dev && dst.st_ino == st.st_ino)
    return EINVAL;  // a file copied onto itself
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    int err = errno;
    close(in);
    return err;
  }
  int rc = 0;
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      rc = errno;
      break;
    }
    // write may accept fewer bytes than asked, so the block is written until all n bytes are out;
    // EINTR retries.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        rc = errno;
        break;
      }
      done += w;
    }
    if (rc != 0) break;
  }
  close(in);
  // Closing the output can report a deferred write error, so it fails the copy if nothing failed
  // before.
  if (close(out) != 0 && rc == 0) rc = errno;
  if (rc != 0) {
    // A partly written destination is removed so a failed copy leaves no truncated file.
    unlink(to.c_str());
    return rc;
  }
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  // The utimensat result is ignored: a copy whose times could not be set still returns 0.
  utimensat(AT_FDCWD, to.c_str(), times, 0);
  return 0;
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
  // Seeded once per process from the pid mixed with random_device, so runs started together draw
  // different names.
  static std::mt19937 gen(static_cast<unsigned>(getpid()) ^ std::random_device{}());
  std::string base = dir;
  if (!base.empty()) {
    char last = base.back();
    // The separator follows the directory's style: a host path beginning with '/' gets '/', others
    // '\'; "D:" or a trailing separator gets none.
    if (last != '/' && last != '\\' && last != ':') base += base[0] == '/' ? '/' : '\\';
  }
  // Eight characters before the extension when the prefix leaves room.
  size_t digits = prefix.size() < 4 ? 8 - prefix.size() : 4;
  static const char hex[] = "0123456789abcdef";
  // The digit count keeps the name to eight characters: prefix "zq" gets 6 hex digits
  // ("zq3fa01c.tmp"); a prefix of four or more gets 4.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string name = prefix;
    for (size_t i = 0; i < digits; ++i) name += hex[gen() & 15];
    name += ".tmp";
    std::string full = base + name;
    std::string h = to_host_path(full);
    struct stat st;
    // lstat makes a dangling symlink count as taken; only ENOENT accepts a name, and an unmapped
    // drive never does.
    if (!h.empty() && lstat(h.c_str(), &st) != 0 && errno == ENOENT) return full;
  }
  // After 10000 taken names a fixed name is returned without checking.
  return base + prefix + "0.tmp";
}

}  // namespace host
