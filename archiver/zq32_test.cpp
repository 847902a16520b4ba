/*
 * Tests zq32's front end with GoogleTest: the command-line parser, the option-or-path test, the
 * banner frame, error_text and whole in-process runs of zq32_main. The parse helper hands
 * parse_command_line a real null-terminated argv, so the tests can check which arguments it
 * removed in place. The Program fixture makes a fresh scratch directory the current directory for
 * each test, and its zq32 helper captures standard output and error output around one call of
 * zq32_main. Each damaged-archive case rebuilds the archive with the add command before damaging
 * it, so the cases do not depend on each other.
 */
#include "zq32.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host.h"

namespace {

// One parse: the returned code, the filled options, the argv entries left below the shrunk argc,
// and what the parser printed.
struct Parsed {
  int rc;
  zq_options job;
  std::vector<std::string> left;  // arguments left in the vector
  std::string out;
};

Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "zq32");
  std::vector<char*> argv;
  // std::string::data() gives a writable char*, which the parser needs because it removes option
  // arguments from argv in place.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = int(args.size());
  Parsed p;
  testing::internal::CaptureStdout();
  p.rc = parse_command_line(argc, argv.data(), p.job);
  p.out = testing::internal::GetCapturedStdout();
  // argc now counts only the arguments kept; the check below confirms the parser moved the null
  // terminator down with them.
  for (int i = 0; i < argc; i++) p.left.push_back(argv[i]);
  EXPECT_EQ(argv[argc], nullptr);
  return p;
}

