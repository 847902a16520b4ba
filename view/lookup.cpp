// Word search over the disc's lookup database.
//
// The database is read with positioned reads only: the header, single hash
// slots, one block bitmap or block list, one block-table pair, one block's
// run of file-record offsets and one record per directory level.  Each file
// listed for the word is then scanned line by line and its matching lines
// are written to the report with one line of context around each group.
//
// Everything read from the database is checked before it is used: a damaged
// file ends the run with a message, never with a hang or a read outside the
// buffers (the probe loop and the walk up the directory parents are bounded).
#include "lookup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "bytescan.h"
#include "config.h"
#include "console.h"
#include "dospath.h"
#include "host.h"
#include "rockridg.h"
#include "view.h"

namespace {

// ------------------------------------------------- the program around us

void end_program(int status) { exit_prog(status); }

bool rockridge_disc() { return config.rockridge_disc != FALSE; }

// The short-name path of a long-name path on a Rock Ridge disc.  A file
// that its directory's table does not list (an index file, say) keeps its
// name inside the translated directory; when the directories cannot be
// translated either, the path stays as the database gives it.
std::string real_filename(const std::string& drive, const std::string& rest) {
  if (auto real = get_real_filename(drive.c_str(), rest.c_str())) return *real;
  size_t name_at = host::file_name_start(rest);
  if (name_at > 1) {  // a directory below the root
    std::string dir = rest.substr(0, name_at - 1);
    if (auto real_dir = get_real_filename(drive.c_str(), dir.c_str()))
      return *real_dir + rest.substr(name_at - 1);
  }
  return drive + rest;
}

constexpr int LINE_LIMIT = 254;    // characters of a source line read at once
constexpr size_t PATH_LIMIT = 1023;  // characters of a built path

void message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void message(const char* fmt, ...) {
  char buf[1200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  host::con_error(buf);
}

uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads n bytes at the current position; bytes past the end of the file read
// as zero.  swap: the buffer holds 32-bit little-endian integers, converted
// to host order.  A failing read ends the program.
int Read(int f, void* buf, int n, int swap) {
  auto* p = static_cast<unsigned char*>(buf);
  const size_t want = n > 0 ? static_cast<size_t>(n) : 0;
  size_t got = 0;
  while (got < want) {
    ssize_t r = ::read(f, p + got, want - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      message("read failed: %s\n", std::strerror(errno));
      end_program(1);
      break;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  std::memset(p + got, 0, want - got);
  if (swap) {
    for (size_t i = 0; i + 4 <= want; i += 4) {
      uint32_t v = le32(p + i);
      std::memcpy(p + i, &v, 4);
    }
  }
  return static_cast<int>(got);
}

// Reads one line of a text file: at most LINE_LIMIT characters; a longer
// line comes back in pieces.  The line end (LF or CR LF) is dropped.
bool get_line(FILE* f, std::string& line) {
  line.clear();
  int c = 0;
  while (line.size() < static_cast<size_t>(LINE_LIMIT)) {
    c = getc_unlocked(f);
    if (c == EOF) return !line.empty();
    if (c == '\n') return true;
    if (c == '\r') {
      int d = getc_unlocked(f);
      if (d == '\n') return true;
      if (d != EOF) std::ungetc(d, f);
    }
    line += static_cast<char>(c);
  }
  return true;
}

int ascii_lower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// True when `line` holds `word` (lower-cased, not empty), ignoring case.
bool line_matches(const std::string& line, const std::string& word) {
  size_t len = word.size();
  if (len == 0 || line.size() < len) return false;
  int lc = static_cast<unsigned char>(word[0]);
  int uc = (lc >= 'a' && lc <= 'z') ? lc - 32 : lc;
  // Skips to the bytes that can begin the word: its first character, and
  // the capital of a lower-case letter.
  ByteFinder first;
  first.add(static_cast<unsigned char>(lc));
  if (uc >= 'A' && uc <= 'Z') first.add(static_cast<unsigned char>(uc));
  const size_t last = line.size() - len;  // the last place the word fits
  first.start(reinterpret_cast<const unsigned char*>(line.data()), last + 1);
  for (size_t p = first.next(0); p <= last; p = first.next(p + 1)) {
    size_t k = 1;
    while (k < len && ascii_lower(static_cast<unsigned char>(line[p + k])) ==
                          ascii_lower(static_cast<unsigned char>(word[k])))
      ++k;
    if (k == len) return true;
  }
  return false;
}

void write_banner(FILE* out, const std::string& path) {
  // A path with blanks is quoted: the list opens the file the banner names.
  bool quote = path.find(' ') != std::string::npos;
  std::string text = " File: " + (quote ? "\"" + path + "\"" : path) + " ";
  std::string banner(79, '*');
  int start = (80 - static_cast<int>(text.size())) / 2 - 1;
  if (start < 1) start = 1;  // the banner always begins with '*'
  for (size_t k = 0; k < text.size() && start + k < banner.size(); ++k) banner[start + k] = text[k];
  std::fprintf(out, "%s\n", banner.c_str());
}

// The word of a new search, lower-cased, at most 255 characters.
std::string lower_word(const char* arg_word) {
  std::string word;
  for (size_t n = 0; arg_word[n] != '\0' && n < 255; ++n)
    word += static_cast<char>(ascii_lower(static_cast<unsigned char>(arg_word[n])));
  return word;
}

}  // namespace

// One search run of a WordSearch: the report it writes to, the database
// open during the run, and the matches counted in it.  The search itself
// keeps the word and where the run stopped.
class WordSearchRun {
 public:
  WordSearchRun(WordSearch& search, FILE* report, const char* db_name)
      : s_(search), out_(report), db_name_(db_name) {}
  ~WordSearchRun() {
    if (fd_ >= 0) ::close(fd_);
  }
  WordSearchRun(const WordSearchRun&) = delete;
  WordSearchRun& operator=(const WordSearchRun&) = delete;

  // Opens the database; false (with a message) when it cannot be opened.
  bool open_database();
  // Reads the header for a new word: false when it is not usable.
  bool read_header();
  // Finds the current word's hash entry; 0 when the word is not listed.
  uint32_t probe();
  // Searches the files of the blocks of a hash entry, from the cursors on.
  int search(uint32_t entry);
  // Searches one file; the number of its matching lines written.
  int search_file(const std::string& filename);
  // The run met a damaged database and stops.
  bool broken() const { return broken_; }

 private:
  void damaged(const char* what);
  bool read_at(int64_t off, void* buf, int n, int swap, const char* seek_msg = nullptr);
  bool header_usable() const;
  bool read_record(int64_t off, int& dir, std::string& name);
  bool file_path(int64_t off, std::string& path);
  int search_block(int block);
  bool word_blocks(uint32_t entry, std::vector<int>& blocks);

  WordSearch& s_;
  FILE* out_;
  const char* db_name_;
  int fd_ = -1;
  int64_t db_length_ = 0;  // length of the open database
  bool broken_ = false;
  int ttl_hits_ = 0;       // matching lines written in this run
};

// Marks the database as damaged: the message once, then the run stops.
void WordSearchRun::damaged(const char* what) {
  if (!broken_) message("Lookup database %s is damaged: %s.\n", db_name_, what);
  broken_ = true;
}

bool WordSearchRun::open_database() {
  std::string host_path = host::to_host_path(db_name_);
  fd_ = ::open(host_path.c_str(), O_RDONLY);
  if (fd_ < 0) {
    message("cannot open %s: %s\n", db_name_, std::strerror(errno));
    return false;
  }
  off_t end = ::lseek(fd_, 0, SEEK_END);
  db_length_ = end < 0 ? 0 : static_cast<int64_t>(end);
  return true;
}

bool WordSearchRun::read_header() {
  ::lseek(fd_, 0, SEEK_SET);
  int got = Read(fd_, &s_.hdr_, LK_HEADER_SIZE, 1);
  return got >= LK_HEADER_SIZE && header_usable();
}

// Positions and reads; false (after the given lseek message, or marking the
// database damaged when no message is given) when the offset is unusable.
bool WordSearchRun::read_at(int64_t off, void* buf, int n, int swap, const char* seek_msg) {
  if (off < 0 || off >= db_length_ || ::lseek(fd_, static_cast<off_t>(off), SEEK_SET) < 0) {
    if (seek_msg) {
      message(seek_msg, std::strerror(off < 0 || off >= db_length_ ? EINVAL : errno));
    } else {
      damaged("an offset lies outside the file");
    }
    return false;
  }
  Read(fd_, buf, n, swap);
  return true;
}

bool WordSearchRun::header_usable() const {
  const lk_header& h = s_.hdr_;
  const int64_t length = db_length_;
  auto table_fits = [length](int64_t off, int64_t entries) {
    return off >= LK_HEADER_SIZE && entries >= 0 && off + 4 * entries <= length;
  };
  return h.header_size == LK_HEADER_SIZE && h.filesize == length &&
         h.hash_prime > 0 && h.num_files > 0 && h.num_blocks > 0 &&
         h.num_blocks <= LK_MAX_BLOCKS && h.num_blocks <= h.num_files &&
         table_fits(h.hash_table_offset, h.hash_prime) &&
         table_fits(h.block_table_offset, h.num_blocks) &&
         table_fits(h.file_table_offset, h.num_files) &&
         h.dir_table_offset >= LK_HEADER_SIZE && h.dir_table_offset <= length;
}

// Reads one file or directory record: its directory (or parent) number and
// its name.  False when the record is unusable.
bool WordSearchRun::read_record(int64_t off, int& dir, std::string& name) {
  unsigned char rec[LK_RECORD_BYTES + 1];
  if (!read_at(off, rec, LK_RECORD_BYTES, 0)) return false;
  int64_t avail = db_length_ - off;
  size_t limit = static_cast<size_t>(avail < LK_RECORD_BYTES ? avail : LK_RECORD_BYTES);
  if (limit < 3) {
    damaged("a record lies outside the file");
    return false;
  }
  dir = static_cast<int16_t>(static_cast<uint16_t>(rec[0] | (rec[1] << 8)));
  const void* nul = std::memchr(rec + 2, 0, limit - 2);
  if (!nul) {
    damaged("a name is not terminated");
    return false;
  }
  name.assign(reinterpret_cast<const char*>(rec + 2));
  return true;
}

// The path of the file whose record lies at off, or false.
bool WordSearchRun::file_path(int64_t off, std::string& path) {
  int dir = 0;
  std::string name;
  if (!read_record(off, dir, name)) return false;
  std::vector<std::string> parts{name};
  size_t length = name.size() + 1;
  while (dir != 0) {
    if (dir < 0) {
      damaged("a directory number is negative");
      return false;
    }
    unsigned char e[4];
    if (!read_at(static_cast<int64_t>(s_.hdr_.dir_table_offset) + 4LL * dir, e, 4, 0)) return false;
    int parent = 0;
    if (!read_record(static_cast<int64_t>(le32(e)), parent, name)) return false;
    length += name.size() + 1;
    if (length > PATH_LIMIT) {
      // Also ends a chain of parents that loops back on itself.
      damaged("a path is too long or its directories loop");
      return false;
    }
    parts.push_back(name);
    dir = parent;
  }
  path = s_.file_prx_;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    path += '\\';
    path += *it;
  }
  if (path.size() > PATH_LIMIT) {
    damaged("a path is too long");
    return false;
  }
  return true;
}

int WordSearchRun::search_file(const std::string& filename) {
  FILE* f = host::open_file(filename, "r");
  if (!f) {
    message("Cannot open %s: %s\n", filename.c_str(), std::strerror(errno));
    return 0;
  }
  std::string line, prev;
  bool prev_match = false;
  long lineno = 0;
  int m = 0;
  while (get_line(f, line)) {
    ++lineno;
    bool match = line_matches(line, s_.word_);
    if (match) {
      ++m;
      if (m == 1) write_banner(out_, filename);
      if (!prev_match) {
        std::fprintf(out_, "Line #%ld\n", lineno);
        if (!prev.empty()) std::fprintf(out_, " %s\n", prev.c_str());
      }
      std::fprintf(out_, " %s\n", line.c_str());
    } else if (prev_match) {
      std::fprintf(out_, " %s\n", line.c_str());
    }
    if (m > 10) {
      std::fprintf(out_, "\n~To find more occurrences in this file, please view text file directly.\n");
      break;
    }
    prev.swap(line);
    prev_match = match;
  }
  std::fclose(f);
  if (m > 0) std::fprintf(out_, "\n");
  ttl_hits_ += m;
  long pos = std::ftell(out_);
  int32_t report_size = static_cast<int32_t>(pos < 0 ? 0 : pos);
  if (report_size > s_.fsize_max_) {
    s_.index_full_ = true;
  } else if (s_.poll_func_ && s_.poll_func_(ttl_hits_, report_size)) {
    s_.index_full_ = true;
  }
  return m;
}

int WordSearchRun::search_block(int block) {
  const lk_header& hdr = s_.hdr_;
  int32_t pair[2];
  if (!read_at(static_cast<int64_t>(hdr.block_table_offset) + 4LL * block, pair, 8, 1,
               "lseek <1> failed: %s\n"))
    return 0;
  int64_t b0 = pair[0];
  int64_t count = (block == hdr.num_blocks - 1) ? hdr.num_files - b0 : pair[1] - b0;
  if (count <= 0) return 0;
  if (b0 < 0 || b0 + count > hdr.num_files) {
    damaged("a block lists files outside the file table");
    return 0;
  }
  std::vector<int32_t> offs(static_cast<size_t>(count));
  if (!read_at(static_cast<int64_t>(hdr.file_table_offset) + 4 * b0, offs.data(),
               static_cast<int>(4 * count), 1, "lseek <2> failed: %s\n"))
    return 0;
  if (s_.new_block_) {
    s_.new_block_ = false;
    s_.file_cursor_ = 0;
  }
  int result = 0;
  while (s_.file_cursor_ < count && !s_.index_full_ && !broken_) {
    std::string path;
    uint32_t record = static_cast<uint32_t>(offs[static_cast<size_t>(s_.file_cursor_)]);
    if (!file_path(record, path)) break;
    if (rockridge_disc() && path.size() >= 2) {
      path = real_filename(path.substr(0, 2), path.substr(2));
    }
    result += search_file(path);
    ++s_.file_cursor_;
  }
  return result;
}

// The blocks that hold the current word, in the order they are searched.
bool WordSearchRun::word_blocks(uint32_t entry, std::vector<int>& blocks) {
  const int num_blocks = s_.hdr_.num_blocks;
  uint32_t kind = entry >> 30;
  blocks.clear();
  if (kind == LK_KIND_BITMAP || kind == LK_KIND_LIST) {
    unsigned char buf[LK_BITMAP_BYTES];
    if (!read_at(entry & 0xFFFFFFu, buf, LK_BITMAP_BYTES, 0)) return false;
    if (kind == LK_KIND_BITMAP) {
      for (int b = 0; b < num_blocks; ++b)
        if (buf[b / 8] & (1u << (b % 8))) blocks.push_back(b);
    } else {
      auto value = [&](int k) {
        int p = 3 * k / 2;
        return (k % 2 == 0) ? buf[p] + 256 * (buf[p + 1] & 0x0F) : (buf[p] >> 4) + 16 * buf[p + 1];
      };
      int n = value(0);
      if (n > LK_MAX_LIST_BLOCKS) {
        damaged("a block list is too long");
        return false;
      }
      for (int k = 1; k <= n; ++k) blocks.push_back(value(k));
    }
  } else if (kind == LK_KIND_ONE) {
    blocks.push_back(static_cast<int>(entry & 0xFFFu));
  } else {
    blocks.push_back(static_cast<int>(entry & 0xFFFu));
    blocks.push_back(static_cast<int>((entry >> 12) & 0xFFFu));
  }
  for (int b : blocks) {
    if (b >= num_blocks) {
      damaged("a block number is out of range");
      return false;
    }
  }
  return true;
}

int WordSearchRun::search(uint32_t entry) {
  if (entry == 0) return 0;
  std::vector<int> blocks;
  if (!word_blocks(entry, blocks)) return 0;
  if (s_.new_word_) {
    s_.new_block_ = true;
    s_.block_cursor_ = 0;
  }
  int result = 0;
  while (s_.block_cursor_ < static_cast<int>(blocks.size())) {
    result += search_block(blocks[static_cast<size_t>(s_.block_cursor_)]);
    if (s_.index_full_ || broken_) break;
    ++s_.block_cursor_;
    s_.new_block_ = true;
  }
  return result;
}

uint32_t WordSearchRun::probe() {
  const lk_header& hdr = s_.hdr_;
  lk_hash hv = hash2(s_.word_.c_str());
  uint32_t prime = static_cast<uint32_t>(hdr.hash_prime);
  uint32_t h = hv.h % prime;
  uint16_t i = 0;
  // Every slot may be visited at most once per hash_prime probes on a sound
  // table; a table without an empty slot on the path would loop for ever.
  for (int64_t tries = 0; tries < hdr.hash_prime; ++tries) {
    unsigned char e[4];
    if (!read_at(static_cast<int64_t>(hdr.hash_table_offset) + 4LL * h, e, 4, 0)) return 0;
    uint32_t entry = le32(e);
    if (entry == 0) return 0;
    uint32_t kind = entry >> 30;
    if (kind == LK_KIND_ONE ? ((entry >> 12) & 0xFFFFu) == hv.rehash16
                            : ((entry >> 24) & 0x3Fu) == hv.rehash6)
      return entry;
    h = static_cast<uint32_t>((static_cast<uint64_t>(h) + hv.rehash6 + i) % prime);
    ++i;
  }
  damaged("the hash table has no free slot on the word's probe path");
  return 0;
}

int WordSearch::lk_files_hook(FILE* fout, const char* arg_word, lk_file_source& source) {
  WordSearchRun run(*this, fout, "");
  index_full_ = false;
  if (new_word_) {
    word_ = lower_word(arg_word);
    source.restart();
  }
  int result = 0;
  std::string path;
  while (!index_full_ && source.next(path)) result += run.search_file(path);
  new_word_ = false;
  return result;
}

int WordSearch::lk_extern_hook(FILE* fout, const char* arg_word, const char* datafile) {
  WordSearchRun run(*this, fout, datafile);
  index_full_ = false;
  if (!run.open_database()) return 0;
  int result = 0;
  if (!new_word_) {
    result = run.search(word_entry_);
  } else {
    word_ = lower_word(arg_word);
    word_entry_ = 0;
    if (!run.read_header()) {
      message("%s is not a usable lookup database.\n", datafile);
    } else {
      word_entry_ = run.probe();
      result = run.search(word_entry_);
    }
  }
  if (run.broken()) {
    // A damaged database gives nothing more for this word.
    word_entry_ = 0;
    index_full_ = false;
  }
  new_word_ = false;
  return result;
}

std::string lookup_report_name() {
  static const std::string name = [] {
    std::random_device rd;
    unsigned bits = (rd() ^ static_cast<unsigned>(getpid()) * 2654435761u) & 0xFFFFFFu;
    char buf[16];
    std::snprintf(buf, sizeof buf, "lk%06x._qx", bits);
    return std::string(buf);
  }();
  return name;
}
