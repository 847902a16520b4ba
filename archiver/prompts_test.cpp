/*
 * Tests the yes/no prompt, directory creation and the opening of extracted files against real
 * files. Each call to ask_yes_no gets its input by reopening the standard input on a temporary
 * file, and its prompt is read back from the captured error output. PathTest gives each run a
 * fresh directory holding "a" and removes it afterwards. make_path is tried on nested,
 * backslashed, existing, empty, drive-only and blocked paths. open_output is tried on a declined
 * overwrite, on a missing directory without /s, and on a missing directory with /s and no
 * prompting.
 */
#include "prompts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "zq32.h"

namespace {

// What ask_yes_no writes once it has an answer: a carriage return, 79 blanks and another carriage
// return, which blank out the prompt line.
const std::string WIPE = "\r" + std::string(79, ' ') + "\r";

// Runs ask_yes_no with `input` on the standard input.
int ask(const std::string& input, const char* question, int def, std::string& err) {
  // The process id in the name keeps test processes that run at the same time from sharing one
  // input file.
  std::string path = std::filesystem::temp_directory_path() / ("zqask_" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary) << input;
  // Reopening the standard input makes the fgets inside ask_yes_no read exactly this case's input,
  // with end of input after it.
  EXPECT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
  testing::internal::CaptureStderr();
  int r = ask_yes_no(question, def);
  err = testing::internal::GetCapturedStderr();
  std::filesystem::remove(path);
  return r;
}

TEST(AskYesNo, Answers) {
  struct Case {
    const char* input;
    int def;
    int answer;
  };
  // Only the first character of each chunk of up to 8 counts. "maybe\ny\n" reads "maybe\n", which
  // decides nothing, then "y\n", giving 1. "abcdefghYes\n" reads "abcdefgh", then "Yes\n", giving
  // 1. "what\n" with default 1 decides nothing and then meets end of input, so the default 1 wins.
  const Case cases[] = {
      {"\n", 1, 1},        {"\n", 0, 0},      {"y\n", 0, 1},      {"Yes please\n", 0, 1},
      {"n\n", 1, 0},       {"\x1b\n", 1, 0},  {" \n", 0, 0},      {"\r\n", 1, 1},
      {"maybe\ny\n", 0, 1}, {"", 1, 1},        {"", 0, 0},         {"what\n", 1, 1},
      {"abcdefghYes\n", 0, 1},  // read 8 characters at a time
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(ask(c.input, "More", c.def, err), c.answer) << c.input;
    EXPECT_EQ(err, std::string("More ") + (c.def ? " [Y/n]? " : " [y/N]? ") + WIPE) << c.input;
  }
}

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("zqpath_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "a");
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

TEST_F(PathTest, MakePath) {
  struct Case {
    std::string path;
    int result;
    bool message;
  };
  const Case cases[] = {
      {root.string() + "/a/b/c", 1, false},
      {root.string() + "\\a\\b\\d\\", 1, false},
      {root.string() + "/a", 1, false},
      {"", 1, false},
      {"C:", 1, false},
      {root.string() + "/file/x", 0, true},
  };
  // A regular file named "file" makes "/file/x" fail: its parent cannot become a directory, so
  // both paths report themselves.
  std::ofstream(root / "file") << "x";
  for (const auto& c : cases) {
    std::string p = c.path;
    testing::internal::CaptureStdout();
    EXPECT_EQ(make_path(p), c.result) << c.path;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(!out.empty(), c.message) << out;
    if (c.message) {  // the parent that is a file reports itself first
      EXPECT_EQ(out, "Path '" + root.string() + "/file' was not made\nPath '" + p +
                         "' was not made\n");
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b" / "c"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b" / "d"));
}

TEST_F(PathTest, OpenOutputAsksBeforeOverwritingAndCreating) {
  std::string existing = (root / "a" / "old.txt").string();
  std::ofstream(existing) << "keep";
  // The test later changes opts and expects open_output to see the change through job.opt.
  zq_options opts;
  archive_job job(opts);
  std::string err;

  // Declined overwrite: nothing opened, no error.
  std::string path = std::filesystem::temp_directory_path() / ("zqin_" + std::to_string(::getpid()));
  // A blank line takes the default, and for overwriting the default is no.
  std::ofstream(path) << "\n";
  ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(open_output(job, OutputPath{existing, root.string(), "a/old.txt"}, 4), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "File '" + existing + "' already exists.");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), " Overwrite  [y/N]? " + WIPE);
  EXPECT_EQ(job.error, 0);

  // Without /s a missing directory is an error.
  std::string deep_name = (root / "n1" / "n2" / "f.txt").string();
  OutputPath deep{deep_name, root.string(), "n1/n2/f.txt"};
  testing::internal::CaptureStdout();
  // Without /s the ENOENT from the create is final, and nothing is printed because no file exists
  // at the path to ask about.
  EXPECT_EQ(open_output(job, deep, 1), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(job.error, ENOENT);

  // With /s and /o the directories are made with a message.
  opts.subdirs = true;
  opts.prompt = 0;
  job.error = 0;
  testing::internal::CaptureStdout();
  FILE* fp = open_output(job, deep, 1);
  // The parent's shown name is deep_name with its last component "f.txt" cut off, so it keeps the
  // final slash.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Creating " + (root / "n1" / "n2").string() + "/\n");
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  // Only the input file is removed here; TearDown removes the whole root.
  std::filesystem::remove(path);
}

}  // namespace
