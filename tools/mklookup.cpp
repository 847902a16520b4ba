// mklookup: builds the word lookup database of a disc.
//
//   mklookup [options] DISC_DIR OUTPUT
//
// Indexes every word (run of ASCII letters and digits, lower-cased) of the
// text files below DISC_DIR.  Files are numbered in a sorted walk of the tree
// and grouped into consecutive blocks; for each word the hash table records
// the blocks that hold it, in the smallest form that fits: one block, two
// blocks, a packed list of blocks, or a bitmap of all blocks.
//
// Options:
//   -p N   hash table slots (rounded up to a prime; must exceed the number
//          of words).  Default: about four slots per word.
//   -f N   files per block.  Default: as few as keep the blocks within 4096.
//   -l N   words found in 3..N blocks get a block list, more get a bitmap.
//          Default: a list where it is no larger than a bitmap.
//   -m N   shortest word indexed (default 1).
//   -r     a Rock Ridge disc: files and directories listed in their
//          directory's "00_trans.tbl" are recorded by their long names.
//   -q     quiet: no summary.
//
// Binary files (a NUL byte in the first 4 KB), translation files (".trn"),
// the "00_trans.tbl" tables, temporary indexes ("._qx") and the output
// itself are left out.  Words that share a home slot and a 6-bit check
// value share one entry holding the blocks of all of them (the reader could
// not tell them apart); their searches scan a few more files.
//
// The summary line (stdout) counts the entries of each kind and the longest
// probe chain, so tests can check that a database exercises what they need.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "../view/lookup.h"
#include "dospath.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  long prime = 0;
  long files_per_block = 0;
  long list_max = -1;
  size_t min_len = 1;
  bool quiet = false;
  bool rock_ridge = false;
  fs::path root, output;
};

struct Dir {
  int parent;
  std::string name;
};

struct FileRec {
  int dir;
  std::string name;
};

struct Word {
  std::string text;
  std::vector<int> blocks;  // ascending
  lk_hash hv;
};

// One hash entry: the blocks of one word, or of several words that the
// reader cannot tell apart (same check value on a shared probe path); the
// search of any of them then scans the union and finds its own lines.
struct Entry {
  std::vector<int> blocks;
  bool one_block;     // checked on the 16-bit value, else the 6-bit one
  uint32_t rehash6;
  uint32_t rehash16;
  uint32_t slot;
  int words = 1;
};


// Ends the run with an exit status; main returns it.
struct EndRun {
  int status;
};

[[noreturn]] void fail(const std::string& msg) {
  std::fprintf(stderr, "mklookup: %s\n", msg.c_str());
  throw EndRun{1};
}

[[noreturn]] void usage(FILE* out = stderr, int status = 2) {
  std::fprintf(out,
               "usage: mklookup [-p slots] [-f files-per-block] [-l list-max] [-m min-len] [-r] [-q] "
               "DISC_DIR OUTPUT\n");
  throw EndRun{status};
}

