// Replays inputs through a fuzz target's entry point without libFuzzer, so
// the ordinary sanitizer build checks the seed and regression corpora.
//
//   <target>_replay FILE|DIR...
//
// Every regular file named, or found directly in a named directory, is one
// input, replayed in name order.  A broken invariant or a sanitizer report
// ends the run with the input's name already printed; no input at all is a
// failure too (a corpus that went missing must not pass unnoticed).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; i++) {
    fs::path p(argv[i]);
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) inputs.push_back(e.path());
    } else if (fs::is_regular_file(p, ec)) {
      inputs.push_back(p);
    } else {
      std::fprintf(stderr, "%s: no such file or directory\n", argv[i]);
      return 2;
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 2;
  }
  for (const auto& p : inputs) {
    std::ifstream f(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", p.c_str(), bytes.size());
    std::fflush(stderr);
    // A copy of exactly the input's size, so reads past it are caught.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    uint8_t* buf = new uint8_t[data.size() ? data.size() : 1];
    std::copy(data.begin(), data.end(), buf);
    LLVMFuzzerTestOneInput(buf, data.size());
    delete[] buf;
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
