// Member names as extraction uses them.
#include "member_name.h"

#include <cctype>

namespace {

bool is_drive_prefix(const std::string& s, size_t at) {
  return at + 1 < s.size() && s[at + 1] == ':' &&
         std::isalpha(static_cast<unsigned char>(s[at])) && static_cast<unsigned char>(s[at]) < 0x80;
}

}  // namespace

std::string archive_path(const std::string& name) {
  std::string s = name;
  for (auto& c : s)
    if (c == '\\') c = '/';
  size_t i = 0;
  for (;;) {
    if (i < s.size() && s[i] == '/') {
      i++;
    } else if (is_drive_prefix(s, i)) {
      i += 2;
    } else {
      break;
    }
  }
  std::string out;
  while (i < s.size()) {
    size_t end = s.find('/', i);
    if (end == std::string::npos) end = s.size();
    std::string comp = s.substr(i, end - i);
    i = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (!out.empty()) out += '/';
    out += comp;
  }
  return out;
}

std::string archive_file_name(const std::string& name) {
  std::string path = archive_path(name);
  size_t slash = path.rfind('/');
  return archive_path(slash == std::string::npos ? path : path.substr(slash + 1));
}

bool has_parent_component(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start == 2 && path.compare(start, 2, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}