// Writes `data` as the file `path` through a temporary file beside it, so a
// failed write (a full disc) leaves whatever was at `path` as it was.  An
// existing file keeps its permissions; a link is followed.
void write_whole(const fs::path& path, const std::vector<unsigned char>& data) {
  std::error_code ec;
  fs::path dest = fs::exists(path, ec) ? fs::canonical(path, ec) : path;
  if (ec) dest = path;
  mode_t mode;
  struct stat st;
  if (stat(dest.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string temp = dest.string() + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) fail("cannot create " + path.string() + ": " + std::strerror(errno));
  FILE* f = fdopen(fd, "wb");
  bool written = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
  if (f ? std::fclose(f) != 0 : close(fd) != 0) written = false;
  if (written && (chmod(temp.c_str(), mode) != 0 || std::rename(temp.c_str(), dest.c_str()) != 0))
    written = false;
  if (!written) {
    std::remove(temp.c_str());
    fail("cannot write " + path.string());
  }
}

bool is_prime(long n) {
  if (n < 2) return false;
  for (long d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

long next_prime(long n) {
  while (!is_prime(n)) ++n;
  return n;
}

bool looks_like_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char buf[4096];
  in.read(buf, sizeof buf);
  std::streamsize n = in.gcount();
  return std::find(buf, buf + n, '\0') == buf + n;
}

bool is_word_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void words_of(const fs::path& p, size_t min_len, std::set<std::string>& out) {
  std::ifstream in(p, std::ios::binary);
  std::string w;
  char c;
  auto flush = [&] {
    if (w.size() >= min_len) out.insert(w.substr(0, 255));
    w.clear();
  };
  while (in.get(c)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (is_word_char(u)) {
      w += static_cast<char>((u >= 'A' && u <= 'Z') ? u + 32 : u);
    } else {
      flush();
    }
  }
  flush();
}

// The long names of a directory's "00_trans.tbl" (kind F or D lines:
// "K SHORTNAME<blanks to column 35><tab>long name"), by upper-cased short
// name.
std::map<std::string, std::string> long_names(const fs::path& dir) {
  std::map<std::string, std::string> names;
  std::error_code ec;
  fs::path table;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (strcasecmp(e.path().filename().c_str(), "00_trans.tbl") == 0) table = e.path();
  if (table.empty()) return names;
  std::ifstream in(table, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 38 || (line[0] != 'F' && line[0] != 'D') || line[1] != ' ' || line[36] != '\t')
      continue;
    std::string short_name = line.substr(2, 34);
    while (!short_name.empty() && static_cast<unsigned char>(short_name.back()) <= ' ') short_name.pop_back();
    for (char& c : short_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    names.emplace(short_name, line.substr(37));
  }
  return names;
}

bool skipped_file(const std::string& name) {
  return host::ends_with_nocase(name, "._qx") || host::ends_with_nocase(name, ".trn") ||
         strcasecmp(name.c_str(), "00_trans.tbl") == 0;
}

// Walks the tree in sorted order: directories get numbers 1.., files are
// listed in walk order.  With rock_ridge, names come from the tables.
void walk(const fs::path& dir, int dir_no, const fs::path& skip, bool rock_ridge,
          std::vector<Dir>& dirs, std::vector<FileRec>& files, std::vector<fs::path>& paths) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) entries.push_back(e);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  std::map<std::string, std::string> longs;
  if (rock_ridge) longs = long_names(dir);
  auto recorded = [&](const std::string& name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = longs.find(key);
    return it == longs.end() ? name : it->second;
  };
  for (const auto& e : entries) {
    std::string name = e.path().filename().string();
    if (e.is_regular_file(ec) && !e.is_symlink(ec)) {
      if (fs::equivalent(e.path(), skip, ec)) continue;
      if (skipped_file(name) || !looks_like_text(e.path())) continue;
      files.push_back({dir_no, recorded(name)});
      paths.push_back(e.path());
    }
  }
  for (const auto& e : entries) {
    if (e.is_directory(ec) && !e.is_symlink(ec)) {
      if (dirs.size() >= 32767) fail("too many directories");
      dirs.push_back({dir_no, recorded(e.path().filename().string())});
      walk(e.path(), static_cast<int>(dirs.size()) - 1, skip, rock_ridge, dirs, files, paths);
    }
  }
}

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

std::vector<int> merged(const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<int> out;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Places every word in a table of `prime` slots, probing as the reader
// does.  One-block words go first: they carry a 16-bit check, so words
// placed later seldom mistake them for their own.  A word whose probe meets
// a look-alike entry of the 6-bit kind joins that entry.  False when a word
// finds no free slot, or meets a look-alike it cannot join.
bool place(const std::vector<Word>& words, uint32_t prime, std::vector<Entry>& entries,
           int& longest) {
  std::vector<int32_t> owner(prime, -1);
  entries.clear();
  longest = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Word& w : words) {
      bool one = w.blocks.size() == 1;
      if (one != (pass == 0)) continue;
      uint32_t h = w.hv.h % prime;
      uint16_t i = 0;
      bool done = false;
      for (uint32_t tries = 0; tries < prime && !done; ++tries) {
        int32_t g = owner[h];
        if (g < 0) {
          owner[h] = static_cast<int32_t>(entries.size());
          entries.push_back({w.blocks, one, w.hv.rehash6, w.hv.rehash16, h, 1});
          longest = std::max(longest, static_cast<int>(tries) + 1);
          done = true;
          break;
        }
        Entry& e = entries[static_cast<size_t>(g)];
        bool looks_alike = e.one_block ? e.rehash16 == w.hv.rehash16 : e.rehash6 == w.hv.rehash6;
        if (looks_alike) {
          if (!e.one_block && !one) {
            e.blocks = merged(e.blocks, w.blocks);
          } else if (!(e.one_block && one && e.blocks == w.blocks)) {
            return false;
          }
          ++e.words;
          longest = std::max(longest, static_cast<int>(tries) + 1);
          done = true;
          break;
        }
        h = static_cast<uint32_t>((static_cast<uint64_t>(h) + w.hv.rehash6 + i) % prime);
        ++i;
      }
      if (!done) return false;
    }
  }
  return true;
}

}  // namespace

