// DOS file attributes on Linux.  Read-only is the owner's write
// permission, hidden a leading dot, directory the file type.  The archive
// bit is set for every file unless it was cleared and the file has not
// changed since: clearing it records the file's modification time and size
// in an extended attribute, and a file whose time or size differs from the
// record has the bit again.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "host.h"
#include "host_internal.h"

namespace host {

namespace detail {

const char* const kArchiveAttr = "user.dos.archive-cleared";

static std::string stamp_of(const struct stat& st) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld.%09ld %lld",
                static_cast<long long>(st.st_mtim.tv_sec),
                static_cast<long>(st.st_mtim.tv_nsec),
                static_cast<long long>(st.st_size));
  return buf;
}

static bool archive_cleared(const std::string& host_path, const struct stat& st) {
  char buf[64];
  ssize_t n = getxattr(host_path.c_str(), kArchiveAttr, buf, sizeof buf);
  return n > 0 && std::string(buf, static_cast<size_t>(n)) == stamp_of(st);
}

unsigned attributes_of(const std::string& host_path, const std::string& name,
                       const struct stat& st) {
  unsigned a = 0;
  if (S_ISDIR(st.st_mode)) a |= ATTR_DIRECTORY;
  if ((st.st_mode & S_IWUSR) == 0) a |= ATTR_READONLY;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= ATTR_HIDDEN;
  if (!S_ISDIR(st.st_mode) && !archive_cleared(host_path, st)) a |= ATTR_ARCHIVE;
  return a;
}

}  // namespace detail

static std::string last_component(const std::string& host_path) {
  std::string p = host_path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t cut = p.rfind('/');
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

int get_attributes(const std::string& path) {
  std::string h = to_host_path(path);
  struct stat st;
  if (h.empty() || stat(h.c_str(), &st) != 0) return -1;
  return static_cast<int>(detail::attributes_of(h, last_component(h), st));
}

// Runs op on the file; when the owner may not write and op fails for want
// of permission, lifts the write bit for the moment.
template <class Op>
static int with_owner_write(const std::string& h, const struct stat& st, Op op) {
  if (op() == 0) return 0;
  int err = errno;
  if ((err != EACCES && err != EPERM) || (st.st_mode & S_IWUSR) != 0) return err;
  if (chmod(h.c_str(), st.st_mode | S_IWUSR) != 0) return err;
  int rc = op() == 0 ? 0 : errno;
  chmod(h.c_str(), st.st_mode & 07777);
  return rc;
}

int set_attributes(const std::string& path, unsigned attrib) {
  std::string h = to_host_path(path);
  struct stat st;
  if (h.empty()) return ENOENT;
  if (stat(h.c_str(), &st) != 0) return errno;

  int rc = 0;
  if (!S_ISDIR(st.st_mode)) {
    if (attrib & ATTR_ARCHIVE) {
      if (removexattr(h.c_str(), detail::kArchiveAttr) != 0 && errno != ENODATA &&
          errno != ENOTSUP)
        rc = with_owner_write(h, st, [&] { return removexattr(h.c_str(), detail::kArchiveAttr); });
    } else {
      std::string stamp = detail::stamp_of(st);
      rc = with_owner_write(h, st, [&] {
        return setxattr(h.c_str(), detail::kArchiveAttr, stamp.data(), stamp.size(), 0);
      });
    }
    if (rc == ENODATA) rc = 0;
  }

  mode_t mode = st.st_mode & 07777;
  mode_t want = mode;
  if (attrib & ATTR_READONLY)
    want &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else if ((mode & S_IWUSR) == 0)
    want |= S_IWUSR;
  if (want != mode && chmod(h.c_str(), want) != 0 && rc == 0) rc = errno;
  return rc;
}

}  // namespace host
