// Generated indexes: a directory listed in the layout of the disc's index
// files, with descriptions from DESCRIPT.ION, FILE_ID.DIZ or the name.
#include "genindex.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "archdiz.h"
#include "descript.h"
#include "language.h"
#include "stflindx.h"
#include "unpacked_index.h"
#include "utils.h"

namespace {

constexpr int NAME_COL_WIDTH = 25;
constexpr int REST_COL = NAME_COL_WIDTH + 1;  // where the size column starts
// Longest name an entry can hold so that the browser reads it back whole:
// room for two quotes and a backslash in its name buffer.
constexpr size_t NAME_MAX_BYTES = NAME_BUF - 4;

// Names compared ignoring ASCII case, then byte by byte.
bool name_before(const IndexEntry& a, const IndexEntry& b) {
  // strcasecmp alone would call "B.doc" and "b.doc" equal; the byte comparison settles such ties,
  // uppercase first, so the order is the same on every run.
  int c = strcasecmp(a.name.c_str(), b.name.c_str());
  return c != 0 ? c < 0 : a.name < b.name;
}

// Local time printed as month-day-year in two digits each; tm_mon counts from 0 and tm_year from
// 1900, so tm_mon 2, tm_mday 14 and tm_year 124 print as "03-14-24".
std::string date_text(time_t t) {
  struct tm tm {};
  localtime_r(&t, &tm);
  char buf[16];
  snprintf(buf, sizeof buf, "%02d-%02d-%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
  return buf;
}

// The description split into pieces of at most `width` bytes, at blanks
// where it can be.
std::vector<std::string> wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && text[p] == ' ') ++p;
    if (p >= text.size()) break;
    size_t n = text.size() - p;
    if (n > width) {
      // rfind from p + width finds the last blank at or before that index, so the piece ends
      // before it; the loop's blank skipping then steps over that blank.
      size_t cut = text.rfind(' ', p + width);
      // With no blank after p within reach, the word is cut at exactly width bytes: 40 'w's at
      // width 30 become 30 and then 10.
      n = cut != std::string::npos && cut > p ? cut - p : width;
    }
    lines.push_back(text.substr(p, n));
    p += n;
  }
  return lines;
}

std::string description_of(const IndexEntry& e, const std::string& host_dir,
                           const DescriptionMap& listed, const IndexOptions& options) {
  // A DESCRIPT.ION line wins over every other source, for directories too; a directory not in it
  // gets no description.
  auto it = listed.find(description_key(e.name));
  if (it != listed.end()) return it->second;
  if (e.directory) return "";
  // The archive's FILE_ID.DIZ text comes second, and find_descript on the bare name is the last
  // resort.
  std::string diz = diz_description(archive_diz_text(host_dir + "/" + e.name, options.unzip_command));
  if (!diz.empty()) return diz;
  return find_descript(e.name.c_str());
}

}  // namespace

bool index_can_name(std::string_view name) {
  if (name.empty() || name.size() > NAME_MAX_BYTES) return false;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Quotes and a trailing backslash are what index_name adds around names, so names holding them
    // are refused; bytes above 127 pass.
    if (c < 32 || c == 127 || c == '"' || c == '\\' || c == '*' || c == '?') return false;
  }
  return true;
}

std::string index_name(std::string_view name, bool directory) {
  std::string out(name);
  if (directory) out += '\\';
  // '|' (124) falls outside 33..122 anywhere in the name, but '=' (61) does not, so only a leading
  // '=' forces quotes and "a=b,c(1)" stays bare.
  bool quote = !name.empty() && (name[0] == '|' || name[0] == '=');
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    // The blank (32), '{' (123), '~' (126) and every byte of a UTF-8 sequence fall outside, so "my
    // file.txt", "a{b}c" and "café.txt" are quoted.
    if (c < 33 || c > 122) quote = true;
  }
  return quote ? "\"" + out + "\"" : out;
}

