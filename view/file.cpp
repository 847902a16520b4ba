#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bytescan.h"
#include "host.h"
#include "utf8text.h"
#include "view.h"

namespace {

// ------------------------------------------------------------ module state

// The open file and the window of blocks over it.
struct TextFileState {
  FILE* file = nullptr;         // the open file, null when none is open
  std::string path;             // its path as given to open_file
  int64_t size = 0;             // its length, taken when opened
  int64_t word_total = -1;      // totals of the whole file, -1 = not counted
  int64_t line_total = -1;
  int64_t current_offset = 0;   // next byte get_next_char examines
  int char_mask = 0xFF;
  bool utf8_text = false;       // the open file reads as UTF-8

  // The block slots; the window is a ring of them.
  std::vector<unsigned char> slots = std::vector<unsigned char>(BUF_SLOTS * BUF_SIZE);
  int start_slot = 0;           // slot of the window's first block
  int end_slot = 0;             // slot the next forward block goes into
  int64_t window_start = 0;     // the window covers [window_start,
  int64_t window_end = 0;       //                    window_end)
  int64_t block_reads = 0;

  // The byte examined last, for stepping to its neighbour without
  // working out its slot; valid while the window is unchanged.
  unsigned char* examined = nullptr;
  int64_t examined_offset = -1;
  bool examined_valid = false;

  unsigned char* first_slot_byte() { return slots.data(); }
  unsigned char* last_slot_byte() { return slots.data() + slots.size() - 1; }
};

TextFileState tf;

// How much of a file's start decides whether it is UTF-8.
constexpr size_t UTF8_SAMPLE = 65536;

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
  tf.start_slot = tf.end_slot = 0;
  tf.window_start = tf.window_end = at;
  tf.examined_valid = false;
}

