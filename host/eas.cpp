// OS/2 extended attributes as Linux "user." extended attributes.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "host_internal.h"

namespace host {

static const std::string kPrefix = "user.";
// Attributes an OS/2 list cannot hold (a value over 65535 bytes) are left
// out of what the programs see.
static constexpr size_t kMaxValue = 65535;

// Names of the file's user attributes without the prefix, the host's own
// archive record left out.
static std::vector<std::string> ea_names(const std::string& h) {
  std::vector<std::string> names;
  std::vector<char> buf;
  for (;;) {
    ssize_t n = listxattr(h.c_str(), nullptr, 0);
    if (n <= 0) return names;
    buf.resize(static_cast<size_t>(n));
    n = listxattr(h.c_str(), buf.data(), buf.size());
    if (n >= 0) {
      buf.resize(static_cast<size_t>(n));
      break;
    }
    if (errno != ERANGE) return names;
  }
  for (size_t i = 0; i < buf.size();) {
    std::string name(buf.data() + i);
    i += name.size() + 1;
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    if (name == detail::kArchiveAttr) continue;
    if (name.size() - kPrefix.size() > 255) continue;  // no OS/2 name is that long
    names.push_back(name.substr(kPrefix.size()));
  }
  return names;
}

static bool read_ea(const std::string& h, const std::string& name, std::string& value) {
  std::string full = kPrefix + name;
  for (;;) {
    ssize_t n = getxattr(h.c_str(), full.c_str(), nullptr, 0);
    if (n < 0) return false;
    value.assign(static_cast<size_t>(n), '\0');
    ssize_t m = getxattr(h.c_str(), full.c_str(), value.data(), value.size());
    if (m >= 0) {
      value.resize(static_cast<size_t>(m));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

std::vector<ExtAttr> get_eas(const std::string& path) {
  std::vector<ExtAttr> out;
  std::string h = to_host_path(path);
  if (h.empty()) return out;
  for (const auto& name : ea_names(h)) {
    ExtAttr ea;
    ea.name = name;
    if (read_ea(h, name, ea.value) && ea.value.size() <= kMaxValue) out.push_back(std::move(ea));
  }
  return out;
}

int set_eas(const std::string& path, const std::vector<ExtAttr>& eas) {
  std::string h = to_host_path(path);
  struct stat st;
  if (h.empty()) return ENOENT;
  if (stat(h.c_str(), &st) != 0) return errno;
  bool lifted = false;
  int rc = 0;
  for (const auto& ea : eas) {
    std::string full = kPrefix + ea.name;
    if (ea.name.empty() || ea.name.size() > 255 || full == detail::kArchiveAttr) {
      rc = EINVAL;
      break;
    }
    for (;;) {
      // An attribute with an empty value is removed, as on OS/2.
      int r = ea.value.empty()
                  ? removexattr(h.c_str(), full.c_str())
                  : setxattr(h.c_str(), full.c_str(), ea.value.data(), ea.value.size(), 0);
      if (r == 0 || (ea.value.empty() && errno == ENODATA)) break;
      int err = errno;
      // A read-only file of ours: lift the owner's write bit for the moment.
      if (!lifted && (err == EACCES || err == EPERM) && (st.st_mode & S_IWUSR) == 0 &&
          chmod(h.c_str(), st.st_mode | S_IWUSR) == 0) {
        lifted = true;
        continue;
      }
      rc = err;
      break;
    }
    if (rc != 0) break;
  }
  if (lifted) chmod(h.c_str(), st.st_mode & 07777);
  return rc;
}

namespace detail {
uint32_t ea_list_size_host(const std::string& h) {
  uint32_t total = 0;
  for (const auto& name : ea_names(h)) {
    std::string value;
    if (!read_ea(h, name, value) || value.size() > kMaxValue) continue;
    total += static_cast<uint32_t>(4 + name.size() + 1 + value.size());
  }
  return total == 0 ? 0 : total + 4;
}
}  // namespace detail

uint32_t ea_list_size(const std::string& path) {
  std::string h = to_host_path(path);
  return h.empty() ? 0 : detail::ea_list_size_host(h);
}

}  // namespace host
