// What extraction applies from a header besides the data.
#include "unix_meta.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include "dospath.h"
#include "header.h"
#include "host.h"
#include "output_path.h"

namespace {

mode_t process_umask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

}  // namespace

bool is_link_member(const member_header& h) {
  return h.has_unix_mode && (h.unix_mode & 0170000) == 0120000;
}

bool split_link_name(const std::string& name, std::string& link, std::string& target) {
  size_t bar = name.find('|');
  if (bar == std::string::npos) return false;
  link = name.substr(0, bar);
  target = name.substr(bar + 1);
  return true;
}

bool link_stays_inside(const std::string& link_rel, const std::string& target) {
  if (target.empty() || target[0] == '/' || target[0] == '\\') return false;
  // The depth below the target directory, starting at the link's directory.
  long depth = 0;
  bool seen_name = false;
  for (char c : link_rel)
    if (c == '/') depth++;
  for (std::string_view comp : host::split_fields(target, "/")) {
    if (comp.empty() || comp == ".") continue;
    // ".." only in front: after a name it could climb out of a link met on
    // the way, whatever the text says.
    if (comp == "..") {
      if (seen_name || --depth < 0) return false;
    } else {
      seen_name = true;
    }
  }
  return true;
}

int set_member_time(const OutputPath& p, const member_header& h) {
  if (!h.has_unix_time) {
    host::DosDateTime dt;
    dt.date = uint16_t(h.stamp >> 16);
    dt.time = uint16_t(h.stamp & 0xFFFF);
    return host::set_file_datetime(p.host(), dt);
  }
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays
  times[1].tv_sec = time_t(h.unix_time);
  times[1].tv_nsec = h.has_nsec ? long(h.unix_nsec) : 0;
  return utimensat(AT_FDCWD, p.host().c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int set_member_mode(const OutputPath& p, const member_header& h) {
  if (!h.has_unix_mode) return 0;
  mode_t mode = mode_t(h.unix_mode & 0777) & ~process_umask();
  return fchmodat(AT_FDCWD, p.host().c_str(), mode, 0) == 0 ? 0 : errno;
}
