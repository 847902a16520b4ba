// Word search over the disc's lookup database.  A search run writes a report
// of the matching lines of every file the database lists for the word; runs
// stop early at a report size limit or when the poll callback asks, and a
// later run for the same word resumes after the last file searched.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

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

// The database header: twenty little-endian 32-bit fields.
struct lk_header {
  int32_t magic;
  int32_t header_size;
  int32_t filesize;
  int32_t num_words;
  int32_t num_dirs;
  int32_t num_files;
  int32_t num_blocks;
  int32_t strings_size;
  int32_t hash_prime;
  int32_t hash_table_size;
  int32_t bytes_per_bitmap;
  int32_t filelists_size;
  int32_t bitmaps_size;
  int32_t block_table_offset;
  int32_t dir_table_offset;
  int32_t file_table_offset;
  int32_t strings_offset;
  int32_t hash_table_offset;
  int32_t filelists_offset;
  int32_t bitmaps_offset;
};
static_assert(sizeof(lk_header) == LK_HEADER_SIZE);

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

// ------------------------------------------------------------ searching

// Where a search run without a database takes its files from.
struct lk_file_source {
  virtual ~lk_file_source() = default;
  // Back to the first file (a new word).
  virtual void restart() = 0;
  // The path of the next file to search; false when none is left.
  virtual bool next(std::string& path) = 0;
};

// One word search: its settings, the word, the header read for it and
// where its last run stopped, kept from one run to the next.  Searches are
// independent objects.  A new one starts a new word; its report limit is 0
// bytes (a run stops after the first file with a match) until set.
class WordSearch {
 public:
  // Path of the database's directory 0 (the disc's drive, "D:").
  void set_file_prefix(std::string path_prx) { file_prx_ = std::move(path_prx); }

  // Report size (bytes) after which a run stops.
  void set_fsize_limit(long max_size) { fsize_max_ = static_cast<int32_t>(max_size); }

  // Called after each searched file with the matching lines written in this
  // run and the report's size; a non-zero result stops the run.
  void set_poll_func(int (*poll_func)(int, long)) { poll_func_ = poll_func; }

  // The next run starts a new word.
  void new_lkword() { new_word_ = true; }

  // True when the last run stopped before every listed file was searched.
  bool more_occur() const { return index_full_; }

  // One search run: for a new word (after new_lkword) from the first listed
  // file, else resuming the current word (arg_word is then ignored).
  // Returns the number of matching lines written.
  int lk_extern_hook(FILE* fout, const char* arg_word, const char* datafile);

  // One search run over the files of `source` instead of those a database
  // lists, with the same report, limit, poll and resumption.
  int lk_files_hook(FILE* fout, const char* arg_word, lk_file_source& source);

 private:
  friend class WordSearchRun;  // one run, in lookup.cpp

  std::string file_prx_;
  int32_t fsize_max_ = 0;
  int (*poll_func_)(int, long) = nullptr;

  std::string word_;          // lower-cased
  lk_header hdr_{};           // read by the word's first run
  uint32_t word_entry_ = 0;   // the word's hash entry; 0: nothing to search
  bool new_word_ = true;      // the next run starts the word afresh
  bool new_block_ = true;     // the current block starts at its first file
  int block_cursor_ = 0;      // position in the word's block sequence
  int file_cursor_ = 0;       // next file within the current block
  bool index_full_ = false;   // the last run stopped early
};

// File name of this program run's reports ("lk1a2b3c._qx"): different for
// every program run, so two programs sharing a directory for their reports
// never remove or read each other's.
std::string lookup_report_name();