std::string entry_lines(const std::string& written, const IndexEntry& entry) {
  char rest[40];
  // %12.12s right-aligns the size or "<DIR>" in 12 columns, cutting longer text; from REST_COL 26
  // that is columns 26..37, a blank, the 9-wide date at 39..47, and the blank added before the
  // description puts it at column 49.
  snprintf(rest, sizeof rest, "%12.12s %9.9s", entry.directory ? "<DIR>" : comma_num(static_cast<int64_t>(entry.size)),
           date_text(entry.written).c_str());
  // 79 - 49 gives pieces of at most 30 bytes, so no line passes INDEX_LINE_END.
  std::vector<std::string> desc =
      wrap(entry.description, static_cast<size_t>(INDEX_LINE_END - DESCRIPTION_COL));

  std::string out;
  // A name of exactly 25 bytes still gets one blank before the size field; at 26 the rest moves to
  // a line indented by REST_COL blanks, so the columns line up either way.
  if (written.size() <= static_cast<size_t>(NAME_COL_WIDTH)) {
    out = written + std::string(REST_COL - written.size(), ' ');
  } else {
    out = written + "\n" + std::string(REST_COL, ' ');
  }
  out += rest;
  if (!desc.empty()) out += " " + desc[0];
  out += '\n';
  for (size_t i = 1; i < desc.size(); ++i) out += std::string(DESCRIPTION_COL, ' ') + desc[i] + "\n";
  return out;
}

std::string index_header(const std::string& shown) {
  std::string rule(80, '=');
  char line[4][200];
  snprintf(line[0], sizeof line[0], "|%-78s|", tr("Directory"));
  snprintf(line[1], sizeof line[1], "|  %-76s|", shown.c_str());
  snprintf(line[2], sizeof line[2], "|%78s|", "");
  // Widths 25 + 11 + 9 + 8 blanks + 25 fill the 78 columns between the bars, like the other header
  // lines.
  snprintf(line[3], sizeof line[3], "|%-25s%11s%9s        %-25s|", tr("Filename"), tr("File Size"),
           tr("Date"), tr("Description"));
  std::string out = rule + "\n";
  for (const char* l : line) out += std::string(l) + "\n";
  return out + rule + "\n";
}

std::string index_text(const std::string& shown, const Listing& listing) {
  std::string out = index_header(shown);
  // An unreadable directory still gets the full header, then one line with the error in place of
  // entries.
  if (!listing.readable) {
    out += std::string("|  ") + tr("This directory cannot be read:") + " " + listing.error + "\n";
    return out;
  }
  for (const IndexEntry& e : listing.entries) out += entry_lines(index_name(e.name, e.directory), e);
  return out;
}

Listing list_for_index(const std::string& host_dir, const IndexOptions& options) {
  namespace fs = std::filesystem;
  Listing listing;
  std::error_code ec;
  // The error_code overload does not throw, so a missing or forbidden directory becomes a Listing
  // with readable false and the system's message.
  fs::directory_iterator it(host_dir, ec);
  if (ec) {
    listing.readable = false;
    listing.error = ec.message();
    return listing;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error while stepping ends the loop; what was read so far is still sorted and described.
    if (ec) break;
    std::string name = it->path().filename().string();
    // Hidden names, and the list of descriptions, which is no content.
    if (name.empty() || name[0] == '.' || strcasecmp(name.c_str(), "descript.ion") == 0) continue;
    std::string full = host_dir + "/" + name;
    struct stat st;
    // lstat sees the link itself, which sets e.link; the following stat replaces st with what the
    // link leads to, so the type and size tests below judge the target.
    if (lstat(full.c_str(), &st) != 0) continue;
    IndexEntry e;
    e.name = name;
    e.link = S_ISLNK(st.st_mode);
    if (e.link && stat(full.c_str(), &st) != 0) continue;  // leads nowhere
    if (S_ISDIR(st.st_mode)) {
      // Only links to directories depend on dir_links; links to files are always kept.
      if (e.link && !options.dir_links) continue;
      e.directory = true;
    } else if (!S_ISREG(st.st_mode)) {
      // FIFOs, sockets and devices are dropped without being reported.
      continue;
    }
    // Tested after the type checks, so passed_over only ever holds files and directories that
    // would otherwise be listed.
    if (!index_can_name(name)) {
      listing.passed_over.push_back(name);
      continue;
    }
    e.size = e.directory ? 0 : static_cast<uint64_t>(st.st_size);
    e.written = st.st_mtime;
    listing.entries.push_back(std::move(e));
  }
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const IndexEntry& a, const IndexEntry& b) {
              // Directories come before files; within each group name_before decides.
              if (a.directory != b.directory) return a.directory;
              return name_before(a, b);
            });
  // DESCRIPT.ION is read once, after sorting, and shared by every entry.
  DescriptionMap listed = read_descript_ion(host_dir);
  for (IndexEntry& e : listing.entries) e.description = description_of(e, host_dir, listed, options);
  return listing;
}
