// The -lh5-, -lh6- and -lh7- decoder on streams of jlha, an independent
// packer, built to reach every path of the decoding loop: matches reaching
// back exactly to the window's edge, matches crossing the 64 KB output
// chunks, runs of one byte, matches at short distances, and input that ends
// inside a repeat.
#include <gtest/gtest.h>

#include "codec.h"
#include "codec_test_util.h"

using namespace codec_test;

namespace {

TEST(LzhWindowDecode, JlhaStreamsOfEveryWindow) {
  if (!have_tool("jlha")) GTEST_SKIP() << "jlha not installed";
  struct Method {
    const char* option;
    const char* id;
    unsigned window_bits;
  };
  const Method methods[] = {{"5", "-lh5-", 13}, {"6", "-lh6-", 15}, {"7", "-lh7-", 16}};
  std::vector<std::pair<std::string, Bytes>> files;
  for (unsigned bits : {13u, 15u, 16u}) {
    size_t window = size_t(1) << bits;
    for (size_t period : {window - 1, window})
      files.push_back({"edge" + std::to_string(period),
                       periodic(sixteen_letters(period, bits, 'a'), 3 * window + 777)});
  }
  files.push_back({"text", text_bytes(300000, 31)});
  files.push_back({"binary", binary_bytes(200000, 32)});
  files.push_back({"runs", [] {
                     Bytes b;
                     for (int i = 0; i < 2000; i++)
                       b.insert(b.end(), size_t(1 + i % 300), uint8_t(i));
                     return b;
                   }()});
  // Short distances 2 to 15: small repeating units between noise.
  files.push_back({"short", [] {
                     Bytes b;
                     for (int i = 0; i < 3000; i++) {
                       Bytes unit = sixteen_letters(size_t(2 + i % 14), uint32_t(i), 'a');
                       Bytes rep = periodic(unit, size_t(20 + i % 200));
                       b.insert(b.end(), rep.begin(), rep.end());
                     }
                     return b;
                   }()});
  // Ends inside a long repeat of earlier text.
  files.push_back({"ends mid-match", [] {
                     Bytes b = text_bytes(140000, 33);
                     b.insert(b.end(), b.begin() + 5000, b.begin() + 5000 + 250);
                     return b;
                   }()});
  TempDir dir;
  for (auto& [name, data] : files) write_file(dir / name, data);
  for (const Method& m : methods) {
    SCOPED_TRACE(m.id);
    std::string arc = dir / (std::string("j") + m.option + ".lzh");
    std::vector<Member> members =
        jlha_pack(dir.path(), arc, std::string("a1o") + m.option + "q", files);
    ASSERT_EQ(members.size(), files.size());
    for (size_t i = 0; i < files.size(); i++) {
      const Member& mem = members[i];
      SCOPED_TRACE(files[i].first);
      ASSERT_EQ(mem.method, m.id);
      Unpacked u = decode_member(arc, mem, [&](FILE* in, FILE* out) {
        return lzh_decode(in, out, mem.packed_size, mem.orig_size, m.window_bits, nullptr);
      });
      const DecodeResult& r = u.result;
      const Bytes& got = u.data;
      EXPECT_FALSE(r.damaged);
      EXPECT_EQ(r.crc, mem.crc);
      EXPECT_TRUE(got == files[i].second) << "got " << got.size() << " bytes";
    }
  }
}

}  // namespace
