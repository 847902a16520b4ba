// Fixtures of the copy and uncompress tests: a scratch directory with a
// disc (drive D) whose configuration names the archive programs, a home
// directory (drive C) and a directory outside both; archives unpacked by
// the configured programs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config.h"
#include "host.h"
#include "language.h"
#include "screen_test_util.h"
#include "stunzip.h"
#include "unpack_dest.h"
#include "unpack_state.h"

namespace unpack_test {

namespace fs = std::filesystem;

inline void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command in a directory (fixture archives).
inline void run_in(const fs::path& dir, const std::string& cmd) {
  std::string full = "cd '" + dir.string() + "' && " + cmd + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(full.c_str()), 0) << cmd;
}

class UnzipTest : public ScreenTest {
 protected:
  fs::path dir, disc, home, outside;
  std::string old_cwd;

  void SetUp() override {
    ScreenTest::SetUp();
    old_cwd = fs::current_path().string();
    char tmpl[] = "/tmp/stunzip_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = fs::canonical(tmpl);
    // the tests run inside their own directory
    fs::current_path(dir);
    disc = dir / "disc";
    home = dir / "home";
    outside = dir / "outside";
    fs::create_directories(home);
    write_file(outside / "keep.txt", "outside the destination\n");
    write_file(disc / "cdrom.cfg",
               "DISC_TITLE \"Test\"\nUNZIP_ROOT \"samples\"\nUNZIP_PROG \"\\dos\\unzip.exe\"\n"
               "UNCOMPRESS \".tar\" \"tar.exe xf\"\nUNCOMPRESS \".xyz\" \"nosuchunpacker.exe x\"\n"
               "UNCOMPRESS \".pwn\" \"tar.exe xf;touch PWNED5;tar xf\"\n"
               "UNCOMPRESS \".bad\" \"\\tools\\fail.sh\"\n");
    host::map_drive('C', home.string());
    host::map_drive('D', disc.string());
    config_reset();
    language_reset();
    load_config('D', nullptr);
    stunzip_reset();
  }
  void TearDown() override {
    config_reset();
    fs::current_path(old_cwd);
    host::reset_drive_map();
    fs::remove_all(dir);
    ScreenTest::TearDown();
  }

  // The edit line's 40 columns.
  std::string edit_text() const { return text_at(8, 20, 40); }
  // The 40 columns of browser line n (0-7).
  std::string box_line(int n) const { return text_at(15 + n, 20, 40); }

  // Draws a phase and runs the dialogue; the keys must end it.
  int query(int phase, const char* source, std::string& dest) {
    init_scrn(phase);
    char src[160], out[80] = "";
    snprintf(src, sizeof src, "%s", source);
    int r = dest_query(src, out);
    dest = out;
    return r;
  }
  // The dialogue until its keys run dry: the screen stays as it was.
  void query_until_dry(int phase, const char* source) {
    init_scrn(phase);
    char src[160], out[80] = "";
    snprintf(src, sizeof src, "%s", source);
    EXPECT_THROW(dest_query(src, out), host::ScriptExhausted);
  }

  void run_unzip(const char* archive) {
    char a[160];
    snprintf(a, sizeof a, "%s", archive);
    unzip(a);
  }
};

// ------------------------------------------- uncompress and the index

class UnzipIndexTest : public UnzipTest {
 protected:
  // The expected index of `dest` with these entry lines.
  static std::string index_text(const std::string& dest, const std::vector<std::string>& entries) {
    std::string rule(80, '=');
    char buf[200];
    std::string s = rule + "\n";
    snprintf(buf, sizeof buf, "|%-78s|\n", "Directory");
    s += buf;
    snprintf(buf, sizeof buf, "|  %-76s|\n", dest.c_str());
    s += buf;
    s += "|" + std::string(78, ' ') + "|\n";
    s += "|Filename                   File Size     Date        Description              |\n";
    s += rule + "\n";
    for (const auto& e : entries) s += e + "\n";
    return s;
  }
  static std::string entry(const std::string& name, const std::string& size,
                           const std::string& date, const std::string& desc) {
    char buf[200];
    snprintf(buf, sizeof buf, "%-25.25s %12.12s %9.9s %s", name.c_str(), size.c_str(),
             date.c_str(), desc.c_str());
    return buf;
  }
  // Gives a file a fixed date (5 March 1995, noon).
  static void date_it(const fs::path& p) {
    host::DosDateTime dt;
    dt.date = static_cast<uint16_t>(((1995 - 1980) << 9) | (3 << 5) | 5);
    dt.time = static_cast<uint16_t>(12 << 11);
    ASSERT_EQ(host::set_file_datetime(p.string(), dt), 0);
  }
};

// Uncompressing through the configured programs, the index screen, Alt-R.
class UncompressTest : public UnzipIndexTest {
 protected:
  void SetUp() override {
    UnzipIndexTest::SetUp();
    fs::path src = dir / "src";
    write_file(src / "README.TXT", "read me first\n");
    write_file(src / "sub" / "code.c", "int main;\n");
    fs::create_symlink(outside / "keep.txt", src / "filelink");
    fs::create_directory_symlink(outside, src / "dirlink");
    fs::create_symlink(outside / "keep.txt", src / "fdindex._qx");
    fs::create_directories(disc / "ARC");
    run_in(src, "tar cf '" + (disc / "ARC" / "PKG.TAR").string() +
                    "' README.TXT sub filelink dirlink fdindex._qx");
    run_in(src, "zip -qry '" + (disc / "ARC" / "PKG.ZIP").string() + "' README.TXT sub");
  }
  // The first suggestion for D:\ARC\PKG.*
  fs::path dest() const { return home / "samples" / "PKG"; }
};

}  // namespace unpack_test
