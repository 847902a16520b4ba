// -lh1- packing and unpacking: LZ77 over a 4096-byte ring buffer (blanks in
// front of the data) with matches of 3 to 60 bytes, one adaptive Huffman code
// for literals and match lengths that changes after every symbol, and a
// fixed prefix code for the upper six bits of match positions.
//
// Both directions update the adaptive tree in exactly the same way after
// every symbol; the code is only defined by doing so.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "codec.h"
#include "crc.h"
#include "lzh_io.h"

namespace {

constexpr int kRing = 4096;                 // ring buffer size
constexpr int kMaxMatch = 60;               // longest match
constexpr int kThreshold = 2;               // matches this long or shorter are literals
constexpr int kSymbols = 256 - kThreshold + kMaxMatch;  // 314: bytes, then lengths 3..60
constexpr int kTree = kSymbols * 2 - 1;     // 627 nodes
constexpr int kRoot = kTree - 1;            // 626
constexpr unsigned kMaxFreq = 0x8000;       // the tree is rebuilt when the root reaches it
constexpr int kStart = kRing - kMaxMatch;   // 4036: first position written

// ------------------------------------------------------------ adaptive tree
//
// Nodes 0..626 are kept in order of non-decreasing frequency; the children
// of an internal node are son[node] and son[node] + 1.  A leaf's son link is
// its symbol + 627.  parent[] is indexed by node, and for leaves by
// symbol + 627.

class AdaptiveTree {
 public:
  AdaptiveTree() { start(); }
  void update(int c);

  int16_t parent[kTree + kSymbols];
  int16_t son[kTree];

 private:
  void start();
  void rebuild();

  uint16_t freq[kTree + 1];  // freq[kTree] is a 0xFFFF sentinel
};

void AdaptiveTree::start() {
  for (int i = 0; i < kSymbols; i++) {
    freq[i] = 1;
    son[i] = int16_t(i + kTree);
    parent[i + kTree] = int16_t(i);
  }
  for (int i = 0, j = kSymbols; j <= kRoot; i += 2, j++) {
    freq[j] = uint16_t(freq[i] + freq[i + 1]);
    son[j] = int16_t(i);
    parent[i] = parent[i + 1] = int16_t(j);
  }
  freq[kTree] = 0xFFFF;
  parent[kRoot] = 0;
}

// Halves the frequencies (rounding up) and builds the tree anew.
void AdaptiveTree::rebuild() {
  int j = 0;
  for (int i = 0; i < kTree; i++) {
    if (son[i] >= kTree) {
      freq[j] = uint16_t((freq[i] + 1) / 2);
      son[j] = son[i];
      j++;
    }
  }
  for (int i = 0, n = kSymbols; n < kTree; i += 2, n++) {
    unsigned f = unsigned(freq[i]) + freq[i + 1];
    freq[n] = uint16_t(f);
    int k = n - 1;
    while (f < freq[k]) k--;
    k++;  // after every node of equal frequency
    std::memmove(&freq[k + 1], &freq[k], sizeof freq[0] * size_t(n - k));
    freq[k] = uint16_t(f);
    std::memmove(&son[k + 1], &son[k], sizeof son[0] * size_t(n - k));
    son[k] = int16_t(i);
  }
  for (int i = 0; i < kTree; i++) {
    int k = son[i];
    if (k >= kTree) {
      parent[k] = int16_t(i);
    } else {
      parent[k] = parent[k + 1] = int16_t(i);
    }
  }
}

// Counts symbol c once more, keeping the nodes ordered by frequency.
void AdaptiveTree::update(int c) {
  if (freq[kRoot] == kMaxFreq) rebuild();
  c = parent[c + kTree];
  do {
    unsigned k = ++freq[c];
    int l = c + 1;
    if (k > freq[l]) {
      // Swap with the last node of lower frequency.
      while (k > freq[++l]) {
      }
      l--;
      freq[c] = freq[l];
      freq[l] = uint16_t(k);
      int i = son[c];
      parent[i] = int16_t(l);
      if (i < kTree) parent[i + 1] = int16_t(l);
      int j = son[l];
      son[l] = int16_t(i);
      parent[j] = int16_t(c);
      if (j < kTree) parent[j + 1] = int16_t(c);
      son[c] = int16_t(j);
      c = l;
    }
  } while ((c = parent[c]) != 0);
}

// ------------------------------------------------------------ position code
//
// The upper six bits of a position (0..63) have a canonical prefix code:
// 1 value of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8 bits,
// codes rising with the value (0 is 000, 1 is 0010, 63 is 11111111).

struct PositionCode {
  uint8_t enc_len[64];    // code length of a value
  uint8_t enc_code[64];   // its code, left-aligned in 8 bits
  uint8_t dec_value[256]; // the value whose code starts the next 8 bits
  uint8_t dec_len[256];   // and that code's length
  PositionCode() {
    static const int per_length[9] = {0, 0, 0, 1, 3, 8, 12, 24, 16};
    unsigned code = 0;
    int v = 0;
    for (int len = 3; len <= 8; len++) {
      for (int k = 0; k < per_length[len]; k++, v++, code++) {
        enc_len[v] = uint8_t(len);
        enc_code[v] = uint8_t(code << (8 - len));
        for (unsigned e = 0; e < (1u << (8 - len)); e++) {
          dec_value[enc_code[v] + e] = uint8_t(v);
          dec_len[enc_code[v] + e] = uint8_t(len);
        }
      }
      code <<= 1;
    }
  }
};

const PositionCode position_code;

// ------------------------------------------------------------ encoder output

class BitOut {
 public:
  explicit BitOut(FILE* f) : f_(f) {}
  void put(int n, unsigned v) {  // the low n bits of v, n <= 16
    acc_ = (acc_ << n) | (v & ((1u << n) - 1));
    count_ += n;
    while (count_ >= 8) {
      count_ -= 8;
      byte((acc_ >> count_) & 0xFF);
    }
    acc_ &= (1u << count_) - 1;
  }
  void finish() {
    if (count_ > 0) byte((acc_ << (8 - count_)) & 0xFF);
    count_ = 0;
    acc_ = 0;
  }
  uint32_t written = 0;

