// -lh5- (and -lh4-), -lh6- and -lh7- unpacking: LZ77 with an 8192-, 32768-
// or 65536-byte window whose literals, match lengths and distances are coded
// with static Huffman codes sent in blocks.  The three methods differ only in
// the window and so in the distance-class alphabet (window bits + 1 classes:
// 14, 16, 17) and the width of its count field (4 bits for -lh5-, else 5).
//
// Every block starts with a header:
//   16 bits  number of literal-and-length symbols in the block (0 means 65536)
//   the code-length code  (19 symbols, 5-bit count field, zero-run field
//                          after the third length)
//   the literal-and-length code, its lengths coded with the code-length code
//                         (510 symbols, 9-bit count field)
//   the distance-class code (14/16/17 symbols, 4- or 5-bit count field)
// A count field of 0 is followed by one symbol in a field of the same width:
// the code then has that single symbol, which takes no bits at all.
//
// Decoding is table driven: a symbol is found with one lookup of the next
// 12 bits (literal-and-length) or 8 bits (the other two codes) in a table
// built from the code lengths; a longer code continues in a subtable indexed
// by the following bits.  Input comes through a 64-bit bit buffer.  The
// output buffer also serves as the window.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codec.h"
#include "crc.h"
#include "lzh_io.h"

namespace {

constexpr unsigned kMaxWindow = 65536;  // largest dictionary (-lh7-)
constexpr unsigned kLitLenSyms = 510;   // 0-255 literals, 256-509 lengths 3-256
constexpr unsigned kMaxMatch = 256;     // longest match
constexpr unsigned kLenSyms = 19;       // code-length code (and room for the
                                        // at most 17 distance classes)
constexpr unsigned kMaxCodeLen = 16;

// A decode-table entry is either a symbol, bits 0-15, with its code length in
// bits 16-23, or (kSubtable set) the index of the subtable in bits 0-15 that
// the rest of a longer code is looked up in.  Every subtable has
// 2^(16 - main bits) entries, enough for codes of up to 16 bits.
constexpr uint32_t kSubtable = 0x80000000u;

// A decode table: `main_bits` lookup bits, then subtables.
template <unsigned kMainBits, unsigned kSyms>
struct DecodeTable {
  static constexpr unsigned kSubBits = kMaxCodeLen - kMainBits;
  // The main table plus, at worst, one subtable per symbol.
  uint32_t entry[(1u << kMainBits) + kSyms * (1u << kSubBits)];

  // Fills every entry with one symbol that takes no bits (a one-symbol code,
  // or a code without any symbol, which decodes as symbol 0).
  void set_single(unsigned sym) {
    for (unsigned i = 0; i < (1u << kMainBits); i++) entry[i] = sym;
  }

  // Builds the table of the canonical code with these lengths (shorter codes
  // first, equal lengths in symbol order).  The lengths must form a complete
  // code, or all be zero; anything else is a bad table.
  bool build(const uint8_t* len) {
    unsigned count[kMaxCodeLen + 1] = {};
    for (unsigned s = 0; s < kSyms; s++) count[len[s]]++;
    uint32_t space = 0;
    for (unsigned l = 1; l <= kMaxCodeLen; l++) space += count[l] << (kMaxCodeLen - l);
    if (space == 0) {
      set_single(0);
      return true;
    }
    if (space != (1u << kMaxCodeLen)) return false;
    std::fill_n(entry, 1u << kMainBits, 0u);
    uint32_t next[kMaxCodeLen + 2];
    next[1] = 0;
    for (unsigned l = 1; l <= kMaxCodeLen; l++) next[l + 1] = (next[l] + count[l]) << 1;
    unsigned subtables = 0;
    for (unsigned s = 0; s < kSyms; s++) {
      unsigned l = len[s];
      if (l == 0) continue;
      uint32_t code = next[l]++;
      uint32_t value = s | (uint32_t(l) << 16);
      if (l <= kMainBits) {
        uint32_t first = code << (kMainBits - l);
        std::fill_n(entry + first, 1u << (kMainBits - l), value);
      } else {
        uint32_t prefix = code >> (l - kMainBits);
        if (!(entry[prefix] & kSubtable)) {
          entry[prefix] = kSubtable | ((1u << kMainBits) + subtables * (1u << kSubBits));
          subtables++;
        }
        uint32_t base = entry[prefix] & 0xFFFF;
        uint32_t low = code & ((1u << (l - kMainBits)) - 1);
        std::fill_n(entry + base + (low << (kMaxCodeLen - l)), 1u << (kMaxCodeLen - l), value);
      }
    }
    return true;
  }

