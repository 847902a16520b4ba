// -lh5- packing: LZ77 over an 8192-byte window with matches of 3 to 256
// bytes, found with a Patricia tree, chosen with a one-step lazy parse, and
// coded with static Huffman codes rebuilt for every block of about 16 KB of
// buffered items.  The stream is the one lzh5_decode() reads.
//
// Packing stops by itself as soon as the output would reach the size of the
// input read so far: the caller then stores the file unpacked.
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "codec.h"
#include "crc.h"
#include "lzh5_internal.h"

namespace {

// ------------------------------------------------------------ constants

constexpr int kDicBits = 13;
constexpr int kDicSize = 1 << kDicBits;  // window: 8192 bytes
constexpr int kMaxMatch = 256;           // longest match
constexpr int kThreshold = 3;            // shortest match
constexpr int kNC = 255 + kMaxMatch + 2 - kThreshold;  // 510 literal-and-length symbols
constexpr int kNP = kDicBits + 1;        // 14 distance classes
constexpr int kNT = 16 + 3;              // 19 code-length symbols
constexpr int kCBits = 9;                // count field of the literal-and-length lengths
constexpr int kPBits = 4;                // count field of the distance-class lengths
constexpr int kTBits = 5;                // count field of the code-length lengths
constexpr int kNPT = kNT;                // the larger of kNT and kNP

// ------------------------------------------------------------ Patricia tree
//
// Node numbers:
//   0                  "none"
//   1 .. 8191          internal nodes (from the free list)
//   8192 .. 8447       one root per first byte (8192 + byte), depth 1
//   8192 .. 16383      also the leaves: the leaf of the string at buffer
//                      index p is node p
// `next` and `prev` link the children of a node in hash chains; the chain of
// the children of node q whose edge starts with byte c has its head at
// hash(q, c), inside `next` behind the node links.  The hash spreads the
// pairs over 32768 chains, so that a chain rarely holds more than one node.
// A leaf replaced by a newer position of the same 256 bytes keeps a link to
// its replacement in `next`.

constexpr int kNil = 0;
constexpr int kHashBits = 15;
constexpr int kMaxHashVal = kDicSize * 2 + (1 << kHashBits) - 1;

inline int hash(int q, int c) {
  uint32_t key = (uint32_t(q) << 8) | uint32_t(c);
  return int((key * 2654435761u) >> (32 - kHashBits)) + kDicSize * 2;
}

// text: the window and the look-ahead; the current position runs from 8192
// to 16383, the 256 bytes behind the last one hold the look-ahead.  Eight
// bytes of slack behind them let comparisons load whole words.
constexpr int kTextSize = kDicSize * 2 + kMaxMatch;
// The fields of a node that the walks up and down the tree read together
// sit side by side.  Leaves use only `parent`.
struct Node {
  uint16_t parent;
  uint16_t level;       // depth of an internal node or root
  uint16_t position;    // most recent position through the node
  uint16_t childcount;  // children of an internal node
};

// The number of equal bytes at a and b, up to n (n may be 0 or less).
// Reads whole words, up to 7 bytes beyond the n compared.
inline int common_prefix(const unsigned char* a, const unsigned char* b, int n) {
  int k = 0;
  while (k < n) {
    uint64_t x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    if (uint64_t d = x ^ y) {
      // The first differing byte: the lowest one in memory order.
      if constexpr (std::endian::native == std::endian::little) {
        k += std::countr_zero(d) >> 3;
      } else {
        k += std::countl_zero(d) >> 3;
      }
      return std::min(k, n);
    }
    k += 8;
  }
  return std::max(0, n);
}

inline int bit_count(unsigned p) {
  int c = 0;
  while (p) {
    p >>= 1;
    c++;
  }
  return c;
}

// Bytes go through a 4096-byte buffer, bits most significant first.
constexpr size_t kOutBufSize = 4096;
// Items wait in a buffer of this size until their block is sent.
constexpr unsigned kItemBufSize = 16 * 1024;

}  // namespace

