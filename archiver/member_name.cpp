// Member names as extraction uses them.
#include "member_name.h"

#include <cctype>
#include <cstdint>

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

namespace {

void put_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string utf16le_to_utf8(const unsigned char* p, size_t n, bool dir_separators) {
  std::string out;
  for (size_t i = 0; i + 1 < n; i += 2) {
    uint32_t u = p[i] | (uint32_t(p[i + 1]) << 8);
    if (u == 0) break;
    if (dir_separators && u == 0xFFFF) {
      out += '/';
      continue;
    }
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
      uint32_t v = p[i + 2] | (uint32_t(p[i + 3]) << 8);
      if (v >= 0xDC00 && v < 0xE000) {
        put_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
    put_utf8(out, u);
  }
  if (dir_separators)
    while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}
