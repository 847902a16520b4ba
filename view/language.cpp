// Languages: translation files, the translation of the program's texts,
// translated copies of the disc's text files, and the language menu.
//
// A translation file (".trn") in the translation directory starts with a
// language line,
//     LANGUAGE "German" "Deutsch"
// and then holds pairs of lines: the English text between double quotes,
// and on the next line its translation between double quotes.  Lines with
// fewer than two quotes outside a pair are comments.  Lines are read in
// pieces of at most 79 characters, so a line that matters keeps within 78.
#include "language.h"

#include <algorithm>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "console.h"
#include "datadef.h"
#include "host.h"
#include "kb.h"
#include "view.h"

namespace {

// One text of the table: the English text, as the program writes it, and
// its translation, both kept in the table's text store.
struct Translation {
  const char* text;
  const char* trans_text;
};

// A language of the translation directory (or English, the built-in one).
struct LanguageRecord {
  char lang_eng[20];         // English name
  char lang_natv[20];        // name in the language itself (menu)
  std::string trans_fname;   // translation file, lower case; "" for English
};

constexpr size_t LINE_PIECE = 79;  // characters of a file line read at once

struct LanguageState {
  bool translating = false;        // the loaded table is in use, else English
  std::vector<Translation> table;  // the loaded language's texts
  std::unique_ptr<char[]> texts;   // the table's texts, escapes replaced
  size_t texts_size = 0;
  char* texts_end = nullptr;       // where the next text is stored
  char loaded[20] = "";            // English name of the loaded language
  // English first, then the translation files in order of their names.
  std::vector<LanguageRecord> available;
  bool list_built = false;         // available has been read
};

LanguageState lang;

// Reads one line piece as the runtime's text-mode line reader does: at most
// 79 characters, the line feed kept when it fits, a carriage return before
// the line feed dropped.  False at the end of the file.
bool read_piece(FILE* f, std::string& piece) {
  piece.clear();
  while (piece.size() < LINE_PIECE) {
    int c = std::getc(f);
    if (c == EOF) break;
    if (c == '\r') {
      int d = std::getc(f);
      if (d == '\n') {
        c = '\n';
      } else if (d != EOF) {
        std::ungetc(d, f);
      }
    }
    piece += static_cast<char>(c);
    if (c == '\n') break;
  }
  return !piece.empty();
}

bool is_language_line(const std::string& line) {
  return line.size() >= 8 && strncasecmp(line.c_str(), "LANGUAGE", 8) == 0;
}

// Text between the first and the last double quote; false with fewer than
// two quotes.
bool quoted_text(const std::string& line, std::string& text) {
  size_t a = line.find('"');
  size_t b = line.rfind('"');
  if (a == std::string::npos || b == a) return false;
  text = line.substr(a + 1, b - a - 1);
  return true;
}

// Copies a text, replacing its escapes by the characters they stand for.
// Returns the number of characters written (a NUL follows them).
size_t strcpy_parse(char* to, const std::string& from) {
  size_t n = 0;
  for (size_t i = 0; i < from.size(); ++i) {
    char c = from[i];
    if (c == '\\') {
      if (++i >= from.size()) break;  // a final backslash is dropped
      switch (from[i]) {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 'a': c = '\a'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 't': c = '\t'; break;
        case 'v': c = '\v'; break;
        default: c = from[i]; break;  // \" \\ \? \' and any other character
      }
    }
    to[n++] = c;
  }
  to[n] = '\0';
  return n;
}

// Full name of a file of the translation directory.  The directory is kept
// without a trailing separator, so "D:" there is the root of D: and a
// backslash always goes between.
std::string trans_path(const char* fname) {
  if (config.TRANS_DIR[0] == '\0') return fname;
  return std::string(config.TRANS_DIR) + '\\' + fname;
}

// Copies at most 19 characters into a 20-character name field.
void set_name(char (&field)[20], const std::string& value) {
  std::snprintf(field, sizeof field, "%s", value.c_str());
}

// Stores one text in the text store; nullptr when the store is full (a file
// cannot hold more text than its own size, so this only guards the bound).
const char* store_text(const std::string& text) {
  size_t used = static_cast<size_t>(lang.texts_end - lang.texts.get());
  if (used + text.size() + 1 > lang.texts_size) return nullptr;
  char* start = lang.texts_end;
  strcpy_parse(start, text);
  lang.texts_end += text.size() + 1;
  return start;
}

long get_filesize(FILE* fptr) {
  if (std::fseek(fptr, 0, SEEK_END) != 0) return 0;
  long size = std::ftell(fptr);
  std::fseek(fptr, 0, SEEK_SET);
  return size < 0 ? 0 : size;
}

int load_lang(const char* fname) {
  FILE* f = host::open_file(trans_path(fname), "r");
  if (!f) return FALSE;
  // Only a plain file is a table: a directory opens too, but has no
  // meaningful size and nothing to read.
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return FALSE;
  }
  lang.texts_size = static_cast<size_t>(get_filesize(f)) + 1;
  lang.texts = std::make_unique<char[]>(lang.texts_size);
  lang.texts_end = lang.texts.get();
  lang.table.clear();

