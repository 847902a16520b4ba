// Streams written by the encoders are read by other LZH programs, and
// archives made by other programs are read by the decoders.  The other
// programs are run as black boxes; a missing one skips its check.
#include <gtest/gtest.h>

#include "codec.h"
#include "codec_test_util.h"

using namespace codec_test;

namespace {

struct Method {
  const char* id;
  EncodeResult (*encode)(FILE*, FILE*, FILE*);
  bool bsdtar_reads;  // libarchive has no -lh1- reader
};

const Method kMethods[] = {{"-lh5-", lzh5_encode, true}, {"-lh1-", lzh1_encode, false}};

std::vector<std::pair<std::string, Bytes>> interop_corpus() {
  std::vector<std::pair<std::string, Bytes>> c;
  c.push_back({"text", text_bytes(120000, 11)});
  c.push_back({"binary", binary_bytes(70000, 12)});
  c.push_back({"run", repeated(50000, 'z')});
  c.push_back({"blanks", repeated(5000, ' ')});
  Bytes blanks_text = repeated(4036, ' ');
  Bytes tail = text_bytes(9000, 17);
  blanks_text.insert(blanks_text.end(), tail.begin(), tail.end());
  c.push_back({"blanks4036_text", blanks_text});
  // Many more than 32768 symbols: the adaptive tree is rebuilt on the way.
  c.push_back({"small_alphabet", small_alphabet_bytes(120000, 18)});
  c.push_back({"exact8448", text_bytes(8448, 13)});
  c.push_back({"around16384", text_bytes(16385, 14)});
  c.push_back({"small", Bytes{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}});
  Bytes noisy = text_bytes(30000, 15);
  Bytes rnd = random_bytes(2000, 16);
  noisy.insert(noisy.begin() + 10000, rnd.begin(), rnd.end());
  c.push_back({"noisy", noisy});
  return c;
}

TEST(LzhInterop, OtherProgramsReadOurStreams) {
  bool lhasa = have_tool("lhasa"), bsdtar = have_tool("bsdtar");
  if (!lhasa && !bsdtar) GTEST_SKIP() << "neither lhasa nor bsdtar installed";
  TempDir dir;
  for (const Method& m : kMethods) {
    for (const auto& [name, data] : interop_corpus()) {
      SCOPED_TRACE(std::string(m.id) + " " + name);
      Packed p = encode_with(m.encode, data);
      ASSERT_FALSE(p.result.stopped);
      std::string arc = dir / (name + ".lzh");
      write_file(arc, lzh_level0(m.id, name + ".dat", p.data, p.result.orig_size, p.result.crc));
      int status = 0;
      if (lhasa) {
        Bytes out = run_capture("lhasa pq '" + arc + "' 2>/dev/null", &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(out == data) << "lhasa printed " << out.size() << " bytes";
        run_capture("lhasa tq '" + arc + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << "lhasa test failed";
      }
      if (bsdtar && m.bsdtar_reads) {
        Bytes out = run_capture("bsdtar -xOf '" + arc + "' 2>/dev/null", &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(out == data) << "bsdtar printed " << out.size() << " bytes";
      }
    }
  }
}

// Archives of jlha (-lh5-, header levels 0, 1 and 2) decode byte-exactly.
TEST(LzhInterop, Lh5DecoderReadsJlhaArchives) {
  if (!have_tool("jlha")) GTEST_SKIP() << "jlha not installed";
  TempDir dir;
  std::vector<std::pair<std::string, Bytes>> files = {
      {"t.txt", text_bytes(200000, 21)},   {"b.bin", binary_bytes(90000, 22)},
      {"r.dat", repeated(40000, 0)},       {"k.dat", text_bytes(8192 * 3, 23)},
      {"s.txt", text_bytes(100, 24)}};
  for (auto& [name, data] : files) write_file(dir / name, data);
  for (const char* level : {"0", "1", "2"}) {
    SCOPED_TRACE(std::string("level ") + level);
    std::string arc = dir / (std::string("j") + level + ".lzh");
    std::vector<Member> members = jlha_pack(dir.path(), arc, std::string("a") + level + "o5q", files);
    ASSERT_EQ(members.size(), files.size());
    for (size_t i = 0; i < files.size(); i++) {
      const Member& m = members[i];
      SCOPED_TRACE(files[i].first + " " + m.method);
      // jlha stores what does not shrink; the small text is such a case.
      if (m.method == "-lh0-") continue;
      EXPECT_EQ(m.method, "-lh5-");
      Unpacked u = decode_member(arc, m, [&](FILE* in, FILE* out) {
        return lzh5_decode(in, out, m.packed_size, m.orig_size);
      });
      const DecodeResult& r = u.result;
      const Bytes& got = u.data;
      EXPECT_FALSE(r.damaged);
      EXPECT_EQ(r.crc, m.crc);
      EXPECT_TRUE(got == files[i].second);
    }
  }
}

}  // namespace
