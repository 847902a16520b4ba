#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host.h"
#include "view.h"

namespace {

// ------------------------------------------------------------ module state

FILE* fd = nullptr;           // the open file, null when none is open
std::string fdname;           // its path as given to open_file
int64_t filesize = 0;         // its length, taken when opened
int64_t word_count = -1;      // totals of the whole file, -1 = not counted
int64_t line_count = -1;
int64_t current_offset = 0;   // next byte get_next_char examines
int64_t last_offset = -1;     // byte examined last (for the fast path)

unsigned char buf[BUF_SLOTS * BUF_SIZE];   // the block slots
unsigned char* ptr = nullptr;              // byte examined last
bool ptr_valid = false;                    // window unchanged since then
unsigned char* const bb = buf;                                  // first byte
unsigned char* const eb = buf + BUF_SLOTS * BUF_SIZE - 1;       // last byte
int start_buf_num = 0;        // slot of the window's first block
int end_buf_num = 0;          // slot the next forward block goes into
int64_t start_buf_offset = 0; // window covers [start_buf_offset,
int64_t end_buf_offset = 0;   //                end_buf_offset)
unsigned char local_buf[BUF_SIZE];  // staging area for one read
int char_mask = 0xFF;
int64_t block_reads = 0;

// A file that cannot be opened or read ends the program: the console is
// restored first, so the message stays on the terminal.
[[noreturn]] void fatal(const char* fmt, const char* a, const char* b = nullptr) {
  char message[400];
  if (b != nullptr)
    snprintf(message, sizeof message, fmt, a, b);
  else
    snprintf(message, sizeof message, fmt, a);
  exit_with_message(message);
}

void empty_window(int64_t at) {
  start_buf_num = end_buf_num = 0;
  start_buf_offset = end_buf_offset = at;
  ptr_valid = false;
}

// Reads one block: forwards (direction 1) the one at the window's end,
// backwards (direction 0) the one before its start.
void readin(int direction) {
  const int64_t block = direction ? end_buf_offset : start_buf_offset - BUF_SIZE;
  if (fseeko(fd, static_cast<off_t>(block), SEEK_SET) != 0) fatal("seek error: %s\n", strerror(errno));
  // A file that shrank since it was opened reads as zero bytes where the
  // data vanished, so the window always moves and the offsets stay valid.
  int64_t want = filesize - block;
  if (want > BUF_SIZE) want = BUF_SIZE;
  size_t got = fread(local_buf, 1, BUF_SIZE, fd);
  if (got < static_cast<size_t>(want)) {
    if (ferror(fd)) fatal("read error: %s\n", strerror(errno));
    memset(local_buf + got, 0, BUF_SIZE - got);
  }
  ++block_reads;
  ptr_valid = false;
  if (direction) {
    memcpy(buf + end_buf_num * BUF_SIZE, local_buf, BUF_SIZE);
    end_buf_num = (end_buf_num + 1) % BUF_SLOTS;
    end_buf_offset += want;
    if (end_buf_num == start_buf_num) {
      start_buf_num = (start_buf_num + 1) % BUF_SLOTS;
      start_buf_offset += BUF_SIZE;
    }
  } else {
    start_buf_num = (start_buf_num + BUF_SLOTS - 1) % BUF_SLOTS;
    start_buf_offset = block;
    memcpy(buf + start_buf_num * BUF_SIZE, local_buf, BUF_SIZE);
    if (start_buf_num == end_buf_num) {
      end_buf_num = (end_buf_num + BUF_SLOTS - 1) % BUF_SLOTS;
      end_buf_offset = start_buf_offset + WINDOW_SIZE;
    }
  }
}

// The target lies outside the window: abandon the window when the target
// is more than a whole window away, else keep it for the readin loops.
void update_buffer(int64_t target) {
  if (start_buf_offset - target > WINDOW_SIZE || target - end_buf_offset > WINDOW_SIZE)
    empty_window(target / BUF_SIZE * BUF_SIZE);
}

// Brings the window over the byte at offset o (0 <= o < filesize) and
// returns where it is in memory.  direction: 1 when o follows the byte
// examined last, 0 when it precedes it.
unsigned char* locate(int64_t o, int direction) {
  if (o < start_buf_offset || o >= end_buf_offset) {
    update_buffer(o);
    while (o >= end_buf_offset) readin(1);
    while (o < start_buf_offset) readin(0);
  }
  if (ptr_valid) {
    if (direction && o == last_offset + 1 && ptr != eb) return ptr + 1;
    if (!direction && o == last_offset - 1 && ptr != bb) return ptr - 1;
  }
  int64_t rel = o - start_buf_offset;
  int slot = static_cast<int>((start_buf_num + rel / BUF_SIZE) % BUF_SLOTS);
  return buf + slot * BUF_SIZE + rel % BUF_SIZE;
}

// An offset outside the file (set before the file was opened, or a
// caller's slip) is taken as the nearest end, so no read ever goes before
// the start of the file or past its end.
void clamp_offset() {
  if (current_offset < 0) current_offset = 0;
  if (current_offset > filesize) current_offset = filesize;
}

}  // namespace