  // Lines that break the format are reported once the table is in place
  // (the report itself passes through tr).
  static const char* const load_problems[] = {
      "longer than 78 characters",
      "no quoted language name",
      "no translation follows",
  };
  enum { TOO_LONG, NO_NAME, NO_TRANSLATION };
  std::vector<std::pair<int, int>> ignored;
  int line_no = 0;       // physical line of the piece just read
  bool line_ends = true;  // the previous piece ended its line
  auto next_piece = [&](std::string& piece) {
    if (!read_piece(f, piece)) return false;
    if (line_ends) {
      ++line_no;
      if (piece.size() == LINE_PIECE && piece.back() != '\n')
        ignored.emplace_back(line_no, TOO_LONG);
    }
    line_ends = piece.back() == '\n';
    return true;
  };
  std::string line, next, eng, trn;
  while (next_piece(line)) {
    if (is_language_line(line)) {
      // The English name: after the first quote, closed by a quote before
      // the next blank.
      size_t q = line.find('"');
      size_t e = q == std::string::npos ? line.size() : q + 1;
      while (e < line.size() && line[e] != '"' && !std::isspace(static_cast<unsigned char>(line[e])))
        ++e;
      if (e < line.size() && line[e] == '"') {
        set_name(lang.loaded, line.substr(q + 1, e - q - 1));
      } else {
        ignored.emplace_back(line_no, NO_NAME);
      }
      continue;
    }
    if (!quoted_text(line, eng)) continue;  // comment or blank line
    int eng_line = line_no;
    if (!next_piece(next)) {  // the file ends: the pair is dropped
      ignored.emplace_back(eng_line, NO_TRANSLATION);
      break;
    }
    if (!quoted_text(next, trn)) {  // no translation: dropped
      ignored.emplace_back(eng_line, NO_TRANSLATION);
      continue;
    }
    const char* t1 = store_text(eng);
    const char* t2 = t1 ? store_text(trn) : nullptr;
    if (!t2) break;
    lang.table.push_back({t1, t2});
  }
  std::string path = trans_path(fname);
  for (const auto& [n, problem] : ignored)
    host::con_printf(tr_fmt("%s, line %d ignored: %s.\n"), path.c_str(), n, tr(load_problems[problem]));
  std::fclose(f);
  return TRUE;
}

// The first line of a translation file as a language record, or false.
bool read_language_record(const std::string& fname, std::string& eng, std::string& natv) {
  FILE* f = host::open_file(trans_path(fname.c_str()), "r");
  if (!f) return false;
  std::string line;
  bool ok = read_piece(f, line);
  std::fclose(f);
  if (!ok || !is_language_line(line)) return false;
  size_t q[4];
  size_t from = 0;
  for (size_t& p : q) {
    p = line.find('"', from);
    if (p == std::string::npos) return false;
    from = p + 1;
  }
  eng = line.substr(q[0] + 1, q[1] - q[0] - 1);
  natv = line.substr(q[2] + 1, q[3] - q[2] - 1);
  return true;
}

bool is_trn_name(const std::string& name) {
  size_t dot = name.find('.');
  return dot != std::string::npos && strcasecmp(name.c_str() + dot, ".trn") == 0;
}

