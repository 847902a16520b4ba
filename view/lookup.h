// Word search over the disc's lookup database.  A search run writes a report
// of the matching lines of every file the database lists for the word; runs
// stop early at a report size limit or when the poll callback asks, and a
// later run for the same word resumes after the last file searched.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Path of the database's directory 0 (the disc's drive, "D:").  The pointer
// is kept, not the text.
void set_file_prefix(const char* path_prx);

// Report size (bytes) after which a run stops.
void set_fsize_limit(long max_size);

// Called after each searched file with the matching lines written in this
// run and the report's size; a non-zero result stops the run.
void set_poll_func(int (*poll_func)(int, long));

// The next run starts a new word.
void new_lkword();

// Non-zero when the last run stopped before every listed file was searched.
int more_occur();

// File name of this run's report ("lk1a2b3c._qx"): the same for the whole
// run, different for every run, so two runs sharing a directory for their
// reports never remove or read each other's.
const char* lookup_report_name();

// One search run: for a new word (after new_lkword) from the first listed
// file, else resuming the current word (arg_word is then ignored).  Returns
// the number of matching lines written.
int lk_extern_hook(FILE* fout, const char* arg_word, const char* datafile);

// Where a search run without a database takes its files from.
struct lk_file_source {
  virtual ~lk_file_source() = default;
  // Back to the first file (a new word).
  virtual void restart() = 0;
  // The path of the next file to search; false when none is left.
  virtual bool next(std::string& path) = 0;
};

// One search run over the files of `source` instead of those a database
// lists, with the same report, limit, poll and resumption as lk_extern_hook.
int lk_files_hook(FILE* fout, const char* arg_word, lk_file_source& source);

// ------------------------------------------------------- database format
// Shared with the database builder.

constexpr int32_t LK_HEADER_SIZE = 80;
constexpr int32_t LK_MAX_BLOCKS = 4096;
constexpr int LK_BITMAP_BYTES = 512;
constexpr int LK_LIST_BYTES = 512;
constexpr int LK_MAX_LIST_BLOCKS = 340;
constexpr int LK_RECORD_BYTES = 300;

// Hash entry kinds (bits 31-30).
constexpr uint32_t LK_KIND_BITMAP = 0u;
constexpr uint32_t LK_KIND_ONE = 1u;
constexpr uint32_t LK_KIND_TWO = 2u;
constexpr uint32_t LK_KIND_LIST = 3u;

struct lk_hash {
  uint32_t h;         // hash value; the home slot is h % hash_prime
  uint32_t r;         // second value
  uint32_t rehash6;   // r % 61
  uint32_t rehash16;  // r % 65521
};

// The database's hash of a word (lower-cased before hashing).
inline lk_hash hash2(const char* word) {
  unsigned char low[256];
  size_t n = 0;
  for (; word[n] != '\0' && n < sizeof low - 1; ++n) {
    unsigned char c = static_cast<unsigned char>(word[n]);
    low[n] = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
  }
  low[n] = 0;
  // Characters count as signed bytes widened to 32 bits.
  auto ch = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(low[i])));
  };
  uint32_t h = (ch(0) << 16) + (n > 0 ? ch(1) << 8 : 0u);
  uint32_t r = h;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = ch(i);
    unsigned s = static_cast<unsigned>(i % 32);
    h = h + (c << s) + c;
    h = h ^ (h >> s);
  }
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = ch(i);
    h = (h << 4) + c;
    uint32_t g = h & 0xF0000000u;
    h ^= g;
    h ^= g >> 24;
    r ^= h;
  }
  return lk_hash{h, r, r % 61u, r % 65521u};
}