  // The entry of the code at the top of the bit buffer `b`: its symbol in
  // bits 0-15, its length in bits 16-23.
  inline uint32_t lookup(uint64_t b) const {
    uint32_t e = entry[b >> (64 - kMainBits)];
    if (e & kSubtable) e = entry[(e & 0xFFFF) + ((b >> (64 - kMaxCodeLen)) & ((1u << kSubBits) - 1))];
    return e;
  }

  // Decodes one symbol; needs 16 bits in the bit buffer.
  inline unsigned decode(lzh::PackedInput& in) const {
    uint32_t e = lookup(in.buffer());
    in.consume((e >> 16) & 0xFF);
    return e & 0xFFFF;
  }
};

using LitLenTable = DecodeTable<12, kLitLenSyms>;
using SmallTable = DecodeTable<8, kLenSyms>;

// The code-length count field: 5 bits.
constexpr unsigned kLenCountBits = 5;
constexpr unsigned kLitLenCountBits = 9;

// Whole-member decoder state.
class Lh5Decoder {
 public:
  Lh5Decoder(FILE* in, uint64_t packed_size, unsigned window_bits)
      : in_(in, packed_size),
        dist_syms_(window_bits + 1),
        dist_count_bits_(window_bits > 13 ? 5 : 4) {}

  // Decodes into out[0, n); returns false on a bad table.
  bool decode(unsigned char* out, size_t n, size_t& produced, uint64_t history);

  lzh::PackedInput in_;
  bool before_start_ = false;  // a distance reached in front of the data

 private:
  bool read_block_header();
  template <class Table>
  int read_length_count(unsigned syms, unsigned count_bits, Table& table);
  bool read_small_lengths(unsigned syms, unsigned count_bits, int special);
  bool read_litlen_lengths();

  unsigned dist_syms_;        // distance classes of the method
  unsigned dist_count_bits_;  // width of their count field
  unsigned block_left_ = 0;  // symbols left in the block (with the count field's 0 = 65536)
  bool in_block_ = false;
  unsigned copy_len_ = 0;    // a match not yet finished at the end of the last call
  unsigned copy_dist_ = 0;

