// Writes seed inputs for the fuzz targets: real streams of both encoders
// in the targets' input layout (4 bytes original size, then the stream).
#include <cstdio>
#include <string>
#include <vector>

#include "codec.h"

namespace {

// Packs data with enc through two temporary files and returns one seed in the target layout:
// orig_size as 4 little-endian bytes, then every byte enc wrote to the archive stream; the third
// stream enc takes is passed as null.
std::vector<unsigned char> seed(EncodeResult (*enc)(FILE*, FILE*, FILE*),
                                const std::vector<unsigned char>& data) {
  FILE* src = std::tmpfile();
  std::fwrite(data.data(), 1, data.size(), src);
  // Without the rewind enc would start reading at the end the write left behind and pack nothing.
  std::rewind(src);
  FILE* arc = std::tmpfile();
  EncodeResult r = enc(src, arc, nullptr);
  std::vector<unsigned char> out = {uint8_t(r.orig_size), uint8_t(r.orig_size >> 8),
                                    uint8_t(r.orig_size >> 16), uint8_t(r.orig_size >> 24)};
  // Back to the start of the packed stream so all of it is copied after the 4 size bytes.
  std::rewind(arc);
  int c;
  while ((c = std::getc(arc)) != EOF) out.push_back(uint8_t(c));
  std::fclose(src);
  std::fclose(arc);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds DIR5 DIR1\n");
    return 2;
  }
  std::vector<std::vector<unsigned char>> inputs;
  std::string text;
  while (text.size() < 20000) text += "the member header of the archive holds the packed size; ";
  inputs.emplace_back(text.begin(), text.end());
  inputs.emplace_back(5000, ' ');
  std::vector<unsigned char> mixed;
  // A less regular pattern: for i = 9, 333 ^ 1 = 332, kept as 76 after truncation to a byte.
  for (int i = 0; i < 12000; i++) mixed.push_back(uint8_t((i * 37) ^ (i >> 3)));
  inputs.push_back(mixed);
  for (size_t i = 0; i < inputs.size(); i++) {
    for (int m = 0; m < 2; m++) {
      // m = 0 packs with lzh5_encode into the first directory, m = 1 with lzh1_encode into the
      // second, so each directory gets seed0 to seed2.
      auto s = seed(m == 0 ? lzh5_encode : lzh1_encode, inputs[i]);
      std::string path = std::string(argv[m == 0 ? 1 : 2]) + "/seed" + std::to_string(i);
      FILE* f = std::fopen(path.c_str(), "wb");
      // Stops with status 1 at the first file that cannot be opened; seeds already written stay.
      if (!f) return 1;
      std::fwrite(s.data(), 1, s.size(), f);
      std::fclose(f);
    }
  }
  return 0;
}
