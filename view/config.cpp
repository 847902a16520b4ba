// cdrom.cfg: the configuration record, program tables and disc sets.
#include "config.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "dospath.h"
#include "host.h"
#include "language.h"
#include "rockridg.h"
#include "kb.h"
#include "view.h"

CONFIG_TYPE config{};

namespace {

constexpr size_t CFG_LINE = 79;  // longest line handled at once

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens a configuration file for reading; null when it cannot be read.
FilePtr open_cfg(const std::string& path) {
  // A directory gives null too, so load_config reports it exactly like an unreadable file.
  if (path.empty() || host::is_directory(path)) return nullptr;
  return FilePtr(host::open_file(path, "r"));
}

// Reads the next line of at most 79 characters (a longer physical line comes
// back in pieces), without its line ending.
// `complete` tells whether the piece ended its physical line.
bool read_cfg_line(FILE* f, std::string& line, bool* complete = nullptr) {
  // With CFG_LINE + 1 bytes, fgets stores at most 79 characters plus the terminator.
  char buf[CFG_LINE + 1];
  if (!fgets(buf, sizeof buf, f)) return false;
  // strnlen stops at the first NUL byte, so anything after an embedded NUL in this piece is
  // dropped.
  line.assign(buf, strnlen(buf, sizeof buf));
  // Only a piece ending in a newline completed its physical line; a piece filled to 79 characters
  // leaves the rest for the next call, which starts at column 0 and so can itself begin with a
  // key.
  bool ended = !line.empty() && line.back() == '\n';
  if (ended) line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (complete) *complete = ended;
  return true;
}

bool starts_with_key(const std::string& line, const char* key) {
  // Case-insensitive prefix test only: the key must start in column 0 and anything may follow, so
  // "EXTENSION" matches "EXT".
  return strncasecmp(line.c_str(), key, strlen(key)) == 0;
}

// The quoted value that begins at or after `from`; `next` is set behind its
// closing quote.  False when a quote is missing.
bool quoted_value(const std::string& line, size_t from, std::string& value, size_t* next = nullptr) {
  // The search starts at the key's length, so any text between the key and the first quote is
  // skipped; an empty pair "" gives an empty value.
  size_t open = line.find('"', from);
  if (open == std::string::npos) return false;
  size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return false;
  value = line.substr(open + 1, close - open - 1);
  if (next) *next = close + 1;
  return true;
}

// A value that does not begin with a drive, a colon and a separator gets the
// disc drive in front of it.
std::string drive_rule(const std::string& value) {
  if (host::path_drive(value) && value.size() >= 3 && host::is_dos_slash(value[2])) return value;
  std::string out;
  out += config.cdrom_drive;
  out += ':';
  out += value;
  return out;
}

template <size_t N>
void set_field(char (&field)[N], const std::string& value) {
  // snprintf cuts the value to N - 1 characters and terminates it, so overlong values are
  // shortened rather than rejected.
  snprintf(field, N, "%s", value.c_str());
}

const char no_value[] = "a quoted value is missing";

// An UNCOMPRESS or EXT line: an extension and a program, both quoted.
const char* add_program(std::vector<PROG_PATHS>& table, const std::string& line, size_t key_len) {
  std::string ext, prog;
  size_t next = 0;
  if (!quoted_value(line, key_len, ext, &next) || !quoted_value(line, next, prog))
    return "an extension and a program, each between double quotes, are needed";
  // ext has 5 bytes, room for four characters and the terminator; the program path is instead cut
  // to fit prog.
  if (ext.empty() || ext.size() >= sizeof(PROG_PATHS::ext))
    return "the extension must have 1 to 4 characters";
  PROG_PATHS rec{};
  set_field(rec.ext, ext);
  set_field(rec.prog, drive_rule(prog));
  table.push_back(rec);
  return nullptr;
}

// Handles one line; the reason when a line that names a key is unusable.
const char* handle_line(const std::string& line) {
  std::string value;
  // Keys are prefix tests tried in this order, so UNZIP_PROG_OS2 is tested before UNZIP_PROG,
  // whose test it would also pass; both fill UNZIP_PROG, and the later line wins.
  if (starts_with_key(line, "DISC_TITLE")) {
    if (!quoted_value(line, 10, value)) return no_value;
    set_field(config.DISC_TITLE, value);
  } else if (starts_with_key(line, "UNZIP_ROOT")) {
    if (!quoted_value(line, 10, value)) return no_value;
    // Length is checked before storing, unlike most fields, which set_field would cut silently.
    if (value.size() > 8) return "the name must have at most 8 characters";
    set_field(config.UNZIP_ROOT, value);
  } else if (starts_with_key(line, "UNZIP_PROG_OS2")) {
    if (!quoted_value(line, 14, value)) return no_value;
    set_field(config.UNZIP_PROG, drive_rule(value));
  } else if (starts_with_key(line, "UNZIP_PROG")) {
    if (!quoted_value(line, 10, value)) return no_value;
    set_field(config.UNZIP_PROG, drive_rule(value));
  } else if (starts_with_key(line, "UNCOMPRESS")) {
    return add_program(config.uncmprs, line, 10);
  } else if (starts_with_key(line, "EXT")) {
    return add_program(config.progs, line, 3);
  } else if (starts_with_key(line, "ROCKRIDGE")) {
    config.rockridge_disc = TRUE;
  } else if (starts_with_key(line, "MULTIDISCS")) {
    config.multidiscs_set = TRUE;
  } else if (starts_with_key(line, "TRANS_DIR")) {
    if (!quoted_value(line, 9, value)) return no_value;
    std::string dir = drive_rule(value);
    // One trailing separator is dropped: "\lang\" becomes "D:\lang".
    if (!dir.empty() && host::is_dos_slash(dir.back())) dir.pop_back();
    set_field(config.TRANS_DIR, dir);
    check_filenames();
  } else if (starts_with_key(line, "LANGUAGE")) {
    // Skips whatever is not a letter after the key, then takes the word up to whitespace:
    // "LANGUAGE German" gives "German". When lang_fname_lookup returns null, the line is dropped
    // without a message.
    size_t p = 8;
    while (p < line.size() && !isalpha(static_cast<unsigned char>(line[p]))) ++p;
    size_t e = p;
    while (e < line.size() && !isspace(static_cast<unsigned char>(line[e]))) ++e;
    if (e == p) return "a language name is missing";
    std::string name = line.substr(p, e - p);
    if (const char* trans = lang_fname_lookup(name.c_str())) select_language(trans);
  } else if (starts_with_key(line, "LOOKUP_DATABASE")) {
    if (!quoted_value(line, 15, value)) return no_value;
    set_field(config.LOOKUP_DATABASE, drive_rule(value));
  } else if (starts_with_key(line, "GLOBAL_INDEX_FILE")) {
    if (!quoted_value(line, 17, value)) return no_value;
    // Unlike the other paths, this one gets no drive rule.
    set_field(config.GLB_INDX, value);
  }
  // Lines without a known key, and ROCKRIDGE or MULTIDISCS whatever follows them, return null:
  // nothing to report.
  return nullptr;
}

const char* lookup_table(const std::vector<PROG_PATHS>& table, const char* fname) {
  if (!fname) return nullptr;
  for (const PROG_PATHS& rec : table)
    if (host::ends_with_nocase(fname, rec.ext)) return rec.prog;
  return nullptr;
}

std::string disc_cfg_path(char drive) {
  std::string p;
  p += drive;
  p += ":\\cdrom.cfg";
  return p;
}

}  // namespace

