// Fixture files for the unit tests: one scratch directory per test binary,
// made at first use and removed with everything in it when the binary
// ends, and files of given bytes written into it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace test_files_detail {

struct ScratchDir {
  std::string path;
  pid_t owner = getpid();  // a death test's child must not remove it

  ScratchDir() {
    std::string tmpl = (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + std::string("/viewtestXXXXXX");
    if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
  }
  ~ScratchDir() {
    if (path.empty() || getpid() != owner) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace test_files_detail

inline std::string scratch_dir() {
  static test_files_detail::ScratchDir dir;
  return dir.path.empty() ? std::string("/tmp") : dir.path;
}

// Writes the bytes to NAME in the scratch directory; returns its path.
inline std::string write_fixture(const std::string& name, const std::string& bytes) {
  std::string path = scratch_dir() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}
