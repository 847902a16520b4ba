// Test helpers for the start-up, configuration and disk-utility tests: a
// scratch directory mapped as a drive, with files written into it, and the
// working directory and drive map restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "config.h"
#include "console.h"
#include "host.h"
#include "view.h"

class ScratchDisc : public ::testing::Test {
 protected:
  std::filesystem::path root;
  std::filesystem::path saved_cwd;

  void SetUp() override {
    saved_cwd = std::filesystem::current_path();
    char tmpl[] = "/tmp/discview-testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    unsetenv("DOS_DRIVES");
    host::reset_drive_map();
    config_reset();
  }

  void TearDown() override {
    std::filesystem::current_path(saved_cwd);
    std::error_code ec;
    // read-only files and directories must not stop the clean-up
    for (auto& e : std::filesystem::recursive_directory_iterator(root, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root, ec);
    host::reset_drive_map();
    config_reset();
  }

  // Host path of a name below the scratch directory ("GAMES/README.TXT").
  std::string at(const std::string& rel) const { return (root / rel).string(); }

  void write(const std::string& rel, const std::string& text) {
    std::filesystem::path p = root / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void mkdir(const std::string& rel) { std::filesystem::create_directories(root / rel); }
  bool exists(const std::string& rel) const { return std::filesystem::exists(root / rel); }

  // Maps the scratch directory (or a directory below it) as a drive.
  void map(char letter, const std::string& rel = "") { host::map_drive(letter, at(rel)); }
};

// The same with a scripted console in place of the terminal: keys come from
// the test, the screen's cells can be read back.
class ScratchDiscOnConsole : public ScratchDisc {
 protected:
  host::ScriptedConsole* con = nullptr;
  std::unique_ptr<host::Console> old;

  void SetUp() override {
    ScratchDisc::SetUp();
    auto c = std::make_unique<host::ScriptedConsole>();
    con = c.get();
    old = host::set_console(std::move(c));
  }
  void TearDown() override {
    host::set_console(std::move(old));
    ScratchDisc::TearDown();
  }
};