void config_reset() { config = CONFIG_TYPE{}; }

// Unlike add_program there is no length check: set_field cuts ext to four characters and prog to
// 79.
void config_add_uncompress(const char* ext, const char* prog) {
  PROG_PATHS rec{};
  set_field(rec.ext, ext);
  set_field(rec.prog, prog);
  config.uncmprs.push_back(rec);
}

void load_config(char drive, const char* arg_cfg) {
  // A given drive is stored upper case; '\0' stays zero and takes the current-drive branch.
  drive = static_cast<char>(toupper(static_cast<unsigned char>(drive)));
  std::string path;
  if (drive) {
    if (!host::drive_exists(drive)) {
      fprintf(stderr, tr_fmt("Drive %c: doesnt exist.\n"), drive);
      end_program(-1);
    }
    config.cdrom_drive = drive;
    // arg_cfg is used only here, with an explicit drive.
    path = arg_cfg ? std::string(arg_cfg) : disc_cfg_path(drive);
  } else {
    char cur = host::current_drive();
    config.cdrom_drive = static_cast<char>(tolower(static_cast<unsigned char>(cur)));
    // When host::current_drive returns 0, cdrom_drive stays 0 and the path is never opened; the
    // check below reports it as not found.
    path = cur ? disc_cfg_path(config.cdrom_drive) : std::string("\\cdrom.cfg");
  }
  // Only the tables are emptied; the other fields keep values from an earlier load unless a line
  // overwrites them.
  config.uncmprs.clear();
  config.progs.clear();

  fputs(tr("Loading config file...\n"), stdout);
  fflush(stdout);

  // With the working directory on no drive there is no disc to read.
  FilePtr f = config.cdrom_drive ? open_cfg(path) : nullptr;
  if (!f) {
    fprintf(stderr, tr_fmt("Can't find file %s\n"), path.c_str());
    end_program(-1);
  }
  std::string line;
  int number = 0;
  bool new_line = true, complete = true;
  while (read_cfg_line(f.get(), line, &complete)) {
    // number counts physical lines, blank ones included: it rises only when the previous piece
    // ended its line, so every piece of an 86-character line reports the same number.
    if (new_line) ++number;
    new_line = complete;
    if (const char* why = handle_line(line))
      fprintf(stderr, tr_fmt("%s, line %d ignored: %s.\n"), path.c_str(), number, tr(why));
  }
}

