#include "zq32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Parsed {
  int rc;
  zq_options job;
  std::vector<std::string> left;  // arguments left in the vector
  std::string out;
};

Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "zq32");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = int(args.size());
  Parsed p;
  testing::internal::CaptureStdout();
  p.rc = parse_command_line(argc, argv.data(), p.job);
  p.out = testing::internal::GetCapturedStdout();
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
  const Case cases[] = {
      {"/sa", true},  {"/SA", true},  {"/?", true},  {"/", true},       {"-tmp/x", true},   {"/tmp", false},
      {"/tmp/arc", false},   {"/zzz", true},    {"/nonexistent-dir-xyz/a", false},
      {"plain", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_option_argument(c.arg), c.option) << c.arg;
}

TEST(Banner, FrameAndWidth) {
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LANG", "C", 1);
  testing::internal::CaptureStdout();
  show_banner();
  std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(out.substr(start, nl - start));
  lines.push_back(out.substr(start));
  ASSERT_EQ(lines.size(), 23u);
  for (const auto& l : lines) EXPECT_EQ(l.size(), 60u) << l;
  EXPECT_EQ(lines[0], "\xDB" + std::string(58, '\xDF') + "\xDB");
  EXPECT_EQ(lines[22], "\xDB" + std::string(58, '\xDC') + "\xDB");
  EXPECT_EQ(lines[1], "\xDB Zq2       (Compress files)" + std::string(31, ' ') + "\xDB");
  EXPECT_EQ(lines[2].substr(1, 46), std::string(33, ' ') + "Version 2.22 ");

  setenv("LANG", "en_US.UTF-8", 1);
  testing::internal::CaptureStdout();
  show_banner();
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.substr(0, 6), "\u2588\u2580");
  EXPECT_EQ(out.substr(out.size() - 6), "\u2584\u2588");
  unsetenv("LANG");
}

TEST(ErrorText, KnownAndUnknownNumbers) {
  EXPECT_STREQ(error_text(2), "No such file or directory");
  EXPECT_STREQ(error_text(255), "Unknown error 255");
}

}  // namespace
