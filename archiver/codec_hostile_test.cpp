// Both decoders fed with random and mutated streams: whatever the input,
// they write exactly the asked size, return the CRC of what they wrote and
// never read past the packed size (the sanitizer builds catch any access
// outside the tables).
#include <gtest/gtest.h>

#include <random>

#include "codec.h"
#include "codec_test_util.h"

using namespace codec_test;

namespace {

struct Decoder {
  const char* name;
  DecodeResult (*decode)(FILE*, FILE*, uint32_t, uint32_t);
  EncodeResult (*encode)(FILE*, FILE*, FILE*);
};

const Decoder kDecoders[] = {{"-lh5-", lzh5_decode, lzh5_encode},
                             {"-lh1-", lzh1_decode, lzh1_encode}};

// One way of spoiling a valid stream.
Bytes mutate(const Bytes& in, std::mt19937& g) {
  Bytes b = in;
  switch (g() % 6) {
    case 0:  // flip a few bits
      for (unsigned n = 1 + g() % 4; n > 0 && !b.empty(); n--) b[g() % b.size()] ^= uint8_t(1u << (g() % 8));
      break;
    case 1:  // overwrite a byte
      if (!b.empty()) b[g() % b.size()] = uint8_t(g());
      break;
    case 2:  // cut the stream short
      b.resize(b.empty() ? 0 : g() % b.size());
      break;
    case 3:  // a run of random bytes somewhere
      if (!b.empty()) {
        size_t at = g() % b.size();
        for (size_t i = at; i < std::min(b.size(), at + 1 + g() % 32); i++) b[i] = uint8_t(g());
      }
      break;
    case 4:  // all ones from some point on
      if (!b.empty()) std::fill(b.begin() + long(g() % b.size()), b.end(), 0xFF);
      break;
    default:  // drop a byte in the middle
      if (b.size() > 1) b.erase(b.begin() + long(g() % b.size()));
      break;
  }
  return b;
}

void check_decode(const Decoder& d, const Bytes& stream, uint32_t orig_size, uint32_t packed) {
  Bytes file = stream;
  file.insert(file.end(), 64, 0xA5);  // what follows the member
  FILE* in = file_with(file);
  FILE* out = std::tmpfile();
  DecodeResult r = d.decode(in, out, packed, orig_size);
  EXPECT_LE(std::ftell(in), long(packed));
  Bytes got = read_all(out);
  // Never more than the original size; less only for a damaged member.
  ASSERT_LE(got.size(), orig_size);
  if (got.size() < orig_size) {
    EXPECT_TRUE(r.damaged);
  }
  EXPECT_EQ(r.crc, crc_of(got));
  EXPECT_FALSE(r.write_error);
  if (r.bad_table) {
    EXPECT_TRUE(r.damaged);
  }
  std::fclose(in);
  std::fclose(out);
}

TEST(CodecHostile, MutatedStreams) {
  std::mt19937 g(20261212);
  std::vector<Bytes> sources = {text_bytes(30000, 1), binary_bytes(20000, 2),
                                repeated(9000, 'r'), small_alphabet_bytes(12000, 3)};
  for (const Decoder& d : kDecoders) {
    SCOPED_TRACE(d.name);
    for (const Bytes& src : sources) {
      Packed p = encode_with(d.encode, src);
      ASSERT_FALSE(p.result.stopped);
      for (int i = 0; i < 60; i++) {
        Bytes bad = mutate(p.data, g);
        uint32_t size = uint32_t(src.size());
        if (i % 5 == 0) size = g() % 70000;
        check_decode(d, bad, size, uint32_t(bad.size()));
      }
    }
  }
}

TEST(CodecHostile, RandomStreams) {
  std::mt19937 g(777);
  for (const Decoder& d : kDecoders) {
    SCOPED_TRACE(d.name);
    for (int i = 0; i < 150; i++) {
      Bytes junk = random_bytes(g() % 600, g());
      // Plausible block headers now and then: a small count first.
      if (junk.size() > 2 && i % 3 == 0) {
        junk[0] = 0;
        junk[1] = uint8_t(g() % 64);
      }
      check_decode(d, junk, g() % 40000, uint32_t(junk.size()));
    }
  }
}

// A packed size beyond the end of the file: the missing bytes read as
// zero bits and the member is flagged.
TEST(CodecHostile, PackedSizeBeyondTheFile) {
  for (const Decoder& d : kDecoders) {
    SCOPED_TRACE(d.name);
    Bytes src = text_bytes(10000, 5);
    Packed p = encode_with(d.encode, src);
    Bytes cut(p.data.begin(), p.data.begin() + long(p.data.size() / 3));
    FILE* in = file_with(cut);
    FILE* out = std::tmpfile();
    DecodeResult r = d.decode(in, out, uint32_t(p.data.size()), 10000);
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(read_all(out).size(), 10000u);
    std::fclose(in);
    std::fclose(out);
  }
}

}  // namespace

namespace {

// A full disk: the packers report the archive's write error, the unpackers
// their output's.
TEST(CodecHostile, WriteErrorsAreReported) {
  Bytes data = text_bytes(60000, 9);
  for (const Decoder& d : kDecoders) {
    SCOPED_TRACE(d.name);
    FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);
    FILE* src = file_with(data);
    EncodeResult e = d.encode(src, full, nullptr);
    EXPECT_TRUE(e.write_error);
    std::fclose(src);
    std::fclose(full);

    Packed p = encode_with(d.encode, data);
    FILE* in = file_with(p.data);
    full = std::fopen("/dev/full", "wb");
    std::setvbuf(full, nullptr, _IONBF, 0);
    DecodeResult r = d.decode(in, full, uint32_t(p.data.size()), uint32_t(data.size()));
    EXPECT_TRUE(r.write_error);
    std::fclose(in);
    std::fclose(full);
  }
}

}  // namespace