  uint8_t small_len_[kLenSyms];
  uint8_t litlen_len_[kLitLenSyms];
  SmallTable small_;    // the code-length code, then the distance-class code
  SmallTable lenlen_;   // kept apart so the distance code never overwrites it early
  LitLenTable litlen_;
};

// The count field that opens a code's lengths: how many lengths follow, or
// 0 for a code of one symbol, which follows in a field of the same width and
// which `table` then always gives.  -1 for a count or a symbol past the
// alphabet.  Once per code in a block, so off the symbol path.
template <class Table>
int Lh5Decoder::read_length_count(unsigned syms, unsigned count_bits, Table& table) {
  unsigned n = in_.get(count_bits);
  if (n == 0) {
    unsigned sym = in_.get(count_bits);
    if (sym >= syms) return -1;
    table.set_single(sym);
    return 0;
  }
  return n > syms ? -1 : int(n);
}

// Reads the lengths of the code-length or the distance-class code: a count
// field, then per symbol 3 bits, 7 extended by one for every further 1 bit;
// after the `special`th length a 2-bit count of zero lengths follows.
bool Lh5Decoder::read_small_lengths(unsigned syms, unsigned count_bits, int special) {
  SmallTable& table = (special >= 0) ? lenlen_ : small_;
  int count = read_length_count(syms, count_bits, table);
  if (count <= 0) return count == 0;
  unsigned n = unsigned(count);
  std::memset(small_len_, 0, sizeof small_len_);
  unsigned i = 0;
  while (i < n) {
    in_.refill();
    unsigned v = in_.peek(3);
    if (v < 7) {
      in_.consume(3);
    } else {
      in_.consume(3);
      // The unary extension: at most 10 more ones keep the length at 16.
      while (true) {
        if (in_.bits() < 1) in_.refill();
        unsigned bit = in_.peek(1);
        in_.consume(1);
        if (!bit) break;
        if (++v > kMaxCodeLen) return false;
      }
    }
    small_len_[i++] = uint8_t(v);
    if (int(i) == special) {
      unsigned zeros = in_.get(2);
      // The zero lengths may reach past the count, never past the alphabet
      // (at most index 6 of 19).
      while (zeros-- > 0 && i < syms) small_len_[i++] = 0;
    }
  }
  return table.build(small_len_);
}

// Reads the literal-and-length code lengths, coded with the code-length code.
bool Lh5Decoder::read_litlen_lengths() {
  int count = read_length_count(kLitLenSyms, kLitLenCountBits, litlen_);
  if (count <= 0) return count == 0;
  unsigned n = unsigned(count);
  std::memset(litlen_len_, 0, sizeof litlen_len_);
  unsigned i = 0;
  while (i < n) {
    in_.refill();
    unsigned c = lenlen_.decode(in_);
    if (c <= 2) {
      unsigned run = (c == 0) ? 1 : (c == 1) ? in_.get(4) + 3 : in_.get(kLitLenCountBits) + 20;
      if (i + run > kLitLenSyms) return false;
      i += run;  // already zero
    } else {
      litlen_len_[i++] = uint8_t(c - 2);
    }
  }
  return litlen_.build(litlen_len_);
}

bool Lh5Decoder::read_block_header() {
  block_left_ = in_.get(16);
  if (block_left_ == 0) block_left_ = 65536;
  if (!read_small_lengths(kLenSyms, kLenCountBits, 3)) return false;
  if (!read_litlen_lengths()) return false;
  if (!read_small_lengths(dist_syms_, dist_count_bits_, -1)) return false;
  in_block_ = true;
  return true;
}

// The distance of a match whose length was just decoded: its class by the
// distance code, then the bits below the class's leading one.  Needs 31
// bits in the buffer (at most 16 for the code, 15 more), which the 56 of a
// refill leave after a length code.
inline unsigned read_distance(lzh::PackedInput::Fast& f, const SmallTable& t) {
  uint32_t e = t.lookup(f.buf);
  f.consume((e >> 16) & 0xFF);
  unsigned cls = e & 0xFFFF;
  unsigned dist = cls;
  if (cls > 1) {
    dist = (1u << (cls - 1)) + f.peek(cls - 1);
    f.consume(cls - 1);
  }
  return dist + 1;
}

// Copies `len` bytes from `dist` back; overlapping copies repeat the pattern.
inline void copy_match(unsigned char* dst, unsigned dist, unsigned len) {
  const unsigned char* src = dst - dist;
  if (dist >= 8) {
    // Whole words; may write up to 7 bytes beyond dst + len (slack space).
    for (unsigned i = 0; i < len; i += 8) std::memcpy(dst + i, src + i, 8);
  } else {
    for (unsigned i = 0; i < len; i++) dst[i] = src[i];
  }
}

// The same for the fast loop, which leaves 16 bytes of room behind every
// match: whole 16-byte steps for far matches, a fill for runs of one byte.
inline void copy_match_fast(unsigned char* dst, unsigned dist, unsigned len) {
  const unsigned char* src = dst - dist;
  if (dist >= 16) {
    for (unsigned i = 0; i < len; i += 16) std::memcpy(dst + i, src + i, 16);
  } else if (dist >= 8) {
    for (unsigned i = 0; i < len; i += 8) std::memcpy(dst + i, src + i, 8);
  } else if (dist == 1) {
    std::memset(dst, src[0], len);
  } else {
    for (unsigned i = 0; i < len; i++) dst[i] = src[i];
  }
}

// Decodes up to n bytes at `out`, which is preceded by the window: `history`
// bytes of earlier output (the rest of the 65536 bytes before `out` are
// zeros).  Stops after n bytes; an unfinished match goes on in the next call.
bool Lh5Decoder::decode(unsigned char* out, size_t n, size_t& produced, uint64_t history) {
  size_t r = 0;
  if (copy_len_ > 0) {
    unsigned k = unsigned(std::min<size_t>(copy_len_, n));
    copy_match(out, copy_dist_, k);
    r = k;
    copy_len_ -= k;
  }
  // The hot loop works on a copy of the bit buffer held in locals (stores
  // to the output could otherwise alias it and force reloads).
  lzh::PackedInput::Fast f = in_.fast();
  auto refill = [&]() {
    if (!f.refill()) {
      in_.resume(f);
      in_.refill();
      f = in_.fast();
    }
  };
  // The fast loop runs while a whole match and a word of slack fit in the
  // chunk, and the bit buffer can be refilled with whole words.
  constexpr size_t kFastRoom = kMaxMatch + 16;
  const size_t fast_end = n > kFastRoom ? n - kFastRoom : 0;
  while (r < n) {
    if (block_left_ == 0 || !in_block_) {
      in_.resume(f);
      bool ok = read_block_header();
      f = in_.fast();
      if (!ok) {
        produced = r;
        in_.resume(f);
        return false;
      }
    }
    // The block's count stays in a local: stores to the output could
    // alias a member and force it back to memory after every byte.
    unsigned left = block_left_;
    while (r < fast_end && left > 0 && f.refill()) {
      // 56 bits are in the buffer: enough for three literals of at most 16
      // bits, or one length, its distance class and at most 15 extra bits.
      uint32_t e = litlen_.lookup(f.buf);
      f.consume((e >> 16) & 0xFF);
      left--;
      unsigned c = e & 0xFFFF;
      if (c < 256) {
        out[r++] = uint8_t(c);
        for (int more = 0; more < 2 && left > 0; more++) {
          e = litlen_.lookup(f.buf);
          if ((e & 0xFFFF) >= 256) break;  // a length: decoded after a refill
          f.consume((e >> 16) & 0xFF);
          left--;
          out[r++] = uint8_t(e);
        }
        continue;
      }
      unsigned len = c - 253;
      unsigned dist = read_distance(f, small_);
      if (dist > history + r) before_start_ = true;
      copy_match_fast(out + r, dist, len);
      r += len;
    }
    block_left_ = left;
    if (r >= n) break;
    if (block_left_ == 0) continue;
    // One symbol at a time near the end of the chunk or of the input.
    block_left_--;
    refill();
    uint32_t e = litlen_.lookup(f.buf);
    f.consume((e >> 16) & 0xFF);
    unsigned c = e & 0xFFFF;
    if (c < 256) {
      out[r++] = uint8_t(c);
      continue;
    }
    unsigned len = c - 253;
    unsigned dist = read_distance(f, small_);
    if (dist > history + r) before_start_ = true;
    unsigned k = unsigned(std::min<size_t>(len, n - r));
    copy_match(out + r, dist, k);
    r += k;
    if (k < len) {
      copy_len_ = len - k;
      copy_dist_ = dist;
    }
  }
  in_.resume(f);
  produced = r;
  return true;
}

// Prints the progress lines of unpacking: one per 8192-byte chunk at most,
// when the share done before the chunk is more than 10 points above the last
// one shown.
class Progress {
 public:
  static constexpr uint64_t kStep = 8192;
  Progress(FILE* out, uint64_t size) : out_(out), size_(size) {}
  void start() {
    if (!out_) return;
    std::fputs("\r", out_);
    std::fflush(out_);
  }
  // `done` bytes have been written.
  void advance(uint64_t done) {
    if (!out_) return;
    while (next_chunk_ * kStep < size_ &&
           std::min<uint64_t>((next_chunk_ + 1) * kStep, size_) <= done) {
      uint64_t e = next_chunk_ * kStep * 100 / size_;
      if (e != 0 && e > last_ + 10) {
        std::fprintf(out_, "%2ld%%\r", long(e));
        std::fflush(out_);
        last_ = e;
      }
      next_chunk_++;
    }
  }
  void finish() {
    if (!out_) return;
    std::fprintf(out_, "%10llu\r", static_cast<unsigned long long>(size_));
    std::fflush(out_);
  }

