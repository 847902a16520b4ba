#include <gtest/gtest.h>

#include <cstring>

#include "codec.h"
#include "codec_test_util.h"

using namespace codec_test;

namespace {

struct Case {
  std::string name;
  Bytes data;
};

std::vector<Case> corpus() {
  std::vector<Case> c;
  c.push_back({"one byte", Bytes{'x'}});
  c.push_back({"two bytes", Bytes{'x', 'y'}});
  c.push_back({"blanks 4036", repeated(4036, ' ')});
  Bytes b = repeated(4036, ' ');
  Bytes t = text_bytes(20000, 71);
  b.insert(b.end(), t.begin(), t.end());
  c.push_back({"blanks 4036 then text", b});
  c.push_back({"run", repeated(70000, 'k')});
  for (size_t n : {59, 60, 61, 1023, 1024, 1025, 4095, 4096, 4097, 8192, 8448, 16384})
    c.push_back({"text " + std::to_string(n), text_bytes(n, uint32_t(n))});
  c.push_back({"binary", binary_bytes(200000, 72)});
  // Many more than 32768 symbols: the tree is rebuilt several times.
  c.push_back({"small alphabet", small_alphabet_bytes(150000, 73)});
  c.push_back({"text", text_bytes(300000, 74)});
  return c;
}

TEST(Lzh1RoundTrip, CorpusDecodesByteExactly) {
  for (const Case& c : corpus()) {
    SCOPED_TRACE(c.name);
    Packed p = encode_with(lzh1_encode, c.data);
    ASSERT_FALSE(p.result.stopped);
    EXPECT_FALSE(p.result.write_error);
    EXPECT_EQ(p.result.orig_size, c.data.size());
    EXPECT_EQ(p.result.packed_size, p.data.size());
    EXPECT_EQ(p.result.crc, crc_of(c.data));
    Unpacked u = decode_with(lzh1_decode, p.data, uint32_t(c.data.size()), uint32_t(p.data.size()));
    EXPECT_FALSE(u.result.damaged);
    EXPECT_EQ(u.result.crc, p.result.crc);
    ASSERT_EQ(u.data.size(), c.data.size());
    EXPECT_TRUE(u.data == c.data);
  }
}

TEST(Lzh1Encode, EmptyFileWritesNothing) {
  Packed p = encode_with(lzh1_encode, {});
  EXPECT_EQ(p.result.orig_size, 0u);
  EXPECT_EQ(p.result.packed_size, 0u);
  EXPECT_TRUE(p.data.empty());
  EXPECT_FALSE(p.result.stopped);
}

// The initial ring holds blanks: blanks are matched from the first byte on.
TEST(Lzh1Encode, BlanksMatchTheInitialRing) {
  Packed blanks = encode_with(lzh1_encode, repeated(600, ' '));
  Packed other = encode_with(lzh1_encode, repeated(600, 'x'));
  // Ten 60-byte matches against one literal and ten matches: a literal of
  // the initial tree takes 9 bits, so the blanks need at least a byte less.
  EXPECT_LT(blanks.data.size(), other.data.size());
  Unpacked u = decode_with(lzh1_decode, blanks.data, 600, uint32_t(blanks.data.size()));
  EXPECT_TRUE(u.data == repeated(600, ' '));
}

TEST(Lzh1Encode, ProgressAndEarlyStopOnlyAtMultiplesOf1024) {
  struct Row {
    const char* name;
    Bytes data;
    bool stopped;
    uint32_t orig_size;
    size_t lines;  // progress lines expected; 0 when unknown
  } rows[] = {
      // Literals only: the count lands on every multiple of 1024 and stops
      // at the first one where the output has grown past the input.
      {"random", random_bytes(20000, 81), true, 0, 0},
      // Steps of 60 never land on a multiple of 1024 below 3000.
      {"blanks", repeated(3000, ' '), false, 3000, 0},
      // 2048 blanks: 60, 120, ... 2040, then 8: the count lands on 2048,
      // and stays there for the last symbol, which reads nothing more.
      {"blanks 2048", repeated(2048, ' '), false, 2048, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EncodeResult res;
    std::string prog = encode_progress(lzh1_encode, r.data, &res);
    EXPECT_EQ(res.stopped, r.stopped);
    if (r.orig_size) {
      EXPECT_EQ(res.orig_size, r.orig_size);
    }
    EXPECT_EQ(res.crc, crc_of(Bytes(r.data.begin(), r.data.begin() + res.orig_size)));
    // Lines of "%10lu%10lu %3ld%%\r": bytes read, bytes written, share.
    ASSERT_EQ(prog.size() % 26, 0u) << prog;
    size_t lines = prog.size() / 26;
    if (r.lines) {
      EXPECT_EQ(lines, r.lines);
    }
    if (!r.stopped && r.lines == 0) {
      EXPECT_EQ(lines, 0u);
    }
    unsigned long rd = 0, wr = 0;
    for (size_t i = 0; i < lines; i++) {
      std::string line = prog.substr(i * 26, 26);
      long pct = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%10lu%10lu %3ld%%", &rd, &wr, &pct), 3) << line;
      EXPECT_EQ(line.back(), '\r');
      EXPECT_EQ(rd % 1024, 0u);
      EXPECT_EQ(pct, 100 - (long(rd) - long(wr)) * 100 / long(rd));
      if (i + 1 < lines || !r.stopped) {
        EXPECT_LE(wr, rd);
      }
    }
    if (r.stopped) {
      ASSERT_GT(lines, 0u);
      EXPECT_GT(wr, rd);
      EXPECT_EQ(res.orig_size, rd);
      EXPECT_GT(res.packed_size, res.orig_size);
    }
  }
}

TEST(Lzh1Decode, NeverWritesMoreThanTheOriginalSize) {
  Bytes data = repeated(200, 'x');  // one literal, then 60-byte matches
  Packed p = encode_with(lzh1_encode, data);
  for (uint32_t size : {1u, 2u, 30u, 61u, 199u, 200u}) {
    SCOPED_TRACE(size);
    Unpacked u = decode_with(lzh1_decode, p.data, size, uint32_t(p.data.size()));
    EXPECT_EQ(u.data.size(), size);
    EXPECT_TRUE(u.data == repeated(size, 'x'));
    EXPECT_FALSE(u.result.damaged);
  }
}

TEST(Lzh1Decode, ProgressLines) {
  Packed p = encode_with(lzh1_encode, repeated(2048, ' '));
  EXPECT_EQ(decode_progress(lzh1_decode, p.data, 2048), "\r100%\r      2048\r");
  // A member of size 0 reads nothing and prints only the line start.
  EXPECT_EQ(decode_progress(lzh1_decode, {}, 0), "\r");
}

TEST(Lzh1Decode, ShortOrHostileStreams) {
  Bytes data = text_bytes(20000, 91);
  Packed p = encode_with(lzh1_encode, data);
  Bytes file = p.data;
  file.insert(file.end(), 500, 0xFF);  // bytes of a following member
  struct Row {
    const char* name;
    Bytes stream;
    uint32_t packed;
    uint32_t orig;
    bool damaged;
  } rows[] = {
      {"exact", file, uint32_t(p.data.size()), 20000, false},
      {"cut in half", file, uint32_t(p.data.size() / 2), 20000, true},
      {"nothing", {}, 0, 5000, true},
      {"random", random_bytes(3000, 92), 3000, 100000, true},
      {"ones", Bytes(100, 0xFF), 100, 10000, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FILE* in = file_with(r.stream);
    FILE* out = std::tmpfile();
    DecodeResult res = lzh1_decode(in, out, r.packed, r.orig);
    EXPECT_LE(std::ftell(in), long(r.packed));
    Bytes got = read_all(out);
    // A member whose data ran out stops soon after; a sound one is whole.
    if (r.damaged) {
      EXPECT_LE(got.size(), r.orig);
    } else {
      EXPECT_EQ(got.size(), r.orig);
    }
    EXPECT_EQ(res.damaged, r.damaged);
    EXPECT_EQ(res.crc, crc_of(got));
    if (!r.damaged) {
      EXPECT_TRUE(got == data);
    }
    std::fclose(in);
    std::fclose(out);
  }
}

}  // namespace
