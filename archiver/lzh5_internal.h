// Internals of the -lh5- compressor that its tests reach.
#pragma once

#include <cstdint>

namespace lzh5_detail {

// Builds the canonical Huffman code of n symbols (n <= 510) from
// freq[0..n); freq needs room for n - 1 more entries (the inner nodes).
// Fills len[0..n) and code[0..n) and returns the root: a node >= n, or the
// only symbol (0 when none) of a code with fewer than two symbols.  Codes
// deeper than 16 bits are cut back, printing "17" on stderr once per step.
int make_tree(int n, uint16_t* freq, uint8_t* len, uint16_t* code);

}  // namespace lzh5_detail
