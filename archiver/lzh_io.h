// Input and output helpers shared by the LZH method engines.
//
// PackedInput hands out the packed data of one member most significant bit
// first, through a 64-bit bit buffer that is refilled eight bytes at a time.
// It never reads past the member's packed size, so the next member's bytes
// are never consumed; past the end (or past a read error) it supplies zero
// bytes and counts them, and `overrun()` tells whether any of those bits was
// actually consumed.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lzh {

class PackedInput {
 public:
  PackedInput(FILE* in, uint64_t packed_size)
      : in_(in), left_(packed_size), chunk_(kChunk + 8) {}

  // Makes at least 56 bits available (the top `bits_` bits of `buf_`).
  // Bits of `buf_` below the valid ones are either zero or the stream's
  // following bits, so or-ing the next bytes in keeps them right.
  inline void refill() {
    if (n_ - p_ < 8) {
      fill_chunk();
      if (n_ - p_ < 8) {
        refill_slow();
        return;
      }
    }
    uint64_t w;
    std::memcpy(&w, chunk_.data() + p_, 8);
    w = from_big_endian(w);
    buf_ |= w >> bits_;
    unsigned k = (63 - bits_) >> 3;
    p_ += k;
    fed_ += k;
    bits_ |= 56;
  }

  // The bit buffer and the unread bytes as plain values, for a hot loop
  // that keeps them in registers: take them with fast(), work on them with
  // Fast::refill() (false when fewer than 8 bytes are left: then hand them
  // back with resume() and use refill()), and hand them back with resume().
  struct Fast {
    uint64_t buf;
    unsigned bits;
    const unsigned char* p;
    const unsigned char* end;

    inline bool refill() {
      if (end - p < 8) return false;
      uint64_t w;
      std::memcpy(&w, p, 8);
      buf |= from_big_endian(w) >> bits;
      p += (63 - bits) >> 3;
      bits |= 56;
      return true;
    }
    inline uint32_t peek(unsigned n) const { return uint32_t(buf >> (64 - n)); }
    inline void consume(unsigned n) {
      buf <<= n;
      bits -= n;
    }
  };
  Fast fast() const { return {buf_, bits_, chunk_.data() + p_, chunk_.data() + n_}; }
  void resume(const Fast& f) {
    size_t np = size_t(f.p - chunk_.data());
    fed_ += np - p_;
    p_ = np;
    buf_ = f.buf;
    bits_ = f.bits;
  }

  // The next n bits (1..32) without consuming them; needs bits() >= n.
  inline uint32_t peek(unsigned n) const { return uint32_t(buf_ >> (64 - n)); }
  inline void consume(unsigned n) {
    buf_ <<= n;
    bits_ -= n;
  }
  // Reads n bits (0..16), refilling as needed.
  inline uint32_t get(unsigned n) {
    if (n == 0) return 0;
    if (bits_ < n) refill();
    uint32_t v = peek(n);
    consume(n);
    return v;
  }
  unsigned bits() const { return bits_; }
  uint64_t buffer() const { return buf_; }

  // True when bits beyond the real packed data (zero padding) were consumed,
  // or the input could not be read.
  bool overrun() const {
    uint64_t consumed = fed_ * 8 - bits_;
    return read_error_ || consumed > real_ * 8;
  }
  bool read_error() const { return read_error_; }

 private:
  static constexpr size_t kChunk = 65536;

  static inline uint64_t from_big_endian(uint64_t w) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(w);
    return w;
  }

  // Keeps the unread tail and reads more behind it, up to the packed size.
  void fill_chunk() {
    if (done_) return;
    size_t tail = n_ - p_;
    std::memmove(chunk_.data(), chunk_.data() + p_, tail);
    p_ = 0;
    n_ = tail;
    size_t want = std::min<uint64_t>(kChunk - n_, left_);
    if (want == 0) {
      if (left_ == 0) done_ = true;
      return;
    }
    size_t got = std::fread(chunk_.data() + n_, 1, want, in_);
    n_ += got;
    left_ -= got;
    real_ += got;
    if (got < want) {
      done_ = true;
      if (std::ferror(in_)) read_error_ = true;
    }
    if (left_ == 0) done_ = true;
  }

  void refill_slow() {
    while (bits_ <= 56) {
      uint64_t b = 0;
      if (p_ < n_) b = chunk_[p_++];
      buf_ |= b << (56 - bits_);
      bits_ += 8;
      fed_++;
    }
  }

  FILE* in_;
  uint64_t left_;                 // bytes of the member not yet read
  std::vector<unsigned char> chunk_;
  size_t p_ = 0, n_ = 0;          // unread bytes are chunk_[p_, n_)
  bool done_ = false;             // nothing more will be read
  bool read_error_ = false;
  uint64_t buf_ = 0;              // next bits, most significant first
  unsigned bits_ = 0;             // valid bits at the top of buf_
  uint64_t fed_ = 0;              // bytes moved into buf_ (padding included)
  uint64_t real_ = 0;             // bytes actually read from the stream
};

}  // namespace lzh
