// The exact bytes both packers write for a fixed corpus.  The packed data
// of a file must never change (archives made earlier stay reproducible), so
// every case records the size and a 64-bit FNV-1a hash of the output; a
// faster match search or tree update has to leave them all as they are.
#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <string>

#include "codec.h"
#include "codec_test_util.h"

using namespace codec_test;

namespace {

uint64_t fnv1a(const Bytes& d) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char b : d) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// n bytes drawn from the 16 hex digits: compressible, but with long matches
// only where the data repeats.
Bytes hex_digits(size_t n, uint32_t seed) {
  Bytes b = random_bytes(n, seed);
  for (auto& c : b) c = uint8_t("0123456789abcdef"[c & 15]);
  return b;
}

Bytes lower(Bytes b) {
  for (auto& c : b) c = uint8_t(std::tolower(c));
  return b;
}

// Text whose last bytes start a copy of earlier text that the end cuts off.
Bytes ends_mid_match(size_t n, size_t cut) {
  Bytes b = text_bytes(n, 91);
  Bytes tail(b.begin() + 1000, b.begin() + 1000 + long(cut));
  return cat(b, tail);
}

struct Case {
  std::string name;
  Bytes data;
  uint32_t lh5_size;
  uint64_t lh5_hash;
  uint32_t lh1_size;
  uint64_t lh1_hash;
};