// ------------------------------------------------------ buffered text file

bool try_open_file(const char* filename, std::string* why) {
  close_file();
  // Opened without waiting, so a FIFO or a device never blocks; only a
  // regular file is kept.
  std::string host_path = host::to_host_path(filename ? filename : "");
  int e = 0;
  int fdesc = -1;
  struct stat st {};
  const char* reason = nullptr;
  if (host_path.empty() || filename == nullptr || *filename == '\0')
    e = ENOENT;
  else if (stat(host_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    reason = "Not a regular file";  // a socket cannot even be opened
  else if ((fdesc = ::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
    e = errno;
  if (e == 0 && reason == nullptr && fstat(fdesc, &st) != 0) e = errno;
  if (e == 0 && reason == nullptr && S_ISDIR(st.st_mode)) e = EISDIR;
  if (e == 0 && reason == nullptr && !S_ISREG(st.st_mode)) reason = "Not a regular file";
  FILE* f = nullptr;
  if (e == 0 && reason == nullptr) {
    fcntl(fdesc, F_SETFL, fcntl(fdesc, F_GETFL) & ~O_NONBLOCK);
    f = fdopen(fdesc, "rb");
    if (f == nullptr) e = errno;
  }
  if (f == nullptr) {
    if (fdesc >= 0) ::close(fdesc);
    if (why != nullptr)
      *why = std::string("Cannot open `") + (filename ? filename : "") + "': " +
             (reason ? reason : strerror(e)) + "\n";
    return false;
  }
  setvbuf(f, nullptr, _IONBF, 0);  // the window is the buffer
  fd = f;
  fdname = filename;
  filesize = st.st_size;
  empty_window(0);
  block_reads = 0;
  word_count = line_count = -1;
  return true;
}

void open_file(const char* filename) {
  std::string why;
  if (!try_open_file(filename, &why)) exit_with_message(why.c_str());
}

void close_file() {
  if (fd != nullptr) fclose(fd);
  fd = nullptr;
  word_count = line_count = -1;
  ptr_valid = false;
}

const char* get_filename() { return fdname.c_str(); }
int64_t get_filesize() { return filesize; }
int64_t get_current_offset() { return current_offset; }
void set_current_offset(int64_t offset) { current_offset = offset; }
void set_char_mask(int mask) { char_mask = mask; }

FileWindow get_file_window() { return {start_buf_offset, end_buf_offset, block_reads}; }

int get_next_char() {
  if (fd == nullptr) return -1;
  clamp_offset();
  while (current_offset < filesize) {
    unsigned char* p = locate(current_offset, 1);
    ptr = p;
    ptr_valid = true;
    last_offset = current_offset++;
    if (*p != '\r') return *p & char_mask;
  }
  return -1;
}

int get_prev_char() {
  if (fd == nullptr) return -1;
  clamp_offset();
  while (current_offset > 0) {
    int64_t o = current_offset - 1;
    unsigned char* p = locate(o, 0);
    ptr = p;
    ptr_valid = true;
    last_offset = current_offset = o;
    if (*p != '\r') return *p & char_mask;
  }
  current_offset = 0;
  return -1;
}

// ------------------------------------------- word and line positions, search
//
// The counts walk the window a block at a time instead of a character at a
// time (a gigabyte counts in about a second); what they see is exactly what
// get_next_char and get_prev_char return: carriage returns skipped, the
// character mask applied.

namespace {

enum : unsigned char { C_WORD, C_BLANK, C_LF, C_SKIP };

// Class of every raw byte under the current mask.
struct Classes {
  unsigned char of[256];
  Classes() {
    for (int b = 0; b < 256; ++b) {
      int c = b & char_mask;
      of[b] = b == '\r' ? C_SKIP : c == '\n' ? C_LF : (c == ' ' || c == '\t') ? C_BLANK : C_WORD;
    }
  }
};

// Runs of word characters and line feeds, fed one character at a time.
struct Counter {
  int64_t words = 0, lines = 0;
  bool in_word = false;
  int first = -1, last = -1;  // classes of the first and last character fed
  // True when the character starts a word.
  bool feed(unsigned char cls) {
    if (first < 0) first = cls;
    last = cls;
    if (cls == C_WORD) {
      if (in_word) return false;
      in_word = true;
      ++words;
      return true;
    }
    in_word = false;
    if (cls == C_LF) ++lines;
    return false;
  }
};

// What a walker did with a piece of bytes: how many it used, and whether
// the walk ends there.
struct Used {
  int64_t n;
  bool stop;
};

// Hands fn the bytes from offset `from` to the end of the file, one
// contiguous piece [p, p + n) of the window at a time, with the offset of
// p.  The current offset
// ends after the last byte used.
template <class F>
void scan_forward(int64_t from, F fn) {
  int64_t o = from;
  while (fd != nullptr && o < filesize) {
    unsigned char* p = locate(o, 1);
    int64_t n = std::min<int64_t>(BUF_SIZE - o % BUF_SIZE, end_buf_offset - o);
    Used used = fn(p, n, o);
    o += used.n;
    if (used.stop) break;
  }
  ptr_valid = false;
  current_offset = o;
}

// The same backwards over the bytes before offset `from`: fn gets a piece
// [p, p + n) and walks it from its end, and `used` counts from that end;
// the current offset ends at the last byte used.
template <class F>
void scan_backward(int64_t from, F fn) {
  int64_t o = from;
  while (fd != nullptr && o > 0) {
    unsigned char* p = locate(o - 1, 0);
    int64_t n = (o - 1) % BUF_SIZE + 1;  // the window starts on a block
    Used used = fn(p - n + 1, n, o - n);
    o -= used.n;
    if (used.stop) break;
  }
  ptr_valid = false;
  current_offset = o;
}

}  // namespace

void get_word_count(int64_t cur_pos, int64_t* n_word, int64_t* t_word,
                    int64_t* n_line, int64_t* t_line) {
  const Classes cls;
  set_current_offset(cur_pos);
  clamp_offset();
  cur_pos = current_offset;
  // Backwards from cur_pos: line feeds and runs of word characters (a run
  // that cur_pos cuts counts once).
  Counter back;
  scan_backward(cur_pos, [&](const unsigned char* p, int64_t n, int64_t) {
    for (int64_t i = n - 1; i >= 0; --i)
      if (unsigned char c = cls.of[p[i]]; c != C_SKIP) back.feed(c);
    return Used{n, false};
  });
  if (word_count < 0 || line_count < 0) {
    Counter fwd;
    scan_forward(cur_pos, [&](const unsigned char* p, int64_t n, int64_t) {
      for (int64_t i = 0; i < n; ++i)
        if (unsigned char c = cls.of[p[i]]; c != C_SKIP) fwd.feed(c);
      return Used{n, false};
    });
    int64_t tw = back.words + fwd.words, tl = back.lines + fwd.lines;
    int last = fwd.last >= 0 ? fwd.last : back.first;
    if (last >= 0 && last != C_LF) ++tl;
    if (back.first == C_WORD && fwd.first == C_WORD) --tw;  // one word across cur_pos
    word_count = tw;
    line_count = tl;
  }
  *t_word = word_count;
  *t_line = line_count;
  *n_word = back.words + 1;
  *n_line = back.lines + 1;
}

namespace {

void ensure_totals() {
  if (word_count < 0 || line_count < 0) {
    int64_t a, b, c, d;
    get_word_count(0, &a, &b, &c, &d);
  }
}

int64_t last_byte() { return filesize > 0 ? filesize - 1 : 0; }

}  // namespace

int64_t get_word_offset(int64_t n_word) {
  ensure_totals();
  if (n_word <= 0) return -1;
  if (n_word >= word_count) return last_byte();
  const Classes cls;
  Counter count;
  scan_forward(0, [&](const unsigned char* p, int64_t n, int64_t) {
    for (int64_t i = 0; i < n; ++i)
      if (unsigned char c = cls.of[p[i]]; c != C_SKIP && count.feed(c) && count.words == n_word)
        return Used{i + 1, true};  // just after the word's first character
    return Used{n, false};
  });
  return get_current_offset();
}

int64_t get_line_offset(int64_t n_line) {
  ensure_totals();
  if (n_line <= 0) return -1;
  if (n_line >= line_count) return last_byte();
  const Classes cls;
  int64_t feeds = 0;
  if (n_line > 1)
    scan_forward(0, [&](const unsigned char* p, int64_t n, int64_t) {
      for (int64_t i = 0; i < n; ++i)
        if (cls.of[p[i]] == C_LF && ++feeds == n_line - 1) return Used{i + 1, true};
      return Used{n, false};
    });
  else
    set_current_offset(0);
  return get_current_offset();
}


namespace {

constexpr int MAX_PATTERN = 80;
constexpr int POLL_EVERY = 0x3FFF;

struct Pattern {
  int len = 0;
  int upper[MAX_PATTERN];
  int lower[MAX_PATTERN];

  explicit Pattern(const char* s) {
    for (; len < MAX_PATTERN && s[len] != '\0'; ++len) {
      int c = static_cast<unsigned char>(s[len]);
      upper[len] = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
      lower[len] = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    }
  }
  bool at(int i, int c) const { return c == upper[i] || c == lower[i]; }

  // The first character has matched; compares the rest as it follows.
  bool rest_matches() const {
    for (int i = 1; i < len; ++i)
      if (!at(i, get_next_char())) return false;
    return true;
  }
};

}  // namespace

int64_t search_file(int64_t offset, const char* string, poll_func_t poll_func) {
  if (filesize == 0) return -1;
  Pattern pat(string);
  if (pat.len == 0) return offset;
  set_current_offset(offset);
  clamp_offset();
  const int64_t span = filesize - offset;
  const int mask = char_mask;
  int64_t count = 0;  // start positions tried
  bool aborted = false;
  for (int64_t from = current_offset; from < filesize;) {
    // The next character equal to the pattern's first, polling on the way.
    int64_t start = -1;
    scan_forward(from, [&](const unsigned char* p, int64_t n, int64_t off) {
      for (int64_t i = 0; i < n; ++i) {
        if (p[i] == '\r') continue;
        if (poll_func != nullptr && ++count % POLL_EVERY == 0 && span > 0 &&
            poll_func(static_cast<int>((off + i + 1 - offset) * 100 / span)) != 0) {
          aborted = true;
          return Used{i + 1, true};
        }
        if (pat.at(0, p[i] & mask)) {
          start = off + i;
          return Used{i + 1, true};
        }
      }
      return Used{n, false};
    });
    if (aborted) return offset;
    if (start < 0) break;
    if (pat.rest_matches()) return start;
    from = start + 1;
  }
  return -1;
}

int64_t reverse_search_file(int64_t offset, const char* string,
                            poll_func_t poll_func) {
  if (filesize == 0) return -1;
  Pattern pat(string);
  if (pat.len == 0) return offset;
  int64_t start = offset;
  if (start >= filesize - pat.len) start = filesize - pat.len;
  if (start < 0) return -1;  // the pattern is longer than the file
  const int mask = char_mask;
  int64_t count = 0;  // start positions tried
  bool aborted = false;
  for (int64_t before = start + 1; before > 0;) {
    // The nearest character before `before` equal to the pattern's first.
    int64_t here = -1;
    scan_backward(before, [&](const unsigned char* p, int64_t n, int64_t off) {
      for (int64_t i = n - 1; i >= 0; --i) {
        if (p[i] == '\r') continue;
        if (poll_func != nullptr && ++count % POLL_EVERY == 0 && offset > 0 &&
            poll_func(static_cast<int>((offset - (off + i)) * 100 / offset)) != 0) {
          aborted = true;
          return Used{n - i, true};
        }
        if (pat.at(0, p[i] & mask)) {
          here = off + i;
          return Used{n - i, true};
        }
      }
      return Used{n, false};
    });
    if (aborted) return offset;
    if (here < 0) break;
    set_current_offset(here + 1);
    if (pat.rest_matches()) return here;
    before = here;
  }
  return -1;
}