static int run(int argc, char** argv) {
  Options opt;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> long {
      if (i + 1 >= argc) usage();
      char* end = nullptr;
      long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end != '\0' || v < 0) usage();
      return v;
    };
    if (a == "--version") {
      std::printf("mklookup %s\n", PROJECT_VERSION);
      return 0;
    } else if (a == "--help" || a == "-h") {
      usage(stdout, 0);
    } else if (a == "-p") {
      opt.prime = value();
    } else if (a == "-f") {
      opt.files_per_block = value();
    } else if (a == "-l") {
      opt.list_max = value();
    } else if (a == "-m") {
      opt.min_len = static_cast<size_t>(value());
    } else if (a == "-q") {
      opt.quiet = true;
    } else if (a == "-r") {
      opt.rock_ridge = true;
    } else if (!a.empty() && a[0] == '-') {
      usage();
    } else {
      args.push_back(a);
    }
  }
  if (args.size() != 2) usage();
  opt.root = args[0];
  opt.output = args[1];
  if (!fs::is_directory(opt.root)) fail(opt.root.string() + " is not a directory");
  if (opt.min_len == 0) opt.min_len = 1;

  // Files and directories.
  std::vector<Dir> dirs{{0, ""}};  // directory 0 is the root
  std::vector<FileRec> files;
  std::vector<fs::path> paths;
  walk(opt.root, 0, opt.output, opt.rock_ridge, dirs, files, paths);
  if (files.empty()) fail("no text files below " + opt.root.string());

  // Words and the files that hold them.
  std::map<std::string, std::vector<int>> word_files;
  for (size_t f = 0; f < paths.size(); ++f) {
    std::set<std::string> ws;
    words_of(paths[f], opt.min_len, ws);
    for (const auto& w : ws) word_files[w].push_back(static_cast<int>(f));
  }
  if (word_files.empty()) fail("no words found");

  std::vector<Word> words;
  words.reserve(word_files.size());
  for (auto& [text, fl] : word_files) words.push_back({text, {}, hash2(text.c_str())});

  long prime = opt.prime > 0 ? opt.prime : static_cast<long>(words.size()) * 4 + 7;
  prime = next_prime(prime);
  if (prime <= static_cast<long>(words.size()))
    fail("-p must exceed the number of words (" + std::to_string(words.size()) + ")");

  // Blocks: consecutive runs of the file table.  Without -f, blocks are
  // made larger until the bitmaps and lists fit below 16 MiB.
  long fpb = opt.files_per_block;
  if (fpb <= 0) fpb = std::max<long>(1, (static_cast<long>(files.size()) + LK_MAX_BLOCKS - 1) / LK_MAX_BLOCKS);
  long num_blocks = 0, bytes_per_bitmap = 0;
  std::vector<unsigned char> lists, bitmaps;
  std::vector<Entry> entries;
  std::vector<uint32_t> kinds;
  std::vector<long> payload_off;
  int counts[4] = {0, 0, 0, 0};
  int longest = 0;
  const long payload_limit = (1L << 24) - LK_HEADER_SIZE;  // offsets have 24 bits
  for (;;) {
    num_blocks = (static_cast<long>(files.size()) + fpb - 1) / fpb;
    if (num_blocks > LK_MAX_BLOCKS) fail("more than 4096 blocks; use a larger -f");
    bytes_per_bitmap = (num_blocks + 7) / 8;
    long list_max = opt.list_max;
    if (list_max < 0) {
      // A list of n blocks takes 3(n+1)/2 bytes: use it while no larger than a bitmap.
      list_max = 2;
      while (list_max + 1 <= LK_MAX_LIST_BLOCKS && (3 * (list_max + 2) + 1) / 2 <= bytes_per_bitmap) ++list_max;
    }
    list_max = std::min<long>(list_max, LK_MAX_LIST_BLOCKS);

    size_t k = 0;
    for (auto& [text, fl] : word_files) {
      Word& w = words[k++];
      w.blocks.clear();
      for (int f : fl) {
        int block = static_cast<int>(f / fpb);
        if (w.blocks.empty() || w.blocks.back() != block) w.blocks.push_back(block);
      }
    }
    for (int attempt = 0;; ++attempt) {
      if (place(words, static_cast<uint32_t>(prime), entries, longest)) break;
      if (opt.prime > 0 || attempt > 50) fail("cannot place every word in " + std::to_string(prime) + " slots");
      prime = next_prime(prime + prime / 8 + 1);
    }

    lists.clear();
    bitmaps.clear();
    kinds.assign(entries.size(), 0);
    payload_off.assign(entries.size(), -1);
    std::fill(std::begin(counts), std::end(counts), 0);
    // Entries with the same blocks share one list or bitmap.
    std::map<std::vector<int>, long> shared_lists, shared_bitmaps;
    for (size_t e = 0; e < entries.size(); ++e) {
      const std::vector<int>& blocks = entries[e].blocks;
      size_t n = blocks.size();
      uint32_t kind;
      if (entries[e].one_block) {
        kind = LK_KIND_ONE;
      } else if (n == 2) {
        kind = LK_KIND_TWO;
      } else if (static_cast<long>(n) <= list_max) {
        kind = LK_KIND_LIST;
        auto [it, fresh] = shared_lists.emplace(blocks, static_cast<long>(lists.size()));
        payload_off[e] = it->second;
        if (fresh) {
          std::vector<int> values{static_cast<int>(n)};
          values.insert(values.end(), blocks.begin(), blocks.end());
          size_t base = lists.size();
          lists.resize(base + (3 * values.size() + 1) / 2, 0);
          for (size_t v = 0; v < values.size(); ++v) {
            size_t p = base + 3 * v / 2;
            unsigned val = static_cast<unsigned>(values[v]) & 0xFFFu;
            if (v % 2 == 0) {
              lists[p] = static_cast<unsigned char>(val & 0xFF);
              lists[p + 1] = static_cast<unsigned char>((lists[p + 1] & 0xF0) | (val >> 8));
            } else {
              lists[p] = static_cast<unsigned char>((lists[p] & 0x0F) | ((val & 0x0F) << 4));
              lists[p + 1] = static_cast<unsigned char>(val >> 4);
            }
          }
        }
      } else {
        kind = LK_KIND_BITMAP;
        auto [it, fresh] = shared_bitmaps.emplace(blocks, static_cast<long>(bitmaps.size()));
        payload_off[e] = it->second;
        if (fresh) {
          size_t base = bitmaps.size();
          bitmaps.resize(base + static_cast<size_t>(bytes_per_bitmap), 0);
          for (int b : blocks) bitmaps[base + static_cast<size_t>(b / 8)] |= static_cast<unsigned char>(1u << (b % 8));
        }
      }
      kinds[e] = kind;
      counts[kind]++;
    }
    if (static_cast<long>(lists.size() + bitmaps.size()) <= payload_limit) break;
    if (opt.files_per_block > 0) fail("block lists and bitmaps pass 16 MiB; use a larger -f");
    fpb *= 2;
  }
  int shared_entries = 0;
  for (const Entry& e : entries) shared_entries += e.words > 1;

  std::vector<unsigned char> strings;
  std::vector<uint32_t> dir_rel(dirs.size(), 0), file_rel(files.size(), 0);
  auto add_record = [&](int number, const std::string& name) {
    uint32_t at = static_cast<uint32_t>(strings.size());
    uint16_t n = static_cast<uint16_t>(static_cast<int16_t>(number));
    strings.push_back(static_cast<unsigned char>(n & 0xFF));
    strings.push_back(static_cast<unsigned char>(n >> 8));
    strings.insert(strings.end(), name.begin(), name.end());
    strings.push_back(0);
    return at;
  };
  for (size_t d = 1; d < dirs.size(); ++d) dir_rel[d] = add_record(dirs[d].parent, dirs[d].name);
  for (size_t f = 0; f < files.size(); ++f) file_rel[f] = add_record(files[f].dir, files[f].name);

  // Layout: header, block lists, bitmaps (their offsets must stay below
  // 16 MiB), hash table, block table, file table, directory table, strings.
  uint32_t prime_u = static_cast<uint32_t>(prime);
  long lists_off = LK_HEADER_SIZE;
  long bitmaps_off = lists_off + static_cast<long>(lists.size());
  long hash_off = bitmaps_off + static_cast<long>(bitmaps.size());
  long block_off = hash_off + 4 * prime;
  long file_off = block_off + 4 * num_blocks;
  long dir_off = file_off + 4 * static_cast<long>(files.size());
  long strings_off = dir_off + 4 * static_cast<long>(dirs.size());
  long total = strings_off + static_cast<long>(strings.size());
  if (total > INT32_MAX) fail("database too large");
  std::vector<uint32_t> table(prime_u, 0);
  for (size_t e = 0; e < entries.size(); ++e) {
    const Entry& en = entries[e];
    uint32_t entry;
    if (kinds[e] == LK_KIND_ONE) {
      entry = (1u << 30) | (en.rehash16 << 12) | static_cast<uint32_t>(en.blocks[0]);
    } else if (kinds[e] == LK_KIND_TWO) {
      entry = (2u << 30) | (en.rehash6 << 24) | (static_cast<uint32_t>(en.blocks[1]) << 12) |
              static_cast<uint32_t>(en.blocks[0]);
    } else if (kinds[e] == LK_KIND_LIST) {
      entry = (3u << 30) | (en.rehash6 << 24) | static_cast<uint32_t>(lists_off + payload_off[e]);
    } else {
      entry = (en.rehash6 << 24) | static_cast<uint32_t>(bitmaps_off + payload_off[e]);
    }
    table[en.slot] = entry;
  }

  std::vector<unsigned char> out(static_cast<size_t>(total), 0);
  int32_t hdr[20] = {
      0x424B4C51,  // "QLKB"
      LK_HEADER_SIZE,
      static_cast<int32_t>(total),
      static_cast<int32_t>(words.size()),
      static_cast<int32_t>(dirs.size() - 1),
      static_cast<int32_t>(files.size()),
      static_cast<int32_t>(num_blocks),
      static_cast<int32_t>(strings.size()),
      static_cast<int32_t>(prime),
      static_cast<int32_t>(4 * prime),
      static_cast<int32_t>(bytes_per_bitmap),
      static_cast<int32_t>(lists.size()),
      static_cast<int32_t>(bitmaps.size()),
      static_cast<int32_t>(block_off),
      static_cast<int32_t>(dir_off),
      static_cast<int32_t>(file_off),
      static_cast<int32_t>(strings_off),
      static_cast<int32_t>(hash_off),
      static_cast<int32_t>(lists_off),
      static_cast<int32_t>(bitmaps_off),
  };
  for (int i = 0; i < 20; ++i) put32(out, static_cast<size_t>(4 * i), static_cast<uint32_t>(hdr[i]));
  for (uint32_t s = 0; s < prime_u; ++s) put32(out, static_cast<size_t>(hash_off) + 4 * s, table[s]);
  for (long b = 0; b < num_blocks; ++b)
    put32(out, static_cast<size_t>(block_off + 4 * b), static_cast<uint32_t>(b * fpb));
  for (size_t f = 0; f < files.size(); ++f)
    put32(out, static_cast<size_t>(file_off) + 4 * f, static_cast<uint32_t>(strings_off) + file_rel[f]);
  for (size_t d = 1; d < dirs.size(); ++d)
    put32(out, static_cast<size_t>(dir_off) + 4 * d, static_cast<uint32_t>(strings_off) + dir_rel[d]);
  std::copy(lists.begin(), lists.end(), out.begin() + lists_off);
  std::copy(bitmaps.begin(), bitmaps.end(), out.begin() + bitmaps_off);
  std::copy(strings.begin(), strings.end(), out.begin() + strings_off);

  write_whole(opt.output, out);

  if (!opt.quiet) {
    std::printf(
        "%zu files in %ld blocks, %zu directories, %zu words, entries: one-block %d, two-block %d, "
        "list %d, bitmap %d; %ld slots, longest probe chain %d, %d shared entries, %ld bytes\n",
        files.size(), num_blocks, dirs.size() - 1, words.size(), counts[LK_KIND_ONE],
        counts[LK_KIND_TWO], counts[LK_KIND_LIST], counts[LK_KIND_BITMAP], prime, longest,
        shared_entries, total);
  }
  return 0;
}

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const EndRun& end) {
    return end.status;
  }
}
