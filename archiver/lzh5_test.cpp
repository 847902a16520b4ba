#include <gtest/gtest.h>

#include "codec.h"
#include "codec_test_util.h"

using namespace codec_test;

namespace {

struct Case {
  const char* name;
  Bytes data;
};

std::vector<Case> corpus() {
  std::vector<Case> c;
  c.push_back({"one_byte", Bytes{'x'}});
  c.push_back({"two_bytes", Bytes{'x', 'y'}});
  c.push_back({"text_1000", text_bytes(1000, 1)});
  c.push_back({"run_100000", repeated(100000, 'a')});
  c.push_back({"run_8448", repeated(8448, 0)});
  c.push_back({"text_8448", text_bytes(8448, 2)});
  c.push_back({"text_8449", text_bytes(8449, 3)});
  for (size_t n : {8191, 8192, 8193, 16383, 16384, 16385, 16640, 24576})
    c.push_back({"text_sz", text_bytes(n, uint32_t(n))});
  c.push_back({"binary_300000", binary_bytes(300000, 4)});
  c.push_back({"text_400000", text_bytes(400000, 5)});
  c.push_back({"random_20000", random_bytes(20000, 6)});
  Bytes mixed = text_bytes(50000, 7);
  Bytes rnd = random_bytes(3000, 8);
  mixed.insert(mixed.begin() + 20000, rnd.begin(), rnd.end());
  c.push_back({"text_with_noise", mixed});
  return c;
}

TEST(Lzh5RoundTrip, CorpusDecodesByteExactly) {
  for (const Case& c : corpus()) {
    SCOPED_TRACE(std::string(c.name) + " size " + std::to_string(c.data.size()));
    Packed p = encode_with(lzh5_encode, c.data);
    EXPECT_EQ(p.result.packed_size, p.data.size());
    EXPECT_EQ(p.result.crc, crc_of(Bytes(c.data.begin(), c.data.begin() + p.result.orig_size)));
    if (p.result.stopped) {
      EXPECT_GE(p.result.packed_size, p.result.orig_size);
      continue;
    }
    EXPECT_EQ(p.result.orig_size, c.data.size());
    EXPECT_LT(p.result.packed_size, p.result.orig_size);
    Unpacked u = decode_with(lzh5_decode, p.data, uint32_t(c.data.size()), uint32_t(p.data.size()));
    EXPECT_FALSE(u.result.damaged);
    EXPECT_EQ(u.result.crc, p.result.crc);
    ASSERT_EQ(u.data.size(), c.data.size());
    EXPECT_TRUE(u.data == c.data);
  }
}

}  // namespace