std::vector<Case> corpus() {
  std::vector<Case> c;
  auto add = [&](std::string name, Bytes data, uint32_t s5, uint64_t h5,
                 uint32_t s1, uint64_t h1) {
    c.push_back({std::move(name), std::move(data), s5, h5, s1, h1});
  };
  auto text = [](size_t n) { return text_bytes(n, uint32_t(n)); };
  // Data that repeats with this period: matches just inside or just outside
  // the window of either method.
  auto period = [](size_t n) {
    return periodic(hex_digits(n, uint32_t(n)), 40000);
  };
  add("empty", {}, 0, 0xcbf29ce484222325ull, 0, 0xcbf29ce484222325ull);
  add("one byte", {'x'},
      1, 0xaf63bd4c8601b7dfull, 1, 0xaf63b94c8601b113ull);
  add("text 1000", text_bytes(1000, 1),
      353, 0x1aee8322f4491495ull, 407, 0x8f1275b5dbc5f950ull);
  // Sizes around the windows, the look-ahead and the buffer slides.
  add("text 4095", text(4095),
      1069, 0xe89bc2a58ed62cf2ull, 1179, 0xac8da908e2598cf1ull);
  add("text 4096", text(4096),
      1123, 0x44a3da2c60cbdf53ull, 1240, 0x56b3ba90ec956eccull);
  add("text 4097", text(4097),
      1109, 0x9a6832c67be37506ull, 1211, 0x112f5e1232d677f6ull);
  add("text 8191", text(8191),
      2027, 0xc1fca42ff1c4e1d7ull, 2198, 0x370e41cf8fcd0af1ull);
  add("text 8192", text(8192),
      1991, 0x86bb7c52e3462872ull, 2184, 0x1b7bdb3a748090d7ull);
  add("text 8193", text(8193),
      1997, 0xdbb372a57f72e1edull, 2170, 0xd28e70f6e9f91a86ull);
  add("text 8448", text(8448),
      2090, 0xd3f6b0cf397f8d07ull, 2282, 0xf8f618f25ae3139eull);
  add("text 8449", text(8449),
      2086, 0x23cf05581c19d093ull, 2273, 0xf9a99267424f4736ull);
  add("text 16383", text(16383),
      3738, 0x6126a61c7855df35ull, 4145, 0x407f38fdad49d794ull);
  add("text 16384", text(16384),
      3722, 0x5c2e15d3626f68d5ull, 4071, 0x76ce3c3f23a1c114ull);
  add("text 16385", text(16385),
      3729, 0x18306d105a4d0858ull, 4134, 0xd9316eef543c772dull);
  add("text 16640", text(16640),
      3765, 0x37d60d63e2c39e34ull, 4143, 0x120c86ac300975d6ull);
  add("text 24576", text(24576),
      5495, 0x40973f4f2f3d81d1ull, 6123, 0x019e4ea5b50b0a14ull);
  add("text 65536", text(65536),
      13906, 0xb4d68409de98c67cull, 15557, 0xbe28996cc2e38d4cull);
  // Runs: matches of the longest length over and over (a leaf replaced by
  // the newer position).
  add("run of a", repeated(100000, 'a'),
      61, 0x50580f362a911f0eull, 2125, 0xc6f37a3a4f0a1073ull);
  add("run of zeros 8448", repeated(8448, 0),
      14, 0xd22f18e7698723e6ull, 212, 0xe63c457a613a1d36ull);
  add("blanks then text",
      cat(repeated(4036, ' '), text_bytes(20000, 71)),
      4578, 0xd65e82e043362a13ull, 5131, 0x8d91df1b65c46efdull);
  add("period 300", period(300),
      407, 0x14b79e203e9bf27bull, 1292, 0xc413feaf76267895ull);
  add("period 4035", period(4035),
      2634, 0x7ef7f05071b7e9dbull, 3797, 0x5ba25e7fc2889fa0ull);
  add("period 4036", period(4036),
      2639, 0x687120c541cdc938ull, 3801, 0x5c822f63e56879b1ull);
  add("period 4037", period(4037),
      2634, 0xca167b0e85790709ull, 23237, 0xb2cc1f188abcecf7ull);
  add("period 4095", period(4095),
      2666, 0x44fa200e180c65a0ull, 23226, 0x0e6049150203b33cull);
  add("period 4096", period(4096),
      2671, 0x581bd9ca4320b06full, 23148, 0x2b565f61ad7d3cdeull);
  add("period 4097", period(4097),
      2721, 0x5cbea91848ee6116ull, 23162, 0x8d37b989ff5b4ce7ull);
  add("period 8191", period(8191),
      5120, 0x562720d36745e590ull, 23258, 0x8f43c8e14c778292ull);
  add("period 8192", period(8192),
      22907, 0x1972f966ef93d1ebull, 23289, 0x04147a421a203b6eull);
  add("period 8193", period(8193),
      22826, 0xa417c8c596e2430dull, 23222, 0xe6bfe5c407afb2a2ull);
  // The input ends inside a match.
  add("ends mid-match 2", ends_mid_match(30000, 2),
      6567, 0x16854861d19250d6ull, 7338, 0x5660474330198aafull);
  add("ends mid-match 3", ends_mid_match(30000, 3),
      6568, 0x53fcdaf723902105ull, 7338, 0x586ef04331d8ea07ull);
  add("ends mid-match 59", ends_mid_match(30000, 59),
      6579, 0x599cbaf204ce7f60ull, 7354, 0x54f6286e6f8bafc3ull);
  add("ends mid-match 61", ends_mid_match(30000, 61),
      6580, 0x52d62ec7764a2ad0ull, 7355, 0x8782a19ac126d159ull);
  add("ends mid-match 255", ends_mid_match(30000, 255),
      6620, 0xbf256a65c9ce2702ull, 7398, 0xcf9c5ad713fd4542ull);
  add("ends mid-match 257", ends_mid_match(30000, 257),
      6620, 0xc0094465ca8fdeb5ull, 7398, 0xd2f73dd6847b202eull);
  add("binary", binary_bytes(300000, 4),
      109540, 0x191508800fa0196bull, 110557, 0x2d9818e6f1f573a1ull);
  add("text with noise",
      cat(cat(text_bytes(20000, 7), random_bytes(3000, 8)),
          text_bytes(30000, 9)),
      14712, 0x850ab22ffc7e2aafull, 15974, 0x450710679d80ca77ull);
  add("text and its lower case",
      cat(text_bytes(60000, 10), lower(text_bytes(60000, 10))),
      25442, 0x309d3485382f06aaull, 28222, 0x83bbe24c52b264c5ull);
  // Cannot win: both packers stop early; the bytes up to there are pinned.
  add("random", random_bytes(20000, 6),
      20000, 0xd1c198eb7baa7939ull, 3086, 0x4dfc931f22be5ba6ull);
  add("text 1000000", text_bytes(1000000, 12),
      207195, 0x9d2a3834d153e885ull, 231391, 0xff7f3fb11d5d5d94ull);
  return c;
}

TEST(PackedBytes, BothMethodsWriteTheRecordedBytes) {
  for (const Case& c : corpus()) {
    SCOPED_TRACE(c.name);
    Packed p5 = encode_with(lzh5_encode, c.data);
    Packed p1 = encode_with(lzh1_encode, c.data);
    char got[160];
    std::snprintf(got, sizeof got,
                  "written: %zu, 0x%016" PRIx64 "ull, %zu, 0x%016" PRIx64 "ull",
                  p5.data.size(), fnv1a(p5.data), p1.data.size(),
                  fnv1a(p1.data));
    EXPECT_EQ(p5.data.size(), c.lh5_size) << got;
    EXPECT_EQ(fnv1a(p5.data), c.lh5_hash) << got;
    EXPECT_EQ(p1.data.size(), c.lh1_size) << got;
    EXPECT_EQ(fnv1a(p1.data), c.lh1_hash) << got;
  }
}

}  // namespace