const char* prog_lookup(const char* fname) { return lookup_table(config.progs, fname); }
const char* uncmprs_lookup(const char* fname) { return lookup_table(config.uncmprs, fname); }

int get_current_disc_num() {
  if (!config.cdrom_drive) return 0;
  FilePtr f = open_cfg(disc_cfg_path(config.cdrom_drive));
  if (!f) return 0;
  std::string line;
  while (read_cfg_line(f.get(), line)) {
    // The first line starting "DISC #" in any case decides, even with no digits after it; later
    // ones are never read.
    if (!starts_with_key(line, "DISC #")) continue;
    size_t p = 6;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    int num = 0;
    // Reading stops once num reaches 100000, so at most six digits are taken and the int cannot
    // overflow.
    while (p < line.size() && isdigit(static_cast<unsigned char>(line[p])) && num < 100000)
      num = num * 10 + (line[p++] - '0');
    return num;
  }
  return 0;
}

int in_another_disc(const char* fname) {
  if (!fname || strlen(fname) < 8) return 0;
  // Only "X:\discN" with N one digit is recognised; the first two characters are not checked, and
  // "D:\DISC12" names disc 1.
  if (!host::is_dos_slash(fname[2]) || strncasecmp(fname + 3, "disc", 4) != 0) return 0;
  if (!isdigit(static_cast<unsigned char>(fname[7]))) return 0;
  int d = fname[7] - '0';
  // For example, "E:\DISC2\FOO.ZIP" gives 2 unless the drive's cdrom.cfg says "DISC #2".
  return d != get_current_disc_num() ? d : 0;
}

int swap_disc(int disc, const char* fname) {
  host::con_clear();
  host::con_goto(0, 0);
  host::con_printf(tr_fmt("Locating %s....\n"), fname);
  host::con_printf(tr_fmt("Please insert %s disc #%d.\n\n"), config.DISC_TITLE, disc);
  host::con_puts(tr("Press ENTER to continue, or ESC to abort...."));
  for (;;) {
    int c = get_char();
    // Esc returns before the disc is read; Enter or line feed go on; every other key rings the
    // bell and waits again.
    if (c == 27) return 0;
    if (c == 13 || c == 10) break;
    host::con_puts("\a");
  }
  // The disc is checked once after the key; a wrong disc gets the message below and one more key
  // before returning 0.
  if (get_current_disc_num() == disc) return disc;
  host::con_puts("\n\n");
  host::con_printf(tr_fmt("Can't find %s disc #%d.\n"), config.DISC_TITLE, disc);
  host::con_puts(tr("Press any key to return to file index..."));
  get_char();
  return 0;
}
