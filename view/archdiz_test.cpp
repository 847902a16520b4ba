// FILE_ID.DIZ found in ZIP archives: the central directory read here, the
// text through the host's ZIP program.
#include "archdiz.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host.h"
#include "test_files.h"
#include "zip_test_util.h"

namespace {

std::string unzip_command() { return host::resolve_program("unzip"); }

TEST(ArchiveDiz, MemberFoundInTheCentralDirectory) {
  std::string good = make_zip({{"README.TXT", "r"}, {"file_id.diz", "lower case"}});
  std::string comment_sig = good;
  // An archive comment that holds the end signature itself.
  comment_sig[comment_sig.size() - 2] = 8;
  comment_sig += std::string("PK\x05\x06xxxx", 8);
  struct Case {
    const char* what;
    std::string bytes;
    std::string member;
  } cases[] = {
      {"upper case", make_zip({{"FILE_ID.DIZ", "x"}}), "FILE_ID.DIZ"},
      {"lower case after another member", good, "file_id.diz"},
      {"only in a subdirectory", make_zip({{"sub/FILE_ID.DIZ", "x"}}), ""},
      {"no such member", make_zip({{"a.txt", "x"}}), ""},
      {"empty archive", make_zip({}), ""},
      {"not an archive", "just some text, long enough to pass for a file\n", ""},
      {"cut short", good.substr(0, good.size() / 2), ""},
      {"directory offset past the end",
       good.substr(0, good.size() - 6) + std::string("\xff\xff\xff\x7f\0\0", 6), ""},
      {"comment holding a signature", comment_sig, "file_id.diz"},
      {"too small", "PK", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(zip_diz_member(write_fixture("diz.zip", c.bytes)), c.member);
  }
  std::string fifo = scratch_dir() + "/fifo.zip";
  mkfifo(fifo.c_str(), 0644);
  EXPECT_EQ(zip_diz_member(fifo), "") << "a FIFO is never read";
  EXPECT_EQ(zip_diz_member(scratch_dir() + "/missing.zip"), "");
}

TEST(ArchiveDiz, TextThroughTheZipProgram) {
  std::string unzip = unzip_command();
  if (unzip.empty()) GTEST_SKIP() << "no unzip on PATH";
  std::string path = write_fixture("with diz.zip", make_zip({{"File_Id.Diz", "FOO 1.0\r\nfor bars\r\n"}}));
  EXPECT_EQ(zip_diz_text(path, unzip), "FOO 1.0\r\nfor bars\r\n");

  std::string big(3 * DIZ_READ_MAX, 'b');
  path = write_fixture("big.zip", make_zip({{"FILE_ID.DIZ", big}}));
  EXPECT_EQ(zip_diz_text(path, unzip), big.substr(0, DIZ_READ_MAX));

  // A damaged member: what the program says is no description.
  std::string bad = make_zip({{"FILE_ID.DIZ", "good text"}});
  bad[30 + 11] = 'X';  // data of the member, its CRC no longer matches
  path = write_fixture("bad.zip", bad);
  EXPECT_EQ(zip_diz_text(path, unzip), "");

  EXPECT_EQ(zip_diz_text(path, ""), "") << "no program, no text";
  EXPECT_EQ(zip_diz_text(path, "/nonexistent/unzip"), "");
}

TEST(ArchiveDiz, NamesWithShellCharactersStayOneArgument) {
  std::string unzip = unzip_command();
  if (unzip.empty()) GTEST_SKIP() << "no unzip on PATH";
  // Split or run by the shell, the name would no longer name the archive.
  std::string name = "x'; false; '$(false) \"`false`\" *.zip";
  std::string path = write_fixture(name, make_zip({{"FILE_ID.DIZ", "quoted"}}));
  EXPECT_EQ(zip_diz_text(path, unzip), "quoted");
}

}  // namespace
