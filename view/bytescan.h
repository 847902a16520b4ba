// Finding the bytes of a small set in a block of memory with the C
// library's memchr and memrchr, which skip over everything else many bytes
// at a time: the scans of the text viewer use it to jump to the next byte
// that can start a match (a letter in both of its case forms) or end a line.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteFinder {
 public:
  static constexpr int kMaxValues = 4;

  // The bytes of the set; a value already in it is not added twice, and at
  // most kMaxValues are kept (add() returns false for one more).
  bool add(unsigned char value);
  int size() const { return n_; }

  // Starts on the block [p, p + n): forgets what earlier calls found.  A
  // block is walked with next() or with prev(), not with both.
  void start(const unsigned char* p, size_t n);

  // The index of the first byte of the set in [from, n) of the block, or
  // n.  Calls with rising `from` reuse what memchr found before, so every
  // byte of the block is examined at most once per value.
  size_t next(size_t from);

  // The index of the last byte of the set in [0, before) of the block, or
  // SIZE_MAX when there is none.  Calls with falling `before` reuse what
  // memrchr found before.
  size_t prev(size_t before);

 private:
  unsigned char value_[kMaxValues] = {};
  int n_ = 0;
  const unsigned char* p_ = nullptr;
  size_t len_ = 0;
  // Per value: where it was found last, and for which bound.
  size_t hit_[kMaxValues] = {};
  bool known_[kMaxValues] = {};
};