TEST(CommandLine, CommandsArchivesAndSpecifications) {
  struct Case {
    std::vector<std::string> args;
    char command;
    std::string archive;
    std::vector<std::string> specs;
  };
  // An archive name with no extension gets ".Lzh", and backslashes become slashes. "c:\tmp.d\arc"
  // shows that a dot in a directory part is not an extension. The specifications default to "*",
  // except for D, which gets none.
  const Case cases[] = {
      {{"myarc"}, 'L', "myarc.Lzh", {"*"}},
      {{"myarc", "*.c"}, 'L', "myarc.Lzh", {"*.c"}},
      {{"x", "c:\\tmp\\arc.old"}, 'X', "c:/tmp/arc.old", {"*"}},
      {{"x", "c:\\tmp.d\\arc"}, 'X', "c:/tmp.d/arc.Lzh", {"*"}},
      {{"e", "prog*", "e:\\home", "src\\*.c"}, 'E', "prog*.Lzh", {"e:/home", "src/*.c"}},
      {{"d", "arc"}, 'D', "arc.Lzh", {}},
      {{"T", "arc.lzh"}, 'T', "arc.lzh", {"*"}},
      {{"v", "/tmp/some/arc"}, 'V', "/tmp/some/arc.Lzh", {"*"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.archive);
    Parsed p = parse(c.args);
    EXPECT_EQ(p.rc, PARSE_OK) << p.out;
    EXPECT_EQ(p.job.command, c.command);
    EXPECT_EQ(p.job.archive, c.archive);
    EXPECT_EQ(p.job.specs, c.specs);
  }
}

// Each order must parse to the same options and leave only "zq32 x arc", so /o, -o, /O and a lone
// "/" are all taken out of the vector.
TEST(CommandLine, OptionsAnywhereAndRemovedFromTheVector) {
  const std::vector<std::vector<std::string>> orders = {
      {"x", "/o", "arc"}, {"/o", "x", "arc"}, {"x", "arc", "/O"}, {"-o", "x", "arc", "/"}};
  for (const auto& args : orders) {
    Parsed p = parse(args);
    EXPECT_EQ(p.rc, PARSE_OK);
    EXPECT_EQ(p.job.command, 'X');
    EXPECT_EQ(p.job.prompt, 0);
    EXPECT_EQ(p.left, (std::vector<std::string>{"zq32", "x", "arc"}));
  }
  // Grouped letters set several flags at once, in either prefix and either case. /e clears
  // skip_empty_dirs, and prompt stays 1 because no /o is given.
  Parsed p = parse({"/vasi", "l", "arc", "-CEM"});
  EXPECT_EQ(p.job.verbose, 1);
  EXPECT_TRUE(p.job.keep_attr && p.job.subdirs && p.job.ignore_eas && p.job.old_method &&
              p.job.modified_only);
  EXPECT_FALSE(p.job.skip_empty_dirs);
  EXPECT_EQ(p.job.prompt, 1);
}

TEST(CommandLine, CommandLettersSetTheirOptions) {
  struct Case {
    std::string letter;
    int verbose;
    bool move, test_only;
  };
  // Only M, T and V set an option of their own: move, test_only and verbose.
  const Case cases[] = {
      {"a", 0, false, false}, {"m", 0, true, false}, {"t", 0, false, true},
      {"v", 1, false, false}, {"x", 0, false, false}, {"l", 0, false, false},
  };
  for (const auto& c : cases) {
    Parsed p = parse({c.letter, "arc"});
    ASSERT_EQ(p.rc, PARSE_OK) << c.letter;
    EXPECT_EQ(p.job.verbose, c.verbose) << c.letter;
    EXPECT_EQ(p.job.move, c.move) << c.letter;
    EXPECT_EQ(p.job.test_only, c.test_only) << c.letter;
  }
}

TEST(CommandLine, ArgumentErrors) {
  struct Case {
    std::vector<std::string> args;
    int rc;
    std::string out;
  };
  // Every error gives exit code 1, with its message on standard output. "/v" alone counts as too
  // few arguments because the option is removed before counting. An unknown letter in a group
  // reports the whole group ('/vz').
  const Case cases[] = {
      {{"q", "arc"}, 1, "Unknown command 'q'\n"},
      {{"x"}, 1, "Too few arguments. Enter NO arguments to get help\n"},
      {{"/v"}, 1, "Too few arguments. Enter NO arguments to get help\n"},
      {{"x", "arc", "/z"}, 1, "Unknown option '/z'\n"},
      {{"/vz", "x", "arc"}, 1, "Unknown option '/vz'\n"},
      {{"-x", "arc"}, 1, "Unknown option '-x'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    Parsed p = parse(c.args);
    EXPECT_EQ(p.rc, c.rc);
    EXPECT_EQ(p.out, c.out);
  }
}

TEST(CommandLine, SlashStartsAPathWhenItCannotBeOptions) {
  struct Case {
    std::string arg;
    bool option;
  };
  // These results hold whatever the rule: every dash argument here is an option group, and "/zzz"
  // is one although it holds no known letter. "/tmp" is a path, and so is
  // "/nonexistent-dir-xyz/a", although it does not exist.
  const Case cases[] = {
      {"/sa", true},  {"/SA", true},  {"/?", true},  {"/", true},       {"-tmp/x", true},   {"/tmp", false},
      {"/tmp/arc", false},   {"/zzz", true},    {"/nonexistent-dir-xyz/a", false},
      {"plain", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_option_argument(c.arg), c.option) << c.arg;
}

TEST(Banner, FrameAndWidth) {
  // Clearing LC_ALL and LC_CTYPE lets LANG alone choose the locale, so LANG=C gives the
  // single-byte frame.
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LANG", "C", 1);
  testing::internal::CaptureStdout();
  show_banner();
  std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  size_t start = 0;
  // Splitting at each '\n' and pushing the remainder means trailing output with no final newline
  // becomes the 23rd line. A trailing '\n' would add an empty line, which would fail the 60-byte
  // check.
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(out.substr(start, nl - start));
  lines.push_back(out.substr(start));
  ASSERT_EQ(lines.size(), 23u);
  for (const auto& l : lines) EXPECT_EQ(l.size(), 60u) << l;
  EXPECT_EQ(lines[0], "\xDB" + std::string(58, '\xDF') + "\xDB");
  EXPECT_EQ(lines[22], "\xDB" + std::string(58, '\xDC') + "\xDB");
  // 28 bytes of frame, blank, "Zq2", seven blanks and "(Compress files)", then 31 blanks and the
  // closing byte: 60 bytes.
  EXPECT_EQ(lines[1], "\xDB Zq2       (Compress files)" + std::string(31, ' ') + "\xDB");
  // 33 blanks plus the 13 bytes of "Version 2.22 " make up the 46 bytes taken from offset 1.
  EXPECT_EQ(lines[2].substr(1, 46), std::string(33, ' ') + "Version 2.22 ");

  setenv("LANG", "en_US.UTF-8", 1);
  testing::internal::CaptureStdout();
  show_banner();
  out = testing::internal::GetCapturedStdout();
  // In UTF-8 each frame character is a three-byte sequence, so 6 bytes cover the first two
  // characters and the last 6 bytes the final two.
  EXPECT_EQ(out.substr(0, 6), "\u2588\u2580");
  EXPECT_EQ(out.substr(out.size() - 6), "\u2584\u2588");
  unsetenv("LANG");
}

// Whole runs of the program in a scratch directory that is the current
// directory: a damaged archive or a failing command gives its status and
// message, and the process goes on to the next run.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("DOS_DRIVES", "", 1);
    host::reset_drive_map();
    // The process id and the test name keep scratch directories of parallel processes and of
    // different tests apart. remove_all clears one left by an earlier crashed run.
    root = std::filesystem::temp_directory_path() /
           ("zq32prog_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(root);
  }
  void TearDown() override {
    // The old directory is made current again before the scratch tree is removed, so the process
    // never stays in a deleted directory.
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(root);
  }

  struct Run {
    int status;
    std::string out, err;
  };
  static Run zq32(std::vector<std::string> args) {
    args.insert(args.begin(), "zq32");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Run r;
    r.status = zq32_main(int(args.size()), argv.data());
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
  }
  static void write(const std::string& name, const std::string& data) {
    std::ofstream(name, std::ios::binary) << data;
  }
  // Bytes that do not pack: the member is stored as it is, so a changed
  // byte in the middle of the archive lies in its data.
  static std::string unpackable(size_t n) {
    std::string s;
    uint32_t x = 12345;
    for (size_t i = 0; i < n; i++) {
      x = x * 1103515245u + 12345u;
      s.push_back(char(x >> 24));
    }
    return s;
  }

  std::filesystem::path root, old_cwd;
};

TEST_F(Program, CommandsOnDamagedArchivesReturnTheirStatus) {
  struct Case {
    const char* name;
    void (*damage)(const std::string& archive);
    std::vector<std::string> args;
    int status;
    const char* out;  // a line the run prints
    const char* err;  // what it writes to the error output ("" for nothing)
  } cases[] = {
      {"intact", [](const std::string&) {}, {"t", "arc.lzh"}, 0, "2 files.", ""},
      {"a byte of a member changed",
       [](const std::string& a) {
         // Opening with in|out does not truncate the file, so put() overwrites a single byte in
         // place.
         std::fstream f(a, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(700);
         f.put('\x5A');
       },
       {"t", "arc.lzh"}, 1, "CRC Error", ""},
      {"not an archive", [](const std::string& a) { write(a, "plain text, no headers\n"); },
       {"t", "arc.lzh"}, 3, "File is not an zq/2 archive.", ""},
      {"missing", [](const std::string& a) { std::filesystem::remove(a); }, {"x", "arc.lzh"}, 1,
       "arc.lzh not found.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("a.bin", unpackable(1200));
    write("b.txt", "text to pack, text to pack, text to pack\n");
    // Removing the archive makes the add below build a new one instead of adding to the previous
    // case's damaged file.
    std::filesystem::remove("arc.lzh");
    ASSERT_EQ(zq32({"a", "arc.lzh", "a.bin", "b.txt"}).status, 0);
    c.damage("arc.lzh");
    Run r = zq32(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    // Every case expects empty error output: the messages checked go to standard output.
    EXPECT_EQ(r.err, c.err);
  }
  // After all that the process still runs commands.
  ASSERT_EQ(zq32({"a", "arc.lzh", "b.txt"}).status, 0);
  Run again = zq32({"l", "arc.lzh"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("b.txt"), std::string::npos) << again.out;
}

TEST(ErrorText, KnownAndUnknownNumbers) {
  // A known number gives the system text; an unknown one gives "Unknown error" followed by the
  // number.
  EXPECT_STREQ(error_text(2), "No such file or directory");
  EXPECT_STREQ(error_text(255), "Unknown error 255");
}

}  // namespace