namespace lzh5_detail {

// Builds a canonical Huffman code for n symbols from freq[0..n) (freq needs
// room for the n - 1 inner nodes behind).  Returns the root: a node >= n, or
// the only symbol (0 when none) for a code of fewer than two symbols, whose
// length is 0.
int make_tree(int n, uint16_t* freq, uint8_t* len, uint16_t* code) {
  int heap[kNC + 1] = {};
  uint16_t left_child[2 * kNC - 1], right_child[2 * kNC - 1];
  int heapsize = 0;
  heap[1] = 0;
  for (int i = 0; i < n; i++) {
    len[i] = 0;
    if (freq[i]) heap[++heapsize] = i;
  }
  if (heapsize < 2) {
    code[heap[1]] = 0;
    return heap[1];
  }
  // Sift-down: to the right child only when the left one is strictly more
  // frequent; stop when the entry is not more frequent than the child.
  auto downheap = [&](int i) {
    int k = heap[i];
    int j;
    while ((j = 2 * i) <= heapsize) {
      if (j < heapsize && freq[heap[j]] > freq[heap[j + 1]]) j++;
      if (freq[k] <= freq[heap[j]]) break;
      heap[i] = heap[j];
      i = j;
    }
    heap[i] = k;
  };
  for (int i = heapsize / 2; i >= 1; i--) downheap(i);
  std::vector<int> leaf_order;  // symbols in the order they leave the heap
  int avail_node = n;
  int k;
  do {
    int i = heap[1];
    if (i < n) leaf_order.push_back(i);
    heap[1] = heap[heapsize--];
    downheap(1);
    int j = heap[1];
    if (j < n) leaf_order.push_back(j);
    k = avail_node++;
    freq[k] = uint16_t(freq[i] + freq[j]);
    heap[1] = k;
    downheap(1);
    left_child[k] = uint16_t(i);
    right_child[k] = uint16_t(j);
  } while (heapsize > 1);

  // Leaves per depth, depths beyond 16 counted as 16.
  unsigned len_cnt[17] = {};
  auto count_len = [&](auto&& self, int node, int depth) -> void {
    if (node < n) {
      len_cnt[std::min(depth, 16)]++;
    } else {
      self(self, left_child[node], depth + 1);
      self(self, right_child[node], depth + 1);
    }
  };
  count_len(count_len, k, 0);
  // Cut the code back to 16 bits: one step per unit of excess.
  uint32_t cum = 0;
  for (int i = 16; i > 0; i--) cum += len_cnt[i] << (16 - i);
  while (cum != (1u << 16)) {
    std::fputs("17", stderr);
    len_cnt[16]--;
    for (int i = 15; i > 0; i--) {
      if (len_cnt[i] != 0) {
        len_cnt[i]--;
        len_cnt[i + 1] += 2;
        break;
      }
    }
    cum--;
  }
  size_t next_leaf = 0;
  for (int i = 16; i > 0; i--) {
    for (unsigned c = 0; c < len_cnt[i]; c++) len[leaf_order[next_leaf++]] = uint8_t(i);
  }
  // Canonical codes: consecutive within a length, in symbol order.
  uint16_t start[18];
  start[1] = 0;
  for (int i = 1; i <= 16; i++) start[i + 1] = uint16_t((start[i] + len_cnt[i]) << 1);
  for (int i = 0; i < n; i++) code[i] = start[len[i]]++;
  return k;
}

}  // namespace lzh5_detail

namespace {

using lzh5_detail::make_tree;

// The state of packing one file: the tree of the window, the buffered items
// of the block being built, the code tables and the output.  Large (about
// 300 KB): lzh5_encode() keeps it on the heap.
class Lh5Encoder {
 public:
  Lh5Encoder(FILE* src, FILE* arc, FILE* progress)
      : source(src), archive(arc), progress_out(progress) {}
  EncodeResult run();

 private:
  int read_source(unsigned char* p, int n);
  void flush_output();
  void put_byte(unsigned b);
  void put_bits(int n, unsigned x);
  void init_tree();
  int child(int q, int c);
  void make_child(int q, int c, int r);
  void unlink(int n);
  void take_place(int old, int n);
  void split(int old);
  void insert_node();
  void delete_node();
  void advance();
  template <class Symbol, class Field>
  void walk_c_len(Symbol symbol, Field field) const;
  void count_t_freq();
  void write_pt_len(int n, int nbit, int special);
  void write_c_len();
  void encode_c(int c);
  void encode_p(unsigned p);
  void send_block();
  void output(unsigned c, unsigned p);

