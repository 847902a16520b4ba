// The LArc methods: -lzs- and -lz5-, LZSS over a small ring buffer with one
// flag per item (literal byte or ring position and length).
//
//   -lzs-  2048-byte ring of blanks, first write at 2048 - 17; bits most
//          significant first: 1 + 8-bit literal, or 0 + 11-bit position and
//          4-bit length (+ 2)
//   -lz5-  4096-byte ring with LArc's initial contents, first write at
//          4096 - 18; a flag byte governs the next eight items, least
//          significant bit first: 1 = literal byte, 0 = two bytes b0, b1:
//          position b0 + 256 * (b1 >> 4), length (b1 & 15) + 3
#include <algorithm>
#include <cstring>
#include <vector>

#include "codec.h"
#include "crc.h"
#include "lzh_io.h"

namespace {

// The output of one member: the ring, the bytes not yet written, the count
// against the original size, the CRC and the progress lines.
class RingOutput {
 public:
  RingOutput(FILE* out, uint64_t size, unsigned ring, FILE* progress)
      : out_(out), size_(size), mask_(ring - 1), text_(ring, 0), progress_(progress) {
    buf_.reserve(kFlush);
  }
  std::vector<unsigned char>& text() { return text_; }
  void start_at(unsigned r) { r_ = r; }
  bool done() const { return count_ >= size_; }
  void put(unsigned char b) {
    buf_.push_back(b);
    text_[r_] = b;
    r_ = (r_ + 1) & mask_;
    count_++;
  }
  // A match; one that runs past the original size stops there.
  void copy(unsigned pos, unsigned len) {
    for (unsigned k = 0; k < len && !done(); k++) put(text_[(pos + k) & mask_]);
  }
  // Writes what is buffered once there is enough of it (or `all`); false
  // when the output took fewer bytes.
  bool flush(bool all) {
    if (buf_.empty() || (!all && buf_.size() < kFlush)) return true;
    bool ok = std::fwrite(buf_.data(), 1, buf_.size(), out_) == buf_.size();
    for (size_t off = 0; off < buf_.size(); off += 16384) {
      size_t k = std::min<size_t>(16384, buf_.size() - off);
      crc_ = crc16_update(crc_, uint16_t(k), buf_.data() + off);
    }
    buf_.clear();
    if (progress_ && !all) {
      std::fprintf(progress_, "%2ld%%\r", long(count_ * 100 / size_));
      std::fflush(progress_);
    }
    return ok;
  }
  uint16_t crc() const { return crc_; }
  uint64_t count() const { return count_; }

 private:
  static constexpr size_t kFlush = 65536;
  FILE* out_;
  uint64_t size_;
  unsigned mask_;
  std::vector<unsigned char> text_;
  std::vector<unsigned char> buf_;
  unsigned r_ = 0;
  uint64_t count_ = 0;
  uint16_t crc_ = 0;
  FILE* progress_;
};

// The ring of -lz5- as LArc fills it before the first byte.
void fill_lz5_ring(std::vector<unsigned char>& t) {
  size_t p = 0;
  for (int i = 0; i < 256; i++)
    for (int j = 0; j < 13; j++) t[p++] = uint8_t(i);
  for (int i = 0; i < 256; i++) t[p++] = uint8_t(i);
  for (int i = 255; i >= 0; i--) t[p++] = uint8_t(i);
  for (int i = 0; i < 128; i++) t[p++] = 0;
  for (int i = 0; i < 110; i++) t[p++] = ' ';
  while (p < t.size()) t[p++] = 0;
}

template <typename Step>
DecodeResult run(FILE* in, FILE* out, uint64_t packed_size, RingOutput& o, FILE* progress,
                 Step step) {
  DecodeResult result;
  if (progress) {
    std::fputs("\r", progress);
    std::fflush(progress);
  }
  lzh::PackedInput bits(in, packed_size);
  while (!o.done()) {
    step(bits);
    if (!o.flush(false)) {
      result.write_error = true;
      break;
    }
    // Packed data that ran out has nothing more to give: stop as damaged.
    if (bits.overrun()) break;
  }
  if (!result.write_error && !o.flush(true)) result.write_error = true;
  if (progress && !result.write_error) {
    std::fprintf(progress, "%10llu\r", static_cast<unsigned long long>(o.count()));
    std::fflush(progress);
  }
  result.crc = o.crc();
  result.damaged = bits.overrun();
  return result;
}

}  // namespace

DecodeResult lzs_decode(FILE* in, FILE* out, uint64_t packed_size, uint64_t orig_size,
                        FILE* progress) {
  RingOutput o(out, orig_size, 2048, progress);
  std::fill(o.text().begin(), o.text().end(), ' ');
  o.start_at(2048 - 17);
  return run(in, out, packed_size, o, progress, [&](lzh::PackedInput& bits) {
    if (bits.get(1)) {
      o.put(uint8_t(bits.get(8)));
    } else {
      unsigned pos = bits.get(11);
      unsigned len = bits.get(4) + 2;
      o.copy(pos, len);
    }
  });
}

DecodeResult lz5_decode(FILE* in, FILE* out, uint64_t packed_size, uint64_t orig_size,
                        FILE* progress) {
  RingOutput o(out, orig_size, 4096, progress);
  fill_lz5_ring(o.text());
  o.start_at(4096 - 18);
  return run(in, out, packed_size, o, progress, [&](lzh::PackedInput& bits) {
    unsigned flags = bits.get(8);
    for (int i = 0; i < 8 && !o.done(); i++, flags >>= 1) {
      if (flags & 1) {
        o.put(uint8_t(bits.get(8)));
      } else {
        unsigned b0 = bits.get(8);
        unsigned b1 = bits.get(8);
        o.copy(b0 | ((b1 & 0xF0) << 4), (b1 & 0x0F) + 3);
      }
      if (bits.overrun()) break;
    }
  });
}
