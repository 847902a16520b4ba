#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "host_test_util.h"

namespace host::testing {
namespace {

// What /bin/sh makes of a quoted argument.
std::string shell_echo(const std::string& quoted) {
  std::string cmd = "printf '[%s]' " + quoted;
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(ShellQuote, ArgumentArrivesUnchanged) {
  const char* cases[] = {
      "plain.txt", "/home/u/My Files/a b.zip", "$(id)", "`id`", "a;rm -rf x", "it's",
      "\"quoted\"", "back\\slash", "", "*.*", "a\nb", "$HOME", "x|y&z>w<v", "--",
      "'", "''", "\xe9t\xe9",
  };
  for (std::string arg : cases) EXPECT_EQ(shell_echo(shell_quote(arg)), "[" + arg + "]") << arg;
  EXPECT_EQ(shell_quote("D:/games/README.TXT"), "D:/games/README.TXT");  // nothing to quote
}

class RunTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    const char* p = getenv("PATH");
    old_path_ = p ? p : "";
    bin_.write("unzip", "#!/bin/sh\n");
    bin_.write("lzpack", "#!/bin/sh\n");
    chmod((bin_ / "unzip").c_str(), 0755);
    chmod((bin_ / "lzpack").c_str(), 0755);
    setenv("PATH", bin_.path().c_str(), 1);
    disc_.mkdir("OS2");
    disc_.mkdir("Tools");
    disc_.write("OS2/UNZIP.EXE");  // a disc program that cannot run here
    disc_.write("Tools/run.sh", "#!/bin/sh\n");
    chmod((disc_ / "Tools/run.sh").c_str(), 0755);
    map_drive('D', disc_.path());
    ASSERT_TRUE(set_current_drive('D'));
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    HostTest::TearDown();
  }
  TempDir bin_;
  std::string old_path_;
};

TEST_F(RunTest, ResolveProgram) {
  const std::string bin = bin_.path(), disc = disc_.path();
  struct Case {
    const char* configured;
    std::string command;
  } cases[] = {
      {"D:\\TOOLS\\RUN.SH -x", disc + "/Tools/run.sh -x"},  // an executable on the drive
      {"\\tools\\run.sh", disc + "/Tools/run.sh"},
      {"\\OS2\\UNZIP.EXE", bin + "/unzip"},                   // not executable: PATH
      {"D:\\OS2\\UNZIP.EXE -l %s", bin + "/unzip -l %s"},
      {"lzpack.exe x", bin + "/lzpack x"},
      {"LZPACK.EXE  x  -y", bin + "/lzpack x -y"},                // arguments as they stand
      {"lzpack.exe x;touch$IFS'p' $(id)", bin + "/lzpack 'x;touch$IFS'\\''p'\\''' '$(id)'"},
      {"  lzpack", bin + "/lzpack"},
      {"\"LZPACK.EXE\" x", bin + "/lzpack x"},
      {"nothere.exe x", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_program(c.configured), c.command) << c.configured;
}

TEST_F(RunTest, ProgramBesideTheOwnExecutableComesBeforePath) {
  // This test program's own directory holds host_tests: it is found there
  // by its DOS name, even though PATH has one of that name too.
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  std::string own(self, static_cast<size_t>(n));
  std::string name = own.substr(own.rfind('/') + 1);
  bin_.write(name, "#!/bin/sh\n");
  chmod((bin_ / name).c_str(), 0755);
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(resolve_program(upper + ".EXE -v"), shell_quote(own) + " -v");
  EXPECT_EQ(resolve_program("\\OS2\\" + name + ".exe"), shell_quote(own));
  // Names not beside it still come from PATH.
  EXPECT_EQ(resolve_program("lzpack.exe"), bin_.path() + "/lzpack");
}

TEST_F(RunTest, RunCommand) {
  EXPECT_EQ(run_command("exit 3"), 3);
  EXPECT_EQ(run_command("true"), 0);
  EXPECT_EQ(run_command("kill -TERM $$"), 128 + SIGTERM);
  // A hostile name stays one argument.
  std::string evil = disc_ / "x; touch pwned";
  EXPECT_EQ(run_command("printf ok > " + shell_quote(evil)), 0);
  EXPECT_TRUE(exists(evil));
  EXPECT_FALSE(exists(disc_ / "pwned"));
  EXPECT_FALSE(exists("pwned"));
}

}  // namespace
}  // namespace host::testing

namespace host::testing {
namespace {

TEST_F(HostTest, SlashArgumentIsPathOrOptions) {
  disc_.write("sa");
  disc_.write("archive.lzh");
  const std::string letters = "acemosvi";
  struct Case {
    std::string arg;
    bool path;
  } cases[] = {
      {"/sa", false},                  // option letters only
      {"/SAO", false},
      {"/", false},
      {"/z", false},                   // an unknown option, reported as such
      {"/vz", false},
      {"/tmp/new.lzh", true},          // a second slash
      {"/nonexistent/x", true},
      {"/" + disc_.path().substr(1) + "/archive.lzh", true},
      {"/etc", true},                  // exists, and 't' is no option letter
      {"-sa", false},
      {"archive.lzh", false},
  };
  for (const auto& c : cases) EXPECT_EQ(slash_arg_is_path(c.arg, letters), c.path) << c.arg;
}

}  // namespace
}  // namespace host::testing
