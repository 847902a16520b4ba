// DESCRIPT.ION lists and FILE_ID.DIZ texts turned into index descriptions.
#include "descript.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace {

constexpr size_t DESCRIPT_READ_MAX = 1 << 20;

// Where a description text ends: at a 4DOS marker or a DOS end of file.
std::string_view until_marker(std::string_view text) {
  // The explicit length 2 keeps both marker bytes in the set; whichever comes first ends the text,
  // and a text with neither is kept whole.
  size_t end = text.find_first_of(std::string_view("\x04\x1a", 2));
  return end == std::string_view::npos ? text : text.substr(0, end);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string description_key(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return key;
}

std::string clean_description(std::string_view text) {
  std::string out;
  out.reserve(text.size() < DESCRIPTION_MAX ? text.size() : DESCRIPTION_MAX);
  // After the first kept byte, this flag means the last byte handled was a blank, so a run of
  // blanks gives at most one blank in out.
  bool blank = true;  // drops leading blanks
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Tab, CR, LF, NUL, ESC and DEL all become blanks here and so collapse with the blanks around
    // them; bytes 128..255 pass through unchanged.
    if (c < 32 || c == 127) c = ' ';
    if (c == ' ') {
      if (!blank) out += ' ';
      blank = true;
      continue;
    }
    blank = false;
    out += static_cast<char>(c);
    // Stopping one byte past the limit lets the step below tell an over-long text from one of
    // exactly DESCRIPTION_MAX bytes, and bounds the work on a huge input.
    if (out.size() > DESCRIPTION_MAX) break;
  }
  if (out.size() > DESCRIPTION_MAX) {
    // With DESCRIPTION_MAX 300, a last blank at 290 (above 260) cuts there; a last blank at 200,
    // or none, cuts hard at 300 bytes, inside a word.
    size_t cut = out.rfind(' ', DESCRIPTION_MAX);
    out.resize(cut != std::string::npos && cut > DESCRIPTION_MAX - 40 ? cut : DESCRIPTION_MAX);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

DescriptionMap parse_descript_ion(std::string_view text) {
  DescriptionMap map;
  // With no byte 26, find gives npos and substr(0, npos) keeps the whole text.
  text = text.substr(0, text.find('\x1a'));  // a DOS end of file
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    // On the last line eol is text.size(), so pos passes the end and the loop stops.
    pos = eol + 1;

    size_t p = 0;
    while (p < line.size() && is_blank(line[p])) ++p;
    std::string_view name;
    // A quoted name may hold blanks; the description starts right after the closing quote.
    if (p < line.size() && line[p] == '"') {
      size_t close = line.find('"', p + 1);
      if (close == std::string_view::npos) continue;  // an unfinished quote names nothing
      name = line.substr(p + 1, close - p - 1);
      p = close + 1;
    } else {
      size_t start = p;
      while (p < line.size() && !is_blank(line[p]) && line[p] != '\r') ++p;
      name = line.substr(start, p - start);
    }
    if (name.empty()) continue;
    std::string description = clean_description(until_marker(line.substr(p)));
    if (description.empty()) continue;
    // emplace leaves an existing key untouched, which is why the first entry for a name wins.
    map.emplace(description_key(name), std::move(description));
  }
  return map;
}

DescriptionMap read_descript_ion(const std::string& host_dir) {
  std::string found;
  if (DIR* d = opendir(host_dir.c_str())) {
    while (dirent* e = readdir(d)) {
      // The first entry readdir returns whose name matches in any ASCII case is used.
      if (strcasecmp(e->d_name, "descript.ion") == 0) {
        found = e->d_name;
        break;
      }
    }
    closedir(d);
  }
  if (found.empty()) return {};
  // Only a regular file is read (a FIFO of that name would block).
  struct stat st;
  std::string path = host_dir + "/" + found;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(path.c_str(), "rb"), fclose);
  if (!f) return {};
  // The buffer is sized to the cap, then shrunk to the bytes fread returned, so a short read or a
  // read error leaves only what was read.
  std::string text(DESCRIPT_READ_MAX, '\0');
  size_t got = fread(text.data(), 1, text.size(), f.get());
  text.resize(got);
  return parse_descript_ion(text);
}

std::string diz_description(std::string_view text) { return clean_description(until_marker(text)); }