 private:
  void byte(unsigned b) {
    std::putc(int(b), f_);
    written++;
  }
  FILE* f_;
  uint32_t acc_ = 0;
  int count_ = 0;
};

// ------------------------------------------------------------ packer

constexpr int kNil = kRing;


// The state of packing one file: the adaptive code, the ring and the match
// trees over it.  About 70 KB: lzh1_encode() keeps it on the heap.
class Lh1Encoder {
 public:
  Lh1Encoder(FILE* src, FILE* arc, FILE* progress) : src_(src), arc_(arc), progress_(progress) {
    std::memset(text, ' ', sizeof text);
    init_match_trees();
  }
  EncodeResult run();

 private:
  void init_match_trees();
  void insert_node(int r);
  void delete_node(int p);
  void encode_symbol(BitOut& out, int c);
  void encode_position(BitOut& out, int p);

  FILE* src_;
  FILE* arc_;
  FILE* progress_;
  AdaptiveTree tree;
  // The ring plus a mirror of its first 59 bytes, so that comparing 60 bytes
  // from any position never wraps; then slack for comparisons by whole words.
  unsigned char text[kRing + kMaxMatch - 1 + 8];

  // One binary search tree per first byte (roots kRing + 1 + byte), ordered
  // by the 60 bytes from each position; kRing stands for "none".
  int16_t lson[kRing + 1] = {};
  int16_t rson[kRing + 257] = {};
  int16_t dad[kRing + 1] = {};
  int match_position = 0;
  int match_length = 0;
  // Bytes 1 to 8 of the string at each position in the trees, as a
  // big-endian number: comparing two of them orders the strings by those
  // bytes.  A position's bytes never change while it is in a tree (the ring
  // is written only 60 bytes ahead of the newest position), so they are
  // taken once, when it is inserted.
  uint64_t head8[kRing] = {};
};

inline uint64_t load_big_endian(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

void Lh1Encoder::init_match_trees() {
  for (int i = kRing + 1; i <= kRing + 256; i++) rson[i] = kNil;
  for (int i = 0; i < kRing; i++) dad[i] = kNil;
}

// The index of the first byte from index `from` on in which a and b differ,
// or kMaxMatch when bytes `from` to 59 are equal.  Reads whole words, up to
// 5 bytes beyond the 60.
inline int first_difference(const unsigned char* a, const unsigned char* b, int from) {
  for (int i = from; i < kMaxMatch; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (uint64_t d = x ^ y) {
      int k;
      if constexpr (std::endian::native == std::endian::little) {
        k = std::countr_zero(d) >> 3;
      } else {
        k = std::countl_zero(d) >> 3;
      }
      return std::min(i + k, kMaxMatch);
    }
  }
  return kMaxMatch;
}

// Inserts position r and finds its longest match (the nearest among equally
// long ones); a full 60-byte match replaces the older position.
void Lh1Encoder::insert_node(int r) {
  int cmp = 1;
  const unsigned char* key = &text[r];
  int p = kRing + 1 + key[0];
  rson[r] = lson[r] = kNil;
  uint64_t head = load_big_endian(key + 1);
  head8[r] = head;
  // The best match so far as (length << 12) + 4094 - position: longer wins,
  // and among equally long ones the nearer position (the smaller one).
  int best = 0;
  auto found = [&]() {
    if (best != 0) {
      match_length = best >> 12;
      match_position = kRing - 2 - (best & (kRing - 1));
    } else {
      match_length = 0;
    }
  };
  for (;;) {
    if (cmp >= 0) {
      if (rson[p] != kNil) {
        p = rson[p];
      } else {
        rson[p] = int16_t(r);
        dad[r] = int16_t(p);
        found();
        return;
      }
    } else {
      if (lson[p] != kNil) {
        p = lson[p];
      } else {
        lson[p] = int16_t(r);
        dad[r] = int16_t(p);
        found();
        return;
      }
    }
    int i;
    if (uint64_t d = head ^ head8[p]) {
      i = 1 + (std::countl_zero(d) >> 3);
      cmp = head > head8[p] ? 1 : -1;
    } else {
      i = first_difference(key, &text[p], 9);
      cmp = (i < kMaxMatch) ? key[i] - text[p + i] : 0;
    }
    int candidate = (i << 12) + ((p - r - 1) & (kRing - 1));
    if (i > kThreshold && candidate > best) best = candidate;
    if (i >= kMaxMatch) break;
  }
  found();
  dad[r] = dad[p];
  lson[r] = lson[p];
  rson[r] = rson[p];
  dad[lson[p]] = int16_t(r);
  dad[rson[p]] = int16_t(r);
  if (rson[dad[p]] == p) {
    rson[dad[p]] = int16_t(r);
  } else {
    lson[dad[p]] = int16_t(r);
  }
  dad[p] = kNil;
}

void Lh1Encoder::delete_node(int p) {
  if (dad[p] == kNil) return;
  int q;
  if (rson[p] == kNil) {
    q = lson[p];
  } else if (lson[p] == kNil) {
    q = rson[p];
  } else {
    q = lson[p];
    if (rson[q] != kNil) {
      do {
        q = rson[q];
      } while (rson[q] != kNil);
      rson[dad[q]] = lson[q];
      dad[lson[q]] = dad[q];
      lson[q] = lson[p];
      dad[lson[p]] = int16_t(q);
    }
    rson[q] = rson[p];
    dad[rson[p]] = int16_t(q);
  }
  dad[q] = dad[p];
  if (rson[dad[p]] == p) {
    rson[dad[p]] = int16_t(q);
  } else {
    lson[dad[p]] = int16_t(q);
  }
  dad[p] = kNil;
}

// The code of symbol c: the path from the root to its leaf, one bit per
// node below the root (1 for the second node of a pair).  Kept as a bit
// array so that any depth is sent whole.
void Lh1Encoder::encode_symbol(BitOut& out, int c) {
  uint8_t path[kTree];
  int len = 0;
  int k = tree.parent[c + kTree];
  do {
    path[len++] = uint8_t(k & 1);
  } while ((k = tree.parent[k]) != kRoot);
  while (len > 0) {
    int n = std::min(len, 16);
    unsigned v = 0;
    for (int i = 0; i < n; i++) v = (v << 1) | path[--len];
    out.put(n, v);
  }
  tree.update(c);
}

void Lh1Encoder::encode_position(BitOut& out, int p) {
  int hi = p >> 6;
  int len = position_code.enc_len[hi];
  out.put(len, unsigned(position_code.enc_code[hi]) >> (8 - len));
  out.put(6, unsigned(p) & 0x3F);
}

EncodeResult Lh1Encoder::run() {
  EncodeResult result;
  BitOut out(arc_);
  uint16_t crc = 0;
  uint32_t bytes_read = 0;
  int s = 0;
  int r = kStart;
  int len = 0;
  int c;
  for (; len < kMaxMatch && (c = std::getc(src_)) != EOF; len++) {
    text[r + len] = uint8_t(c);
    crc = crc16_byte(crc, uint8_t(c));
  }
  bytes_read = uint32_t(len);
  for (int i = 1; i <= kMaxMatch; i++) insert_node(r - i);
  insert_node(r);
  while (len > 0 && !std::ferror(arc_)) {
    if (match_length > len) match_length = len;
    if (match_length <= kThreshold) {
      match_length = 1;
      encode_symbol(out, text[r]);
    } else {
      encode_symbol(out, 255 - kThreshold + match_length);
      encode_position(out, match_position);
    }
    int last = match_length;
    int i = 0;
    for (; i < last && (c = std::getc(src_)) != EOF; i++) {
      delete_node(s);
      text[s] = uint8_t(c);
      if (s < kMaxMatch - 1) text[s + kRing] = uint8_t(c);
      crc = crc16_byte(crc, uint8_t(c));
      s = (s + 1) & (kRing - 1);
      r = (r + 1) & (kRing - 1);
      insert_node(r);
    }
    bytes_read += uint32_t(i);
    if (bytes_read != 0 && bytes_read % 1024 == 0) {
      if (progress_) {
        int64_t pct = 100 - (int64_t(bytes_read) - int64_t(out.written)) * 100 / int64_t(bytes_read);
        std::fprintf(progress_, "%10lu%10lu", (unsigned long)bytes_read, (unsigned long)out.written);
        std::fprintf(progress_, " %3ld%%\r", long(pct));
        std::fflush(progress_);
      }
      if (out.written > bytes_read) {
        result.stopped = true;
        break;
      }
    }
    while (i++ < last) {
      delete_node(s);
      s = (s + 1) & (kRing - 1);
      r = (r + 1) & (kRing - 1);
      if (--len) insert_node(r);
    }
  }
  out.finish();
  result.orig_size = bytes_read;
  result.packed_size = out.written;
  result.crc = crc;
  result.write_error = std::ferror(arc_) != 0;
  return result;
}

}  // namespace

EncodeResult lzh1_encode(FILE* src, FILE* arc, FILE* progress) {
  auto encoder = std::make_unique<Lh1Encoder>(src, arc, progress);
  return encoder->run();
}

DecodeResult lzh1_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size,
                         FILE* progress) {
  DecodeResult result;
  if (progress) {
    std::fputs("\r", progress);
    std::fflush(progress);
  }
  if (orig_size == 0) return result;
  lzh::PackedInput bits(in, packed_size);
  AdaptiveTree tree;
  unsigned char text[kRing];
  std::memset(text, ' ', sizeof text);
  int r = kStart;
  uint32_t count = 0;
  uint16_t crc = 0;
  // Output collects here and is written when 16384 bytes are reached; a
  // match may run up to 59 bytes past that.
  constexpr size_t kOut = 16384;
  std::vector<unsigned char> buf(kOut + kMaxMatch);
  size_t used = 0;
  auto flush = [&]() {
    if (used == 0) return true;
    bool ok = std::fwrite(buf.data(), 1, used, out) == used;
    for (size_t off = 0; off < used; off += 16384) {
      size_t k = std::min<size_t>(16384, used - off);
      crc = crc16_update(crc, uint16_t(k), buf.data() + off);
    }
    used = 0;
    return ok;
  };
  auto put = [&](unsigned char b) {
    buf[used++] = b;
    text[r] = b;
    r = (r + 1) & (kRing - 1);
    count++;
  };
  while (count < orig_size) {
    // The walk from the root takes one bit per node, from a copy of the bit
    // buffer; it refills only when that runs dry (a code deeper than the
    // buffer, which only damaged or hostile streams reach).
    if (bits.bits() < 32) bits.refill();
    uint64_t b = bits.buffer();
    unsigned left = bits.bits(), taken = 0;
    int c = tree.son[kRoot];
    while (c < kTree) {
      if (taken == left) {
        bits.consume(taken);
        bits.refill();
        b = bits.buffer();
        left = bits.bits();
        taken = 0;
      }
      c = tree.son[c + int(b >> 63)];
      b <<= 1;
      taken++;
    }
    bits.consume(taken);
    c -= kTree;
    tree.update(c);
    if (c < 256) {
      put(uint8_t(c));
    } else {
      unsigned i = bits.get(8);
      unsigned hi = position_code.dec_value[i];
      unsigned extra = position_code.dec_len[i] - 2u;
      i = (i << extra) | bits.get(extra);
      int pos = int((hi << 6) | (i & 0x3F));
      int from = (r - pos - 1) & (kRing - 1);
      int n = c - 255 + kThreshold;
      // A match running past the original size stops there.
      for (int k = 0; k < n && count < orig_size; k++) put(text[(from + k) & (kRing - 1)]);
    }
    if (used >= kOut) {
      if (!flush()) {
        result.write_error = true;
        break;
      }
      // Packed data that ran out has nothing more to give: stop as damaged.
      if (bits.overrun()) break;
    }
    if (progress && count % 1024 == 0) {
      int64_t pct = 100 - (int64_t(orig_size) - int64_t(count)) * 100 / int64_t(orig_size);
      std::fprintf(progress, "%2ld%%\r", long(pct));
      std::fflush(progress);
    }
  }
  if (!result.write_error && !flush()) result.write_error = true;
  if (progress && !result.write_error) {
    std::fprintf(progress, "%10ld\r", long(count));
    std::fflush(progress);
  }
  result.crc = crc;
  result.damaged = bits.overrun();
  return result;
}

DecodeResult lzh1_decode(FILE* in, FILE* out, uint32_t packed_size, uint32_t orig_size) {
  return lzh1_decode(in, out, packed_size, orig_size, nullptr);
}
