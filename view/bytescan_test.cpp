/*
 * Checks ByteFinder against a plain loop: walking a block forwards with next() and backwards with
 * prev() must yield exactly the indexes whose byte is in the set, and add() must keep at most four
 * distinct values.
 */
#include "bytescan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every hit of next() walking forwards and of prev() walking backwards,
// against a plain loop over the block.
TEST(ByteFinder, WalksFindEveryByteOfTheSet) {
  struct Case {
    const char* name;
    std::string block;
    std::string set;
  };
  const std::vector<Case> cases = {
      {"one value", "abcabc", "b"},
      {"two forms", "xAyaz Aa", "aA"},
      {"hits at both ends", "a....A", "aA"},
      {"none", "......", "aA"},
      {"empty block", "", "a"},
      {"four values", std::string("e\xC5x\xE5y\x45z", 7), std::string("eE\xC5\xE5", 4)},
      {"one value far, one near", std::string(5000, 'e') + "E", "eE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteFinder f;
    for (char v : c.set) ASSERT_TRUE(f.add(static_cast<unsigned char>(v)));
    const auto* p = reinterpret_cast<const unsigned char*>(c.block.data());
    std::vector<size_t> expect, got;
    for (size_t i = 0; i < c.block.size(); ++i)
      if (c.set.find(c.block[i]) != std::string::npos) expect.push_back(i);
    f.start(p, c.block.size());
    // Each next(i + 1) starts past the last hit, and the walk ends when next returns the block's
    // length, so an empty block yields nothing.
    for (size_t i = f.next(0); i < c.block.size(); i = f.next(i + 1)) got.push_back(i);
    EXPECT_EQ(got, expect);
    got.clear();
    f.start(p, c.block.size());
    // prev(i) excludes i itself and SIZE_MAX ends the walk; inserting at the front turns the
    // descending hits into expect's ascending order.
    for (size_t i = f.prev(c.block.size()); i != SIZE_MAX; i = f.prev(i))
      got.insert(got.begin(), i);
    EXPECT_EQ(got, expect);
  }
}

TEST(ByteFinder, KeepsAtMostFourValues) {
  ByteFinder f;
  // The repeated 'a' still returns true but takes no slot, so four distinct values fill the set.
  for (unsigned char v : {'a', 'b', 'a', 'c', 'd'}) EXPECT_TRUE(f.add(v));
  EXPECT_EQ(f.size(), 4);
  EXPECT_FALSE(f.add('e'));
}

}  // namespace
