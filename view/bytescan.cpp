/*
 * Keeps up to four byte values and finds the nearest of them in one block, forwards with memchr or
 * backwards with memrchr, while caching each value's last hit; start() must come before next() or
 * prev(), and those two share that cache.
 */
#include "bytescan.h"

#include <cstring>

bool ByteFinder::add(unsigned char value) {
  for (int k = 0; k < n_; ++k)
    if (value_[k] == value) return true;
  if (n_ == kMaxValues) return false;
  value_[n_++] = value;
  return true;
}

void ByteFinder::start(const unsigned char* p, size_t n) {
  p_ = p;
  len_ = n;
  for (int k = 0; k < n_; ++k) known_[k] = false;
}

size_t ByteFinder::next(size_t from) {
  size_t best = len_;
  for (int k = 0; k < n_; ++k) {
    // A cached hit at or past from is still that value's first one, so memchr runs again only for
    // values whose hit fell behind from.
    if (!known_[k] || hit_[k] < from) {
      const void* q = from < len_ ? std::memchr(p_ + from, value_[k], len_ - from) : nullptr;
      hit_[k] = q ? static_cast<size_t>(static_cast<const unsigned char*>(q) - p_) : len_;
      known_[k] = true;
    }
    if (hit_[k] < best) best = hit_[k];
  }
  return best;
}

size_t ByteFinder::prev(size_t before) {
  size_t best = SIZE_MAX;
  for (int k = 0; k < n_; ++k) {
    if (!known_[k] || (hit_[k] != SIZE_MAX && hit_[k] >= before)) {
      const void* q = before > 0 ? memrchr(p_, value_[k], before) : nullptr;
      hit_[k] = q ? static_cast<size_t>(static_cast<const unsigned char*>(q) - p_) : SIZE_MAX;
      known_[k] = true;
    }
    if (hit_[k] != SIZE_MAX && (best == SIZE_MAX || hit_[k] > best)) best = hit_[k];
  }
  return best;
}
