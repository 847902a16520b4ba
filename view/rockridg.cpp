// Rock Ridge name translation through "00_trans.tbl" tables.
#include "rockridg.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "datadef.h"
#include "dospath.h"
#include "host.h"

namespace {

const char trans_tbl[] = "\\00_trans.tbl";
constexpr size_t RESULT_MAX = 79;  // the result must fit an 80-character buffer
constexpr size_t TBL_LINE = 126;   // longest table line, line feed included
constexpr size_t SHORT_FIRST = 2, SHORT_END = 36;  // columns of the short name

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

bool same_ignoring_case(const char* a, size_t alen, const std::string& b) {
  if (alen != b.size()) return false;
  for (size_t i = 0; i < alen; ++i)
    if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Reads one table line without its line ending.  False at the end of the
// file.  `ok` is false for a line longer than the table allows (the rest of
// such a line is read and dropped).
bool read_table_line(FILE* f, std::string& out, bool& ok) {
  out.clear();
  ok = true;
  int c;
  bool any = false;
  while ((c = fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    out.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  if (!out.empty() && out.back() == '\r') out.pop_back();
  if (out.size() + 1 > TBL_LINE) ok = false;
  return true;
}

// Looks the component up in one table; the short name on success.
bool lookup(FILE* f, const char* comp, size_t comp_len, std::string& short_name) {
  std::string line;
  bool ok;
  while (read_table_line(f, line, ok)) {
    if (!ok || line.size() < SHORT_END + 1) continue;
    if (line[0] != 'F' && line[0] != 'D') continue;  // "L" lines and others
    if (line[1] != ' ' || line[SHORT_END] != '\t') continue;
    std::string long_name = line.substr(SHORT_END + 1);
    if (!same_ignoring_case(comp, comp_len, long_name)) continue;
    size_t end = SHORT_END;
    while (end > SHORT_FIRST && static_cast<signed char>(line[end - 1]) <= 32) --end;
    short_name = line.substr(SHORT_FIRST, end - SHORT_FIRST);
    return !short_name.empty();
  }
  return false;
}

}  // namespace

int is_a_slash(char c) { return host::is_dos_slash(c) ? TRUE : FALSE; }

std::optional<std::string> get_real_filename(const char* base_dir, const char* rockridge_name) {
  if (!base_dir || !rockridge_name) return std::nullopt;
  std::string result = base_dir;
  if (!result.empty() && is_a_slash(result.back())) result.pop_back();
  const char* p = rockridge_name;
  if (is_a_slash(*p)) ++p;
  if (*p == '\0') return std::nullopt;

  while (*p) {
    const char* end = p;
    while (*end && !is_a_slash(*end)) ++end;
    size_t comp_len = static_cast<size_t>(end - p);
    if (comp_len == 0) return std::nullopt;  // an empty component

    std::string table = result + trans_tbl;
    std::unique_ptr<FILE, FileCloser> f(host::open_file(table, "r"));
    if (!f || host::is_directory(table)) return std::nullopt;
    std::string short_name;
    if (!lookup(f.get(), p, comp_len, short_name)) return std::nullopt;
    result += '\\';
    result += short_name;

    if (*end == '\0') break;
    p = end + 1;
    if (*p == '\0') {  // a final separator: the name is a directory
      result += '\\';
      break;
    }
  }
  if (result.size() > RESULT_MAX) return std::nullopt;
  return result;
}
