// Fixture files for the unit tests: one scratch directory per test binary,
// made at first use, and files of given bytes written into it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

inline std::string scratch_dir() {
  static std::string dir = [] {
    std::string tmpl = (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + std::string("/viewtestXXXXXX");
    char* d = mkdtemp(tmpl.data());
    return std::string(d ? d : "/tmp");
  }();
  return dir;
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
