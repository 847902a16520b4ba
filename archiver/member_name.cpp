// Member names as extraction uses them.
#include "member_name.h"

#include "dospath.h"
#include "fatal.h"
#include "host.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <cstdint>

// Each pass of the loop removes one leading slash or one two-character drive prefix, and the loop
// ends only when neither is left. So "/C:/\D:x" loses "/", "C:", "/", "/" (the backslash after
// to_slashes) and "D:" in turn, leaving "x".
std::string archive_path(const std::string& name) {
  std::string s = host::to_slashes(name);
  size_t i = 0;
  for (;;) {
    if (i < s.size() && s[i] == '/') {
      i++;
    } else if (host::path_drive(std::string_view(s).substr(i))) {
      i += 2;
    } else {
      break;
    }
  }
  // Splits the rest on '/' and drops empty and "." components, so "./a//./b/" gives "a/b". ".."
  // components are kept so has_parent_component can refuse them.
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
  // The last component is cleaned a second time, so a drive prefix that now starts it is removed:
  // "a/C:x" keeps "C:x" in the path but gives "x" here.
  return archive_path(std::string(host::file_name_part(path)));
}

bool has_parent_component(const std::string& path) {
  size_t start = 0;
  // Using `<=` also checks the last component, after the final slash. A trailing slash leaves an
  // empty component, and that fails the length test. Only components exactly two bytes long and
  // equal to ".." match.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start == 2 && path.compare(start, 2, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

namespace {

// Picks 1 to 4 bytes by the code point's range. For example, U+00E9 gives 0xC0|(0xE9>>6) = 0xC3
// and 0x80|(0xE9&0x3F) = 0xA9.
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
  // `i + 1 < n` ignores an odd trailing byte, and a zero unit ends the name early.
  for (size_t i = 0; i + 1 < n; i += 2) {
    uint32_t u = p[i] | (uint32_t(p[i + 1]) << 8);
    if (u == 0) break;
    if (dir_separators && u == 0xFFFF) {
      out += '/';
      continue;
    }
    // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 +
    // (0x3D<<10) + 0x200 = 0x1F600. The extra `i += 2` skips the low unit.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
      uint32_t v = p[i + 2] | (uint32_t(p[i + 3]) << 8);
      if (v >= 0xDC00 && v < 0xE000) {
        put_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A surrogate left unpaired (a low one, or a high one with no low one after it) becomes
    // U+FFFD.
    if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
    put_utf8(out, u);
  }
  if (dir_separators)
    while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

bool valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      i++;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= n; k++) {
      // A sequence cut off by the end of the string is malformed.
      if (i + k >= s.size()) return false;
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp < 0xE000))
      return false;
    i += n + 1;
  }
  return true;
}

namespace {

// The converter from the archive's code page, opened on first use.
iconv_t code_page_converter() {
  // The descriptor is opened once and then reused by every call. A failed open ends the run, so
  // `opened` is set only after a success.
  static iconv_t cd = iconv_t(-1);
  static bool opened = false;
  if (opened) return cd;
  const char* env = std::getenv("ZQ32_CODEPAGE");
  std::string page = env && *env ? env : "CP437";
  cd = iconv_open("UTF-8", page.c_str());
  // A bare number such as "850" is retried as "CP850".
  if (cd == iconv_t(-1) && std::isdigit(static_cast<unsigned char>(page[0])))
    cd = iconv_open("UTF-8", ("CP" + page).c_str());
  if (cd == iconv_t(-1)) {
    std::printf("ZQ32_CODEPAGE=%s names a code page this system cannot convert names from"
                " (try cp437, cp850, cp932, latin1)\n", page.c_str());
    fatal_exit(1);
  }
  opened = true;
  return cd;
}

}  // namespace

std::string readable_name(const std::string& stored, bool is_utf8) {
  if (is_utf8 || !host::locale_is_utf8() || valid_utf8(stored)) return stored;
  iconv_t cd = code_page_converter();
  // Resets the shift state, because the descriptor is shared across calls.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char buf[256];
  char* in = const_cast<char*>(stored.data());
  size_t in_left = stored.size();
  while (in_left > 0) {
    char* o = buf;
    size_t o_left = sizeof buf;
    size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buf, size_t(o - buf));
    // E2BIG only means that buf filled up; the output so far is already appended, and the loop
    // goes on. Any other error leaves `in` at a byte that cannot be converted.
    if (rc == size_t(-1) && errno != E2BIG) {
      // A byte the code page does not define: a replacement character.
      out += "\xEF\xBF\xBD";
      in++;
      in_left--;
      // Clears any partial state after the skipped byte, so the next byte starts fresh.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}