  // ---------------------------------------------------------- Patricia tree
  unsigned char text[kTextSize + 8] = {};
  Node node[kDicSize * 2] = {};
  uint16_t prev_link[kDicSize * 2] = {};
  uint16_t next_link[kMaxHashVal + 1] = {};
  int avail = 0;      // head of the free list of internal nodes
  int pos = 0;        // current position, 8192..16383
  int matchpos = 0;   // position of the match found for `pos`
  int matchlen = 0;   // its length
  int remaining = 0;  // bytes left in the look-ahead from `pos` on

  // ---------------------------------------------------------- source, output
  FILE* source;
  FILE* archive;
  FILE* progress_out;
  uint32_t total_length = 0;  // the source's length, only for the progress lines
  uint32_t bytes_read = 0;
  uint32_t bytes_written = 0;
  uint16_t crc = 0;
  bool stopped = false;  // a byte could not be written without reaching the input size
  unsigned char out_buf[kOutBufSize] = {};
  size_t out_len = 0;
  uint32_t pending_bits = 0;  // fewer than 8 bits not yet making a byte
  int pending_count = 0;

  // ---------------------------------------------------------- Huffman codes
  uint16_t c_freq[2 * kNC - 1] = {};
  uint16_t p_freq[2 * kNP - 1] = {};
  uint16_t t_freq[2 * kNT - 1] = {};
  uint8_t c_len[kNC] = {};
  uint16_t c_code[kNC] = {};
  uint8_t pt_len[kNPT] = {};
  uint16_t pt_code[kNPT] = {};

