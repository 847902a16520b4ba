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
  c.push_back({"run_65536", repeated(65536, 7)});
  c.push_back({"run_196608", repeated(196608, 7)});
  c.push_back({"text_8448", text_bytes(8448, 2)});
  c.push_back({"text_8449", text_bytes(8449, 3)});
  for (size_t n : {8191, 8192, 8193, 16383, 16384, 16385, 16640, 24576, 65536, 131072})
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

namespace {

// 300 equal bytes: one literal, then matches of distance 1 of 256 and of the
// remaining 43 bytes, in one block.  The expected stream is put together
// field by field.
TEST(Lzh5Encode, RunOfOneByteIsLiteralThenMaximalMatches) {
  BitWriter w;
  w.put(16, 3);  // three items
  // Code-length code: symbols 2 (length 1), 3 and 4 (length 2).
  w.put(5, 5).bits("000 000 001").put(2, 0).bits("010 010");
  // Literal-and-length lengths: 'a' and 509 (length 256) length 2, 296
  // (length 43) length 1; zero runs of 97, 198 and 212 as symbol 2.
  w.put(9, 510);
  w.bits("0").put(9, 97 - 20).bits("11");
  w.bits("0").put(9, 198 - 20).bits("10");
  w.bits("0").put(9, 212 - 20).bits("11");
  // Distance classes: only class 0.
  w.put(4, 0).put(4, 0);
  // 'a' = 10, length 256 = 11, length 43 = 0; class 0 takes no bits.
  w.bits("10 11 0");
  w.put(7, 0);  // completes the last byte; the rest is not written
  Bytes expected = w.whole_bytes();
  Packed p = encode_with(lzh5_encode, repeated(300, 'a'));
  EXPECT_FALSE(p.result.stopped);
  EXPECT_EQ(p.result.orig_size, 300u);
  EXPECT_TRUE(p.data == expected) << "got " << p.data.size() << " bytes, expected "
                                  << expected.size();
}

TEST(Lzh5Encode, EdgeFiles) {
  struct Case {
    const char* name;
    Bytes data;
    bool stopped;
  } cases[] = {
      // Nothing can be written: the first byte would already reach the size.
      {"empty", {}, true},
      {"one byte", {'q'}, true},
      {"random", random_bytes(5000, 31), true},
      {"text", text_bytes(5000, 32), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Packed p = encode_with(lzh5_encode, c.data);
    EXPECT_EQ(p.result.stopped, c.stopped);
    EXPECT_EQ(p.result.packed_size, p.data.size());
    if (c.stopped) {
      EXPECT_GE(p.result.packed_size, p.result.orig_size);
      EXPECT_LE(p.result.packed_size, c.data.size());
    } else {
      EXPECT_EQ(p.result.orig_size, c.data.size());
    }
    EXPECT_EQ(p.result.crc, crc_of(Bytes(c.data.begin(), c.data.begin() + p.result.orig_size)));
  }
  Packed empty = encode_with(lzh5_encode, {});
  EXPECT_EQ(empty.result.packed_size, 0u);
  EXPECT_EQ(empty.result.orig_size, 0u);
}

TEST(Lzh5Encode, ProgressAfterEveryReadButTheLast) {
  struct Case {
    size_t size;
    const char* expected;
  } cases[] = {
      {8448, ""},            // read in one go
      {100, ""},
      {20000, "43%\r84%\r"}, // 8448 of 20000, then 16640 of 20000
      {16640, "51%\r"},      // the second read hits the end exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(encode_progress(lzh5_encode, text_bytes(c.size, 41)), c.expected);
  }
}

// Wraps a block header and symbols made by hand.
struct HandStream {
  const char* name;
  Bytes packed;
  uint32_t orig_size;
  Bytes expected;  // empty: only the size is checked
  bool damaged;
  bool bad_table;
};

// A complete code-length code: symbol 0 length 1, symbols 1 and 2 length 2
// (codes 0, 10, 11).
void small_lenlen_code(BitWriter& w) { w.put(5, 3).bits("001 010 010").put(2, 0); }

std::vector<HandStream> hand_streams() {
  std::vector<HandStream> v;
  {
    // A single-symbol literal code decodes without consuming bits.
    BitWriter w;
    w.put(16, 5).put(5, 0).put(5, 0).put(9, 0).put(9, 'A').put(4, 0).put(4, 0);
    v.push_back({"single symbol", w.bytes(), 5, Bytes(5, 'A'), false, false});
  }
  {
    // Lengths written as 1110 (7) and 1111110 (10) in a complete code-length
    // code of lengths 1..10,10.
    BitWriter w;
    w.put(16, 3).put(5, 11);
    w.bits("001 010 011").put(2, 0).bits("100 101 110 1110 11110 111110 1111110 1111110");
    w.put(9, 0).put(9, 'B').put(4, 0).put(4, 0);
    v.push_back({"lengths 7 and 10", w.bytes(), 3, Bytes(3, 'B'), false, false});
  }
  {
    // The zero run after the third code-length length reaches past the
    // count (lengths 1, 1, then three zeros with a count of 3): a complete
    // code {0, 1}.  Its symbol 0 (one zero length) then gives a literal
    // code without any length, which decodes as symbol 0 without bits.
    BitWriter w;
    w.put(16, 2).put(5, 3).bits("001 001 000").put(2, 3);
    w.put(9, 4).bits("0 0 0 0");
    w.put(4, 0).put(4, 0);
    v.push_back({"zero run past the count; empty code", w.bytes(), 2, Bytes(2, 0), false, false});
  }
  auto bad = [&](const char* name, BitWriter w) {
    v.push_back({name, w.bytes(), 1000, Bytes(1000, 0), true, true});
  };
  {
    BitWriter w;
    w.put(16, 1).put(5, 20);
    bad("code-length count past 19", w);
  }
  {
    BitWriter w;
    w.put(16, 1).put(5, 0).put(5, 19);
    bad("code-length single symbol 19", w);
  }
  {
    BitWriter w;
    w.put(16, 1).put(5, 2).bits("001 010");
    bad("incomplete code-length code", w);
  }
  {
    // Four codes of length 1: the code space wraps to zero in 16 bits.
    BitWriter w;
    w.put(16, 1).put(5, 4).bits("001 001 001").put(2, 0).bits("001");
    bad("over-full code-length code", w);
  }
  {
    BitWriter w;
    w.put(16, 1).put(5, 1).bits("111 1111111111 0");
    bad("code length 17", w);
  }
  {
    BitWriter w;
    w.put(16, 1);
    small_lenlen_code(w);
    w.put(9, 511);
    bad("literal count past 510", w);
  }
  {
    BitWriter w;
    w.put(16, 1);
    small_lenlen_code(w);
    w.put(9, 0).put(9, 510);
    bad("literal single symbol 510", w);
  }
  {
    BitWriter w;
    w.put(16, 1);
    small_lenlen_code(w);
    w.put(9, 510).bits("11").put(9, 500).bits("11").put(9, 511);
    bad("zero run past the alphabet", w);
  }
  {
    BitWriter w;
    w.put(16, 1).put(5, 0).put(5, 0).put(9, 0).put(9, 'A').put(4, 15);
    bad("distance count past 14", w);
  }
  {
    BitWriter w;
    w.put(16, 1).put(5, 0).put(5, 0).put(9, 0).put(9, 'A').put(4, 0).put(4, 14);
    bad("distance single symbol 14", w);
  }
  {
    // A match reaching 4097 or more bytes in front of the first byte.
    BitWriter w;
    w.put(16, 1).put(5, 0).put(5, 0).put(9, 0).put(9, 300).put(4, 0).put(4, 13).put(12, 5);
    v.push_back({"distance before the start", w.bytes(), 47, Bytes(47, 0), true, false});
  }
  {
    // The stream ends long before the symbols do: zero bits, flagged.
    BitWriter w;
    w.put(16, 200).put(5, 0).put(5, 0).put(9, 0).put(9, 'E');
    v.push_back({"runs past the packed size", w.bytes(), 150, {}, true, false});
  }
  return v;
}

TEST(Lzh5Decode, HandMadeStreams) {
  for (const HandStream& h : hand_streams()) {
    SCOPED_TRACE(h.name);
    Unpacked u = decode_with(lzh5_decode, h.packed, h.orig_size, uint32_t(h.packed.size()));
    EXPECT_EQ(u.result.damaged, h.damaged);
    EXPECT_EQ(u.result.bad_table, h.bad_table);
    EXPECT_FALSE(u.result.write_error);
    if (h.bad_table) {
      // A bad table ends the member: nothing is made up behind it.
      EXPECT_LT(u.data.size(), h.orig_size);
      continue;
    }
    ASSERT_EQ(u.data.size(), h.orig_size);
    if (!h.expected.empty()) {
      EXPECT_TRUE(u.data == h.expected);
    }
    EXPECT_EQ(u.result.crc, crc_of(u.data));
  }
}

TEST(Lzh5Decode, NeverReadsPastThePackedSize) {
  Bytes data = text_bytes(30000, 51);
  Packed p = encode_with(lzh5_encode, data);
  ASSERT_FALSE(p.result.stopped);
  // The next member's bytes follow; ones would change the result if read.
  Bytes file = p.data;
  file.insert(file.end(), 1000, 0xFF);
  struct Case {
    uint32_t packed, orig;
    bool damaged;
  } cases[] = {
      {uint32_t(p.data.size()), uint32_t(data.size()), false},
      {uint32_t(p.data.size() / 2), uint32_t(data.size()), true},
      {0, 0, false},
      {0, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    FILE* in = file_with(file);
    FILE* out = std::tmpfile();
    DecodeResult r = lzh5_decode(in, out, c.packed, c.orig);
    EXPECT_LE(std::ftell(in), long(c.packed));
    EXPECT_EQ(r.damaged, c.damaged);
    Bytes got = read_all(out);
    ASSERT_EQ(got.size(), c.orig);
    if (!c.damaged) {
      EXPECT_TRUE(got == Bytes(data.begin(), data.begin() + c.orig));
    }
    std::fclose(in);
    std::fclose(out);
  }
}

TEST(Lzh5Decode, ProgressLines) {
  Bytes data = text_bytes(100000, 61);
  Packed p = encode_with(lzh5_encode, data);
  // Shares before each 8192-byte chunk: 0 8 16 24 32 40 49 57 65 73 81 90 98;
  // shown when more than 10 above the last one shown.
  EXPECT_EQ(decode_progress(lzh5_decode, p.data, 100000),
            "\r16%\r32%\r49%\r65%\r81%\r98%\r    100000\r");
  EXPECT_EQ(decode_progress(lzh5_decode, {}, 0), "\r         0\r");
}

}  // namespace

#include "lzh5_internal.h"

namespace {

// Fibonacci frequencies over 18 symbols make a chain 17 deep; one step of
// the adjustment ("17") moves the code back within 16 bits.
TEST(Lzh5Encode, CodesDeeperThan16BitsAreCutBack) {
  uint16_t freq[2 * 18 - 1] = {};
  uint16_t a = 1, b = 1;
  for (int i = 0; i < 18; i++) {
    freq[i] = a;
    uint16_t c = uint16_t(a + b);
    a = b;
    b = c;
  }
  uint8_t len[18];
  uint16_t code[18];
  testing::internal::CaptureStderr();
  int root = lzh5_detail::make_tree(18, freq, len, code);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "17");
  EXPECT_GE(root, 18);
  // The four rarest get 16 bits, the fifth 14, then one bit less each.
  const uint8_t expected[18] = {16, 16, 16, 16, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  for (int i = 0; i < 18; i++) EXPECT_EQ(len[i], expected[i]) << "symbol " << i;
  // Canonical codes: a prefix code, consecutive within a length.
  EXPECT_EQ(code[17], 0);         // 0
  EXPECT_EQ(code[16], 2);         // 10
  EXPECT_EQ(code[0], 0xFFFC);     // the first of the four 16-bit codes
  EXPECT_EQ(code[3], 0xFFFF);
}

TEST(Lzh5Encode, CodesOfFewSymbols) {
  struct Case {
    std::vector<uint16_t> freq;
    int root;
    std::vector<uint8_t> len;
  } cases[] = {
      {{0, 0, 0, 0}, 0, {0, 0, 0, 0}},
      {{0, 0, 7, 0}, 2, {0, 0, 0, 0}},
      {{3, 0, 0, 3}, 4, {1, 0, 0, 1}},
      {{1, 1, 2, 4}, 6, {3, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> freq = c.freq;
    freq.resize(2 * c.freq.size());
    std::vector<uint8_t> len(c.freq.size());
    std::vector<uint16_t> code(c.freq.size());
    int root = lzh5_detail::make_tree(int(c.freq.size()), freq.data(), len.data(), code.data());
    EXPECT_EQ(root, c.root);
    EXPECT_EQ(len, c.len);
  }
}

}  // namespace