void show_cursor(bool on) {
  host::console().set_cursor_shape(on ? host::CursorShape::Underline : host::CursorShape::Hidden);
}

int language_menu() {
  check_filenames();
  host::con_clear();
  host::con_goto(0, 0);
  host::con_puts(tr("Select Language...\n\n"));
  int count = 0;
  for (const LanguageRecord& r : lang.available) host::con_printf("%d) %s\n", count++, r.lang_natv);
  host::con_puts("\n");
  host::con_puts(tr("choice: "));
  show_cursor(true);
  std::string answer = host::con_gets(4);
  host::con_puts("\n");
  show_cursor(false);

  bool changed = false;
  const char* p = answer.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  if (std::isdigit(static_cast<unsigned char>(*digits))) {
    long n = std::strtol(p, nullptr, 10);
    if (n == 0) {
      lang.translating = false;
      changed = true;
    } else if (n > 0 && n < count) {
      const LanguageRecord& r = lang.available[static_cast<size_t>(n)];
      if (std::strcmp(r.lang_eng, lang.loaded) != 0) {
        changed = load_lang(r.trans_fname.c_str()) == TRUE;
      } else {
        changed = true;
      }
      if (changed) lang.translating = true;
    }
  }
  host::con_puts(tr(changed ? "Language changed.\n" : "Language is not changed.\n"));
  host::con_puts(tr("Press any key to continue..."));
  get_char();
  return changed ? TRUE : FALSE;
}

}  // namespace

const char* tr(const char* text) {
  if (!lang.translating) return text;
  for (const Translation& t : lang.table)
    if (std::strcmp(text, t.text) == 0) return t.trans_text;
  // On the full-screen display this lands on the real screen, which the
  // next repaint restores; before and after it, on standard output.
  host::con_puts("\n");
  host::con_puts(std::string("oops: \"") + text + "\"\a\n");
  return text;
}

std::string trans_txtfile(const char* fname) {
  if (!fname) return "";
  std::string name = fname;
  if (!name.ends_with(".txt")) return name;
  // The last four characters of the translated index name ("00_index.ger").
  std::string_view index_name = tr("00_index.txt");
  if (index_name.size() < 4) return name;
  name.replace(name.size() - 4, 4, index_name.substr(index_name.size() - 4));
  return name;
}

const char* get_lang_type() {
  if (lang.translating) return lang.loaded;
  return lang.available.empty() ? "English" : lang.available.front().lang_natv;
}

void toggle_language() {
  if (lang.loaded[0] != '\0') lang.translating = !lang.translating;
}

int select_language(const char* trans_file) {
  if (!trans_file) return language_menu();
  if (trans_file[0] == '\0') {  // English, the built-in language
    lang.translating = false;
    return TRUE;
  }
  int result = load_lang(trans_file);
  if (result) lang.translating = true;
  return result;
}

void check_filenames() {
  if (lang.list_built) return;
  lang.list_built = true;
  std::vector<std::string> names;
  if (config.TRANS_DIR[0] != '\0') {
    host::DirSearch search;
    host::FindEntry e;
    for (bool ok = search.first(trans_path("*.*"), 0, e); ok; ok = search.next(e)) {
      std::string n = e.name;
      std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
      names.push_back(n);
    }
    std::sort(names.begin(), names.end());
  }
  LanguageRecord english{};
  set_name(english.lang_eng, "English");
  set_name(english.lang_natv, "English");
  lang.available.push_back(english);
  for (const std::string& name : names) {
    std::string eng, natv;
    if (!is_trn_name(name) || !read_language_record(name, eng, natv)) continue;
    LanguageRecord r{};
    set_name(r.lang_eng, eng);
    set_name(r.lang_natv, natv);
    r.trans_fname = name;
    lang.available.push_back(r);
  }
}

const char* lang_fname_lookup(const char* lang_name_in_eng) {
  check_filenames();
  if (!lang_name_in_eng) return nullptr;
  for (const LanguageRecord& r : lang.available)
    if (strcasecmp(r.lang_eng, lang_name_in_eng) == 0) return r.trans_fname.c_str();
  return nullptr;
}

void language_reset() { lang = LanguageState{}; }
