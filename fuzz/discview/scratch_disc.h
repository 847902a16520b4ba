// Shared set-up of the discview fuzz targets.
//
// The parsers read their input from files on a drive, so each process gets
// a scratch directory of its own, mapped to drive R:.  The drives that map
// the home directory and the host root are removed, so nothing a fuzzed
// file names can reach outside the scratch directory (and, for the lookup
// target, the read-only sample disc on Q:).  Ending the program throws
// ProgramExit instead of exiting, so a parser that gives up with a message
// is an ordinary outcome.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host.h"
#include "view.h"

// Present when a sanitizer runtime is linked in.
extern "C" void __sanitizer_report_error_summary(const char* summary) __attribute__((weak));

namespace fuzz {

[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  // libFuzzer runs with the target's stderr closed; the sanitizers' report
  // channel stays open.
  if (__sanitizer_report_error_summary) __sanitizer_report_error_summary(what);
  std::abort();
}

class ScratchDisc {
 public:
  ScratchDisc() {
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string pattern = base + "/discview-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) broken("cannot make a scratch directory");
    dir_ = pattern;
    host::map_drive('C', "");
    host::map_drive('Z', "");
    host::map_drive('R', dir_);
  }
  ~ScratchDisc() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchDisc(const ScratchDisc&) = delete;
  ScratchDisc& operator=(const ScratchDisc&) = delete;

  const std::string& dir() const { return dir_; }

  // Writes `rel` (slash-separated, below the scratch directory).
  void write(const std::string& rel, const void* data, size_t size) const {
    std::filesystem::path p = std::filesystem::path(dir_) / rel;
    std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) broken("cannot write a scratch file");
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  void write(const std::string& rel, const std::string& text) const {
    write(rel, text.data(), text.size());
  }

 private:
  std::string dir_;
};

// The one scratch disc of the process, made on first use.
inline const ScratchDisc& scratch() {
  static ScratchDisc disc;
  return disc;
}

}  // namespace fuzz