 private:
  FILE* out_;
  uint64_t size_;
  uint64_t next_chunk_ = 0;
  uint64_t last_ = 0;
};

}  // namespace

DecodeResult lzh_decode(FILE* in, FILE* out, uint64_t packed_size, uint64_t orig_size,
                        unsigned window_bits, FILE* progress) {
  DecodeResult result;
  Progress shown(progress, orig_size);
  shown.start();
  std::clearerr(in);
  std::clearerr(out);

  // The output buffer: the largest window in front, then the chunk being
  // decoded, then slack for word-wise copies.
  constexpr size_t kChunk = 65536;
  static_assert(kChunk >= kMaxWindow);
  std::vector<unsigned char> buf(kMaxWindow + kChunk + 8, 0);
  unsigned char* chunk = buf.data() + kMaxWindow;
  auto decoder = std::make_unique<Lh5Decoder>(in, packed_size, window_bits);

  uint64_t done = 0;
  bool dead = false;  // a bad table was met
  while (done < orig_size) {
    size_t n = size_t(std::min<uint64_t>(kChunk, orig_size - done));
    size_t produced = n;
    if (!decoder->decode(chunk, n, produced, done)) {
      // A bad table: what came before it is written, the member ends here.
      dead = true;
      result.bad_table = true;
      n = produced;
    }
    if (std::fwrite(chunk, 1, n, out) != n) {
      result.write_error = true;
      break;
    }
    for (size_t off = 0; off < n; off += 16384) {
      size_t k = std::min<size_t>(16384, n - off);
      result.crc = crc16_update(result.crc, uint16_t(k), chunk + off);
    }
    done += n;
    shown.advance(done);
    // Packed data that ran out has nothing more to give: the member ends
    // here as damaged instead of being padded to the size its header claims
    // (up to 4 GiB from a few bytes).
    if (dead || decoder->in_.overrun()) break;
    // Keep the last bytes as the window in front of the next chunk.
    std::memmove(buf.data(), chunk + n - kMaxWindow, kMaxWindow);
  }
  if (!result.write_error) shown.finish();
  result.damaged = dead || decoder->in_.overrun() || decoder->before_start_;
  return result;
}

DecodeResult lzh5_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size,
                         FILE* progress) {
  return lzh_decode(in, out, packed_size, orig_size, 13, progress);
}

DecodeResult lzh5_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size) {
  return lzh5_decode(in, out, packed_size, orig_size, nullptr);
}