  // ---------------------------------------------------------- items, blocks
  unsigned char item_buf[kItemBufSize] = {};
  unsigned item_pos = 0;
  unsigned item_mask = 0;
  unsigned flag_pos = 0;
};

// Reads up to n bytes into p, folding them into the CRC.
int Lh5Encoder::read_source(unsigned char* p, int n) {
  size_t got = std::fread(p, 1, size_t(n), source);
  bytes_read += uint32_t(got);
  crc = crc16_update(crc, uint16_t(got), p);
  if (progress_out && total_length != 0 && total_length != bytes_read) {
    int64_t pct = 100 - (int64_t(total_length) - int64_t(bytes_read)) * 100 / int64_t(total_length);
    std::fprintf(progress_out, "%2ld%%\r", long(pct));
    std::fflush(progress_out);
  }
  return int(got);
}

void Lh5Encoder::flush_output() {
  if (out_len > 0) std::fwrite(out_buf, 1, out_len, archive);
  out_len = 0;
}

void Lh5Encoder::put_byte(unsigned b) {
  if (bytes_written < bytes_read) {
    out_buf[out_len++] = uint8_t(b);
    bytes_written++;
    if (out_len == kOutBufSize) flush_output();
  } else {
    stopped = true;
  }
}

// Writes the low n bits of x (n <= 16).
void Lh5Encoder::put_bits(int n, unsigned x) {
  pending_bits = (pending_bits << n) | (x & ((1u << n) - 1));
  pending_count += n;
  while (pending_count >= 8) {
    pending_count -= 8;
    put_byte((pending_bits >> pending_count) & 0xFF);
  }
  pending_bits &= (1u << pending_count) - 1;
}

// ------------------------------------------------------------ tree upkeep

void Lh5Encoder::init_tree() {
  for (int i = kDicSize; i < kDicSize + 256; i++) {
    node[i].level = 1;
    node[i].position = kNil;
  }
  for (int i = kDicSize; i < kDicSize * 2; i++) node[i].parent = kNil;
  avail = 1;
  for (int i = 1; i < kDicSize - 1; i++) next_link[i] = uint16_t(i + 1);
  next_link[kDicSize - 1] = kNil;
  for (int i = kDicSize * 2; i <= kMaxHashVal; i++) next_link[i] = kNil;
}

// The child of q whose edge starts with byte c, or kNil.
int Lh5Encoder::child(int q, int c) {
  int r = next_link[hash(q, c)];
  node[kNil].parent = uint16_t(q);  // sentinel: the chain ends at kNil
  while (node[r].parent != q) r = next_link[r];
  return r;
}

// Hangs r under q as the child for byte c.
void Lh5Encoder::make_child(int q, int c, int r) {
  int h = hash(q, c);
  int t = next_link[h];
  next_link[h] = uint16_t(r);
  next_link[r] = uint16_t(t);
  prev_link[t] = uint16_t(r);
  prev_link[r] = uint16_t(h);
  node[r].parent = uint16_t(q);
  node[q].childcount++;
}

// Takes `n` out of its hash chain.
inline void Lh5Encoder::unlink(int n) {
  int before = prev_link[n];
  int after = next_link[n];
  next_link[before] = uint16_t(after);
  prev_link[after] = uint16_t(before);
}

// Puts `n` in the place of `old` in old's hash chain (old's links are left
// as they were).
inline void Lh5Encoder::take_place(int old, int n) {
  int before = prev_link[old];
  int after = next_link[old];
  prev_link[n] = uint16_t(before);
  next_link[before] = uint16_t(n);
  next_link[n] = uint16_t(after);
  prev_link[after] = uint16_t(n);
}

// Splits the edge into `old` at depth matchlen with a new internal node
// whose children are `old` and the new leaf `pos`.
void Lh5Encoder::split(int old) {
  int n = avail;
  avail = next_link[n];
  node[n].childcount = 0;
  take_place(old, n);
  node[n].parent = node[old].parent;
  node[n].level = uint16_t(matchlen);
  node[n].position = uint16_t(pos);
  make_child(n, text[matchpos + matchlen], old);
  make_child(n, text[pos + matchlen], pos);
}

// Inserts `pos` and finds its match (matchpos, matchlen): the longest
// earlier string in the window, the most recent among equally long ones.
void Lh5Encoder::insert_node() {
  int q, r, t;
  if (matchlen >= 4) {
    // The string at pos shares matchlen - 1 bytes with the one after the
    // previous match position: start from there instead of the root.
    matchlen--;
    r = (matchpos + 1) | kDicSize;
    while ((q = node[r].parent) == kNil) r = next_link[r];
    while (node[q].level >= matchlen) {
      r = q;
      q = node[q].parent;
    }
    t = q;
    while (t < kDicSize) {
      node[t].position = uint16_t(pos);
      t = node[t].parent;
    }
  } else {
    q = text[pos] + kDicSize;
    int c = text[pos + 1];
    if ((r = child(q, c)) == kNil) {
      make_child(q, c, pos);
      matchlen = 1;
      return;
    }
    matchlen = 2;
  }
  for (;;) {
    int j;
    if (r >= kDicSize) {
      j = kMaxMatch;
      matchpos = r;
    } else {
      j = node[r].level;
      matchpos = node[r].position;
    }
    // A position not below the current one was recorded before the last
    // move of the buffer and stands 8192 bytes further back.
    if (matchpos >= pos) matchpos -= kDicSize;
    int same = common_prefix(&text[pos + matchlen], &text[matchpos + matchlen], j - matchlen);
    if (matchlen + same < j) {
      matchlen += same;
      split(r);
      return;
    }
    matchlen = std::max(matchlen, j);
    if (matchlen >= kMaxMatch) break;
    node[r].position = uint16_t(pos);
    q = r;
    int c = text[pos + matchlen];
    if ((r = child(q, c)) == kNil) {
      make_child(q, c, pos);
      return;
    }
    matchlen++;
  }
  // 256 bytes match: pos takes the old leaf's place.
  t = prev_link[r];
  prev_link[pos] = uint16_t(t);
  next_link[t] = uint16_t(pos);
  t = next_link[r];
  next_link[pos] = uint16_t(t);
  prev_link[t] = uint16_t(pos);
  node[pos].parent = uint16_t(q);
  node[r].parent = kNil;
  next_link[r] = uint16_t(pos);
}

// Removes the leaf `pos` (the string leaving the window); a parent left with
// one child is merged into that child's edge and freed.
void Lh5Encoder::delete_node() {
  if (node[pos].parent == kNil) return;
  unlink(pos);
  int r = node[pos].parent;
  node[pos].parent = kNil;
  if (r >= kDicSize || --node[r].childcount > 1) return;
  // The remaining child is the one above the most recent leaf below r (the
  // leaf just removed was the oldest, so that leaf is under the other one).
  int s = node[r].position;
  while (node[s].parent != r) s = node[s].parent;
  unlink(s);
  take_place(r, s);
  node[s].parent = node[r].parent;
  node[r].parent = kNil;
  next_link[r] = uint16_t(avail);
  avail = r;
}

// Moves to the next position: slides the buffer when the position runs off
// its end, then replaces the oldest string by the new one.
void Lh5Encoder::advance() {
  remaining--;
  if (++pos == kDicSize * 2) {
    std::memmove(&text[0], &text[kDicSize], kDicSize + kMaxMatch);
    int n = read_source(&text[kDicSize + kMaxMatch], kDicSize);
    remaining += n;
    pos = kDicSize;
  }
  delete_node();
  insert_node();
}

// ------------------------------------------------------------ Huffman codes

// The literal-and-length code lengths as the code-length symbols that send
// them: first their count in a kCBits field, trailing zero lengths left
// out; a length k as symbol k + 2; a run of zero lengths as symbol 0 per
// zero (up to 2), symbol 1 with a 4-bit count - 3 (3 to 18), symbol 0 then
// symbol 1 with 15 (19), or symbol 2 with a kCBits count - 20.  `symbol(s)`
// for each symbol, `field(bits, value)` for each count field.
template <class Symbol, class Field>
void Lh5Encoder::walk_c_len(Symbol symbol, Field field) const {
  int n = kNC;
  while (n > 0 && c_len[n - 1] == 0) n--;
  field(kCBits, unsigned(n));
  int i = 0;
  while (i < n) {
    int k = c_len[i++];
    if (k == 0) {
      int count = 1;
      while (i < n && c_len[i] == 0) {
        i++;
        count++;
      }
      if (count <= 2) {
        for (int m = 0; m < count; m++) symbol(0);
      } else if (count <= 18) {
        symbol(1);
        field(4, unsigned(count - 3));
      } else if (count == 19) {
        symbol(0);
        symbol(1);
        field(4, 15);
      } else {
        symbol(2);
        field(kCBits, unsigned(count - 20));
      }
    } else {
      symbol(k + 2);
    }
  }
}

// Statistics of the code-length symbols that write_c_len() will send.
void Lh5Encoder::count_t_freq() {
  for (int i = 0; i < kNT; i++) t_freq[i] = 0;
  walk_c_len([this](int s) { t_freq[s]++; }, [](int, unsigned) {});
}

// Lengths of the code-length or distance-class code: 3 bits up to 6, then
// L - 3 bits of the form 1..10; after the `special`th one the number of zero
// lengths among the next three in 2 bits.
void Lh5Encoder::write_pt_len(int n, int nbit, int special) {
  while (n > 0 && pt_len[n - 1] == 0) n--;
  put_bits(nbit, unsigned(n));
  int i = 0;
  while (i < n) {
    int k = pt_len[i++];
    if (k <= 6) {
      put_bits(3, unsigned(k));
    } else {
      put_bits(k - 3, (1u << (k - 3)) - 2);
    }
    if (i == special) {
      while (i < 6 && pt_len[i] == 0) i++;
      put_bits(2, unsigned(i - 3) & 3);
    }
  }
}

// Literal-and-length code lengths, as code-length symbols.
void Lh5Encoder::write_c_len() {
  walk_c_len([this](int s) { put_bits(pt_len[s], pt_code[s]); },
             [this](int bits, unsigned value) { put_bits(bits, value); });
}

void Lh5Encoder::encode_c(int c) { put_bits(c_len[c], c_code[c]); }

// A distance field: its class, then the bits below the leading one.
void Lh5Encoder::encode_p(unsigned p) {
  int c = bit_count(p);
  put_bits(pt_len[c], pt_code[c]);
  if (c > 1) put_bits(c - 1, p & (0xFFFFu >> (17 - c)));
}

// ------------------------------------------------------------ items, blocks

void Lh5Encoder::send_block() {
  int root = make_tree(kNC, c_freq, c_len, c_code);
  unsigned size = c_freq[root];
  put_bits(16, size);
  if (root >= kNC) {
    count_t_freq();
    root = make_tree(kNT, t_freq, pt_len, pt_code);
    if (root >= kNT) {
      write_pt_len(kNT, kTBits, 3);
    } else {
      put_bits(kTBits, 0);
      put_bits(kTBits, unsigned(root));
    }
    write_c_len();
  } else {
    put_bits(kTBits, 0);
    put_bits(kTBits, 0);
    put_bits(kCBits, 0);
    put_bits(kCBits, unsigned(root));
  }
  root = make_tree(kNP, p_freq, pt_len, pt_code);
  if (root >= kNP) {
    write_pt_len(kNP, kPBits, -1);
  } else {
    put_bits(kPBits, 0);
    put_bits(kPBits, unsigned(root));
  }
  unsigned p = 0;
  unsigned flags = 0;
  for (unsigned i = 0; i < size; i++) {
    if (i % 8 == 0) {
      flags = item_buf[p++];
    } else {
      flags <<= 1;
    }
    if (flags & 0x80) {
      encode_c(item_buf[p++] + 256);
      unsigned k = unsigned(item_buf[p] << 8) | item_buf[p + 1];
      p += 2;
      encode_p(k);
    } else {
      encode_c(item_buf[p++]);
    }
    if (stopped) return;
  }
  std::fill_n(c_freq, kNC, 0);
  std::fill_n(p_freq, kNP, 0);
}

// Buffers one item: a literal (c < 256) or a length symbol with its
// distance field p.
void Lh5Encoder::output(unsigned c, unsigned p) {
  if ((item_mask >>= 1) == 0) {
    item_mask = 0x80;
    if (item_pos >= kItemBufSize - 3 * 8) {
      send_block();
      if (stopped) return;
      item_pos = 0;
    }
    flag_pos = item_pos++;
    item_buf[flag_pos] = 0;
  }
  item_buf[item_pos++] = uint8_t(c);
  c_freq[c]++;
  if (c >= 256) {
    item_buf[flag_pos] |= uint8_t(item_mask);
    item_buf[item_pos++] = uint8_t(p >> 8);
    item_buf[item_pos++] = uint8_t(p);
    p_freq[bit_count(p)]++;
  }
}

EncodeResult Lh5Encoder::run() {
  struct stat st;
  if (fstat(fileno(source), &st) == 0 && S_ISREG(st.st_mode)) total_length = uint32_t(st.st_size);
  init_tree();

  remaining = read_source(&text[kDicSize], kDicSize + kMaxMatch);
  matchlen = 0;
  pos = kDicSize;
  insert_node();
  if (matchlen > remaining) matchlen = remaining;
  while (remaining > 0 && !stopped && !std::ferror(archive)) {
    int lastmatchlen = matchlen;
    int lastmatchpos = matchpos;
    advance();
    if (matchlen > remaining) matchlen = remaining;
    if (matchlen > lastmatchlen || lastmatchlen < kThreshold) {
      output(text[pos - 1], 0);
    } else {
      output(unsigned(lastmatchlen + (256 - kThreshold)),
             unsigned(pos - lastmatchpos - 2) & (kDicSize - 1));
      while (--lastmatchlen > 0) advance();
      if (matchlen > remaining) matchlen = remaining;
    }
  }
  EncodeResult r;
  if (!std::ferror(archive) && !stopped) {
    send_block();
    put_bits(7, 0);  // completes the last byte
  }
  flush_output();
  r.write_error = std::ferror(archive) != 0;
  r.orig_size = bytes_read;
  r.packed_size = bytes_written;
  r.crc = crc;
  r.stopped = stopped;
  return r;
}

}  // namespace

EncodeResult lzh5_encode(FILE* src, FILE* arc, FILE* progress) {
  // A fresh packer per file: bytes behind the end of the data take part in
  // comparisons (the match is cut afterwards), and starting from zeros keeps
  // the output independent of earlier files.
  auto encoder = std::make_unique<Lh5Encoder>(src, arc, progress);
  return encoder->run();
}