// Reads one block: forwards (direction 1) the one at the window's end,
// backwards (direction 0) the one before its start.
void readin(int direction) {
  const int64_t block = direction ? tf.window_end : tf.window_start - BUF_SIZE;
  // The block goes straight into the slot it will occupy, which is never
  // part of the window (one slot more than the window holds).
  const int slot = direction ? tf.end_slot : (tf.start_slot + BUF_SLOTS - 1) % BUF_SLOTS;
  unsigned char* dst = tf.slots.data() + slot * BUF_SIZE;
  // A file that shrank since it was opened reads as zero bytes where the
  // data vanished, so the window always moves and the offsets stay valid.
  int64_t want = tf.size - block;
  if (want > BUF_SIZE) want = BUF_SIZE;
  size_t got = 0;
  while (got < BUF_SIZE) {
    ssize_t r = pread(fileno(tf.file), dst + got, BUF_SIZE - got, static_cast<off_t>(block + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      if (got < static_cast<size_t>(want)) fatal("read error: %s\n", strerror(errno));
      break;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  if (got < BUF_SIZE) memset(dst + got, 0, BUF_SIZE - got);
  ++tf.block_reads;
  tf.examined_valid = false;
  if (direction) {
    tf.end_slot = (tf.end_slot + 1) % BUF_SLOTS;
    tf.window_end += want;
    if (tf.end_slot == tf.start_slot) {
      tf.start_slot = (tf.start_slot + 1) % BUF_SLOTS;
      tf.window_start += BUF_SIZE;
    }
  } else {
    tf.start_slot = slot;
    tf.window_start = block;
    if (tf.start_slot == tf.end_slot) {
      tf.end_slot = (tf.end_slot + BUF_SLOTS - 1) % BUF_SLOTS;
      tf.window_end = tf.window_start + WINDOW_SIZE;
    }
  }
}

// The target lies outside the window: abandon the window when the target
// is more than a whole window away, else keep it for the readin loops.
void update_buffer(int64_t target) {
  if (tf.window_start - target > WINDOW_SIZE || target - tf.window_end > WINDOW_SIZE)
    empty_window(target / BUF_SIZE * BUF_SIZE);
}

// Brings the window over the byte at offset o (0 <= o < the file size) and
// returns where it is in memory.  direction: 1 when o follows the byte
// examined last, 0 when it precedes it.
unsigned char* locate(int64_t o, int direction) {
  if (o < tf.window_start || o >= tf.window_end) {
    update_buffer(o);
    while (o >= tf.window_end) readin(1);
    while (o < tf.window_start) readin(0);
  }
  if (tf.examined_valid) {
    if (direction && o == tf.examined_offset + 1 && tf.examined != tf.last_slot_byte())
      return tf.examined + 1;
    if (!direction && o == tf.examined_offset - 1 && tf.examined != tf.first_slot_byte())
      return tf.examined - 1;
  }
  int64_t rel = o - tf.window_start;
  int slot = static_cast<int>((tf.start_slot + rel / BUF_SIZE) % BUF_SLOTS);
  return tf.slots.data() + slot * BUF_SIZE + rel % BUF_SIZE;
}

// An offset outside the file (set before the file was opened, or a
// caller's slip) is taken as the nearest end, so no read ever goes before
// the start of the file or past its end.
void clamp_offset() {
  if (tf.current_offset < 0) tf.current_offset = 0;
  if (tf.current_offset > tf.size) tf.current_offset = tf.size;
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
  std::vector<unsigned char> sample(UTF8_SAMPLE);
  ssize_t got = pread(fileno(f), sample.data(), sample.size(), 0);
  tf.utf8_text = got > 0 && looks_utf8(sample.data(), static_cast<size_t>(got));
  tf.file = f;
  tf.path = filename;
  tf.size = st.st_size;
  empty_window(0);
  tf.block_reads = 0;
  tf.word_total = tf.line_total = -1;
  return true;
}

void open_file(const char* filename) {
  std::string why;
  if (!try_open_file(filename, &why)) exit_with_message(why.c_str());
}

void close_file() {
  if (tf.file != nullptr) fclose(tf.file);
  tf.file = nullptr;
  tf.word_total = tf.line_total = -1;
  tf.examined_valid = false;
}

void file_reset() {
  close_file();
  tf = TextFileState{};
}

const char* get_filename() { return tf.path.c_str(); }
int64_t get_filesize() { return tf.size; }
int64_t get_current_offset() { return tf.current_offset; }
void set_current_offset(int64_t offset) { tf.current_offset = offset; }
void set_char_mask(int mask) { tf.char_mask = mask; }

FileWindow get_file_window() { return {tf.window_start, tf.window_end, tf.block_reads}; }

int get_next_char() {
  if (tf.file == nullptr) return -1;
  clamp_offset();
  while (tf.current_offset < tf.size) {
    unsigned char* p = locate(tf.current_offset, 1);
    tf.examined = p;
    tf.examined_valid = true;
    tf.examined_offset = tf.current_offset++;
    if (*p != '\r') return *p & tf.char_mask;
  }
  return -1;
}

bool file_is_utf8() { return tf.file != nullptr && tf.utf8_text; }

int get_next_glyph() {
  if (!tf.utf8_text) return get_next_char();
  const int mask = tf.char_mask;
  tf.char_mask = 0xFF;
  int c = get_next_char();
  int len = c < 0 ? 1 : utf8_length(static_cast<unsigned char>(c));
  if (len <= 1) {  // ASCII, the end, or a byte that starts no character
    tf.char_mask = mask;
    return c < 0 ? c : c & mask;
  }
  // The continuation bytes, read raw; a byte that does not continue the
  // character is read again as a character of its own.
  const int64_t after_lead = tf.current_offset;
  uint32_t cp = static_cast<uint32_t>(c) & (0x7Fu >> len);
  bool ok = true;
  for (int i = 1; i < len && ok; ++i) {
    if (tf.current_offset >= tf.size) {
      ok = false;
      break;
    }
    unsigned char b = *locate(tf.current_offset, 1);
    tf.examined_valid = false;
    if ((b & 0xC0) != 0x80) ok = false;
    else {
      cp = cp << 6 | (b & 0x3F);
      ++tf.current_offset;
    }
  }
  if (ok && !utf8_valid(cp, len)) ok = false;
  tf.char_mask = mask;
  if (!ok) {
    tf.current_offset = after_lead;
    return c & mask;  // shown as its code page 437 byte
  }
  return cp437_cell(cp) & mask;
}

std::string pattern_for_file(const char* typed) {
  return tf.utf8_text ? cp437_to_utf8(typed) : std::string(typed);
}

int get_prev_char() {
  if (tf.file == nullptr) return -1;
  clamp_offset();
  while (tf.current_offset > 0) {
    int64_t o = tf.current_offset - 1;
    unsigned char* p = locate(o, 0);
    tf.examined = p;
    tf.examined_valid = true;
    tf.examined_offset = tf.current_offset = o;
    if (*p != '\r') return *p & tf.char_mask;
  }
  tf.current_offset = 0;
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
      int c = b & tf.char_mask;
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
  // Feeds the characters of a whole piece, from its start (step 1) or from
  // its end (step -1), the same as feed() one at a time, without branches
  // in the loop.
  void feed_piece(const Classes& cls, const unsigned char* p, int64_t n, int step) {
    int64_t i = step > 0 ? 0 : n - 1;
    const int64_t stop = step > 0 ? n : -1;
    int64_t w = 0, l = 0;
    unsigned in = in_word;
    for (; i != stop; i += step) {
      unsigned char c = cls.of[p[i]];
      unsigned is_word = c == C_WORD;
      w += is_word & (in ^ 1u);
      l += c == C_LF;
      in = c == C_SKIP ? in : is_word;
    }
    words += w;
    lines += l;
    in_word = in != 0;
    // The first and the last character that is not skipped.
    for (int64_t k = step > 0 ? 0 : n - 1; first < 0 && k != stop; k += step)
      if (cls.of[p[k]] != C_SKIP) first = cls.of[p[k]];
    for (int64_t k = step > 0 ? n - 1 : 0; k != (step > 0 ? -1 : n); k -= step)
      if (cls.of[p[k]] != C_SKIP) {
        last = cls.of[p[k]];
        break;
      }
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
  while (tf.file != nullptr && o < tf.size) {
    unsigned char* p = locate(o, 1);
    int64_t n = std::min<int64_t>(BUF_SIZE - o % BUF_SIZE, tf.window_end - o);
    Used used = fn(p, n, o);
    o += used.n;
    if (used.stop) break;
  }
  tf.examined_valid = false;
  tf.current_offset = o;
}

// The same backwards over the bytes before offset `from`: fn gets a piece
// [p, p + n) and walks it from its end, and `used` counts from that end;
// the current offset ends at the last byte used.
template <class F>
void scan_backward(int64_t from, F fn) {
  int64_t o = from;
  while (tf.file != nullptr && o > 0) {
    unsigned char* p = locate(o - 1, 0);
    int64_t n = (o - 1) % BUF_SIZE + 1;  // the window starts on a block
    Used used = fn(p - n + 1, n, o - n);
    o -= used.n;
    if (used.stop) break;
  }
  tf.examined_valid = false;
  tf.current_offset = o;
}

}  // namespace

WordPosition word_position(int64_t cur_pos) {
  const Classes cls;
  set_current_offset(cur_pos);
  clamp_offset();
  cur_pos = tf.current_offset;
  // Backwards from cur_pos: line feeds and runs of word characters (a run
  // that cur_pos cuts counts once).
  Counter back;
  scan_backward(cur_pos, [&](const unsigned char* p, int64_t n, int64_t) {
    back.feed_piece(cls, p, n, -1);
    return Used{n, false};
  });
  if (tf.word_total < 0 || tf.line_total < 0) {
    Counter fwd;
    scan_forward(cur_pos, [&](const unsigned char* p, int64_t n, int64_t) {
      fwd.feed_piece(cls, p, n, 1);
      return Used{n, false};
    });
    int64_t tw = back.words + fwd.words, tl = back.lines + fwd.lines;
    int last = fwd.last >= 0 ? fwd.last : back.first;
    if (last >= 0 && last != C_LF) ++tl;
    if (back.first == C_WORD && fwd.first == C_WORD) --tw;  // one word across cur_pos
    tf.word_total = tw;
    tf.line_total = tl;
  }
  return {back.words + 1, tf.word_total, back.lines + 1, tf.line_total};
}

namespace {

void ensure_totals() {
  if (tf.word_total < 0 || tf.line_total < 0) word_position(0);
}

int64_t last_byte() { return tf.size > 0 ? tf.size - 1 : 0; }

}  // namespace

int64_t get_word_offset(int64_t n_word) {
  ensure_totals();
  if (n_word <= 0) return -1;
  if (n_word >= tf.word_total) return last_byte();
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
  if (n_line >= tf.line_total) return last_byte();
  const Classes cls;
  ByteFinder lf;  // the bytes that read as a line feed under the mask
  for (int b = 0; b < 256; ++b)
    if (cls.of[b] == C_LF) lf.add(static_cast<unsigned char>(b));
  int64_t feeds = 0;
  if (n_line > 1)
    scan_forward(0, [&](const unsigned char* p, int64_t n, int64_t) {
      lf.start(p, static_cast<size_t>(n));
      for (size_t i = lf.next(0); i < static_cast<size_t>(n); i = lf.next(i + 1))
        if (++feeds == n_line - 1) return Used{static_cast<int64_t>(i) + 1, true};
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

  // The raw bytes that can start a match under the mask: the first
  // character in both of its forms (and, in 7-bit mode, with the eighth bit
  // set).  A carriage return never starts one: the reading layer hides it.
  ByteFinder first_bytes(int mask) const {
    ByteFinder f;
    for (int b = 0; b < 256; ++b)
      if (b != '\r' && at(0, b & mask)) f.add(static_cast<unsigned char>(b));
    return f;
  }

  // Whether the rest of the pattern follows the start byte p[at] inside the
  // piece [p, p + n): 1 yes, 0 no, -1 when the piece cannot tell (it ends,
  // or holds a carriage return, before the pattern does).
  int rest_in_piece(const unsigned char* p, int64_t n, int64_t at, int mask) const {
    if (at + len > n) return -1;
    for (int i = 1; i < len; ++i) {
      unsigned char c = p[at + i];
      if (c == '\r') return -1;
      if (!this->at(i, c & mask)) return 0;
    }
    return 1;
  }
};

// Counts the start positions a scan tries and calls the poll function at
// every POLL_EVERY-th of them.
struct Poller {
  poll_func_t fn;
  int64_t count = 0;
  // Start positions left until the next call (or "unbounded" without one).
  int64_t left() const { return fn ? POLL_EVERY - count % POLL_EVERY : INT64_MAX; }
  // Counts n more positions; true when the last of them is a poll point.
  bool take(int64_t n) {
    if (fn == nullptr) return false;
    count += n;
    return count % POLL_EVERY == 0;
  }
};

}  // namespace

int64_t search_file(int64_t offset, const char* string, poll_func_t poll_func) {
  if (tf.size == 0) return -1;
  Pattern pat(string);
  if (pat.len == 0) return offset;
  set_current_offset(offset);
  clamp_offset();
  const int64_t span = tf.size - offset;
  const int mask = tf.char_mask;
  ByteFinder first = pat.first_bytes(mask);
  ByteFinder cr;
  cr.add('\r');
  Poller poll{poll_func};
  // Aborted at the poll after `o` bytes of the piece, the last one tried.
  auto aborted_at = [&](int64_t off, int64_t o) {
    return span > 0 && poll_func(static_cast<int>((off + o - offset) * 100 / span)) != 0;
  };
  bool aborted = false;
  for (int64_t from = tf.current_offset; from < tf.size;) {
    // The next start of a match, or of a possible one that the piece alone
    // cannot confirm (checked with rest_matches below).
    int64_t start = -1;
    bool confirmed = false;
    scan_forward(from, [&](const unsigned char* p, int64_t n, int64_t off) {
      first.start(p, static_cast<size_t>(n));
      cr.start(p, static_cast<size_t>(n));
      int64_t i = 0;
      while (i < n) {
        // Bytes up to the next carriage return all count as start positions.
        int64_t end = static_cast<int64_t>(cr.next(static_cast<size_t>(i)));
        while (i < end) {
          int64_t lim = poll.left() >= end - i ? end : i + poll.left();
          int64_t at = std::min(static_cast<int64_t>(first.next(static_cast<size_t>(i))), lim);
          if (at < lim) {
            if (poll.take(at + 1 - i) && aborted_at(off, at + 1)) {
              aborted = true;
              return Used{at + 1, true};
            }
            int r = pat.rest_in_piece(p, n, at, mask);
            if (r != 0) {
              start = off + at;
              confirmed = r > 0;
              return Used{at + 1, true};
            }
            i = at + 1;
          } else {
            if (poll.take(lim - i) && aborted_at(off, lim)) {
              aborted = true;
              return Used{lim, true};
            }
            i = lim;
          }
        }
        if (i < n) ++i;  // the carriage return
      }
      return Used{n, false};
    });
    if (aborted) return offset;
    if (start < 0) break;
    if (confirmed) {
      set_current_offset(start + pat.len);
      return start;
    }
    if (pat.rest_matches()) return start;
    from = start + 1;
  }
  return -1;
}

int64_t reverse_search_file(int64_t offset, const char* string,
                            poll_func_t poll_func) {
  if (tf.size == 0) return -1;
  Pattern pat(string);
  if (pat.len == 0) return offset;
  int64_t start = offset;
  if (start >= tf.size - pat.len) start = tf.size - pat.len;
  if (start < 0) return -1;  // the pattern is longer than the file
  const int mask = tf.char_mask;
  ByteFinder first = pat.first_bytes(mask);
  ByteFinder cr;
  cr.add('\r');
  Poller poll{poll_func};
  // Aborted at the poll at byte o of the piece, the last one tried.
  auto aborted_at = [&](int64_t off, int64_t o) {
    return offset > 0 && poll_func(static_cast<int>((offset - (off + o)) * 100 / offset)) != 0;
  };
  bool aborted = false;
  for (int64_t before = start + 1; before > 0;) {
    // The nearest start of a match before `before`, or of a possible one
    // that the piece alone cannot confirm.
    int64_t here = -1;
    bool confirmed = false;
    scan_backward(before, [&](const unsigned char* p, int64_t n, int64_t off) {
      first.start(p, static_cast<size_t>(n));
      cr.start(p, static_cast<size_t>(n));
      int64_t i = n;  // bytes [0, i) are left to try, from the end
      while (i > 0) {
        // Bytes after the previous carriage return all count as start
        // positions.
        size_t c = cr.prev(static_cast<size_t>(i));
        int64_t begin = c == SIZE_MAX ? 0 : static_cast<int64_t>(c) + 1;
        while (i > begin) {
          int64_t lim = poll.left() >= i - begin ? begin : i - poll.left();
          size_t f = first.prev(static_cast<size_t>(i));
          int64_t at = f == SIZE_MAX ? -1 : static_cast<int64_t>(f);
          if (at < lim) at = -1;
          if (at >= 0) {
            if (poll.take(i - at) && aborted_at(off, at)) {
              aborted = true;
              return Used{n - at, true};
            }
            int r = pat.rest_in_piece(p, n, at, mask);
            if (r != 0) {
              here = off + at;
              confirmed = r > 0;
              return Used{n - at, true};
            }
            i = at;
          } else {
            if (poll.take(i - lim) && aborted_at(off, lim)) {
              aborted = true;
              return Used{n - lim, true};
            }
            i = lim;
          }
        }
        if (i > 0) --i;  // the carriage return
      }
      return Used{n, false};
    });
    if (aborted) return offset;
    if (here < 0) break;
    if (confirmed) {
      set_current_offset(here + pat.len);
      return here;
    }
    set_current_offset(here + 1);
    if (pat.rest_matches()) return here;
    before = here;
  }
  return -1;
}
