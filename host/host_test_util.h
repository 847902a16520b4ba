// Temporary directories and a clean drive map for the host layer's tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host.h"

namespace host::testing {

// A fresh directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hosttest.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = std::filesystem::canonical(tmpl).string();
  }
  ~TempDir() {
    std::error_code ec;
    // Read-only files and directories must not stop the clean-up.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
      chmod(e.path().c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  void mkdir(const std::string& rel) const { std::filesystem::create_directories(*this / rel); }
  void write(const std::string& rel, const std::string& text = "x") const {
    std::ofstream(*this / rel, std::ios::binary) << text;
  }

 private:
  std::string path_;
};

// Every test starts with HOME in its own directory, no DOS_DRIVES, the
// working directory restored afterwards.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    old_cwd_ = getcwd(buf, sizeof buf) ? buf : "/";
    const char* h = getenv("HOME");
    old_home_ = h ? h : "";
    had_home_ = h != nullptr;
    setenv("HOME", home_.path().c_str(), 1);
    unsetenv("DOS_DRIVES");
    reset_drive_map();
  }
  void TearDown() override {
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd_;
    if (had_home_)
      setenv("HOME", old_home_.c_str(), 1);
    else
      unsetenv("HOME");
    unsetenv("DOS_DRIVES");
    reset_drive_map();
  }
  static bool xattrs_supported(const std::string& file) {
    if (setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0) return false;
    removexattr(file.c_str(), "user.probe");
    return true;
  }

  TempDir home_;
  TempDir disc_;
  std::string old_cwd_, old_home_;
  bool had_home_ = false;
};

}  // namespace host::testing
