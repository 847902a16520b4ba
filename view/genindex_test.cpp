// Generated indexes: how names are written, the entry layout, and what a
// directory listing takes in, leaves out and describes.
#include "genindex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "host.h"
#include "test_files.h"
#include "zip_test_util.h"

namespace fs = std::filesystem;

namespace {

// Each case gives a name, whether it is a directory, and the exact text expected; a directory's
// backslash goes inside the quotes.
TEST(GenIndex, NamesAsEntriesWriteThem) {
  struct Case {
    std::string name;
    bool dir;
    std::string written;
  } cases[] = {
      {"README.TXT", false, "README.TXT"},
      {"docs", true, "docs\\"},
      {"my file.txt", false, "\"my file.txt\""},
      {"my dir", true, "\"my dir\\\""},
      {"backup~", false, "\"backup~\""},
      {"a{b}c", false, "\"a{b}c\""},
      {"caf\xc3\xa9.txt", false, "\"caf\xc3\xa9.txt\""},
      {"|pipe", false, "\"|pipe\""},
      {"=equals", false, "\"=equals\""},
      {"a=b|", false, "\"a=b|\""},
      {"a=b,c(1)", false, "a=b,c(1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(index_name(c.name, c.dir), c.written) << c.name;
}

// 150 bytes pass and 200 fail, so NAME_MAX_BYTES lies between the two.
TEST(GenIndex, NamesNoEntryCanHold) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"plain.txt", true},
      {"with blank", true},
      {"", false},
      {"quote\"d", false},
      {"back\\slash", false},
      {"wild*", false},
      {"wild?", false},
      {"line\nfeed", false},
      {"tab\there", false},
      {"del\x7f", false},
      {std::string(150, 'n'), true},
      {std::string(200, 'n'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(index_can_name(c.name), c.ok) << c.name;
}

IndexEntry entry(const std::string& name, uint64_t size, const std::string& desc, bool dir = false) {
  IndexEntry e;
  e.name = name;
  e.size = size;
  e.directory = dir;
  e.description = desc;
  struct tm tm {};
  // The fields make date_text print "03-14-24"; noon with tm_isdst -1 lets mktime choose the
  // daylight setting, so the local day cannot shift.
  tm.tm_year = 124;
  tm.tm_mon = 2;
  tm.tm_mday = 14;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  e.written = mktime(&tm);
  return e;
}

// Expected lines are built column by column: the name padded to 26, a 12-wide size, a blank, the
// 9-wide date, then a blank and the description at column 49.
TEST(GenIndex, EntryLayout) {
  struct Case {
    const char* what;
    IndexEntry e;
    std::string lines;
  } cases[] = {
      {"short name", entry("readme.txt", 1234, "The read me"),
       "readme.txt                       1,234  03-14-24 The read me\n"},
      {"directory", entry("docs", 0, "", true),
       "docs\\                            <DIR>  03-14-24\n"},
      {"name filling the column", entry(std::string(25, 'n'), 1, "d"),
       std::string(25, 'n') + "            1  03-14-24 d\n"},
      {"long name on its own line", entry(std::string(26, 'n'), 1, "d"),
       std::string(26, 'n') + "\n" + std::string(26, ' ') + "           1  03-14-24 d\n"},
      {"description wrapped at the column",
       entry("a", 1, "one two three four five six seven eight nine ten"),
       "a                                    1  03-14-24 one two three four five six\n" +
           std::string(49, ' ') + "seven eight nine ten\n"},
      {"a word longer than the column is cut", entry("a", 1, std::string(40, 'w')),
       "a                                    1  03-14-24 " + std::string(30, 'w') + "\n" +
           std::string(49, ' ') + std::string(10, 'w') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(entry_lines(index_name(c.e.name, c.e.directory), c.e), c.lines);
    // Besides the exact text, each line must fit in INDEX_LINE_END bytes and each line after the
    // first must start with a blank, as continuation lines do.
    size_t p = 0;
    while (p < c.lines.size()) {
      size_t eol = c.lines.find('\n', p);
      EXPECT_LE(eol - p, static_cast<size_t>(INDEX_LINE_END)) << "line within the screen";
      if (p > 0) {
        EXPECT_EQ(c.lines[p], ' ') << "a continuation line";
      }
      p = eol + 1;
    }
  }
}

class Listed : public ::testing::Test {
 protected:
  std::string dir;
  // The directory is named after the test and emptied first, so leftovers from an earlier run
  // cannot add entries.
  void SetUp() override {
    dir = scratch_dir() + "/listing-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void file(const std::string& rel, const std::string& text = "x") {
    fs::create_directories(fs::path(dir + "/" + rel).parent_path());
    std::ofstream(dir + "/" + rel, std::ios::binary) << text;
  }
  std::vector<std::string> names(const Listing& l) {
    std::vector<std::string> out;
    for (const auto& e : l.entries) out.push_back(e.name + (e.directory ? "\\" : ""));
    return out;
  }
};

TEST_F(Listed, DirectoriesFirstThenFilesByNameIgnoringCase) {
  // strcasecmp compares as lowercase, so "_x" ('_' is 95) comes before "A.txt" ('a' is 97), and
  // "B.doc" before "b.txt" by the letter after the dot.
  for (const char* f : {"b.txt", "A.txt", "c.TXT", "B.doc", "_x"}) file(f);
  for (const char* d : {"zeta", "Alpha", "beta"}) fs::create_directories(dir + "/" + d);
  Listing l = list_for_index(dir, {});
  EXPECT_TRUE(l.readable);
  EXPECT_EQ(names(l), (std::vector<std::string>{"Alpha\\", "beta\\", "zeta\\", "_x", "A.txt",
                                                "B.doc", "b.txt", "c.TXT"}));
}

TEST_F(Listed, WhatIsLeftOut) {
  // The tree holds two unnameable names, hidden entries, a fifo, a link to a directory, a link
  // from real back up to dir, a link to a file and a dangling link.
  file("keep.txt");
  file(".hidden");
  fs::create_directories(dir + "/.git");
  file("quote\"d.txt");
  file("back\\slash");
  mkfifo((dir + "/fifo").c_str(), 0644);
  fs::create_directories(dir + "/real");
  fs::create_directory_symlink(dir + "/real", dir + "/dirlink");
  fs::create_directory_symlink(dir, dir + "/real/loop");
  fs::create_symlink(dir + "/keep.txt", dir + "/filelink");
  fs::create_symlink(dir + "/nowhere", dir + "/dangling");

  Listing with_links = list_for_index(dir, {});
  EXPECT_EQ(names(with_links),
            (std::vector<std::string>{"dirlink\\", "real\\", "filelink", "keep.txt"}));
  // Only the quote and backslash names are reported; the hidden entries, the fifo and the dangling
  // link are dropped silently.
  EXPECT_EQ(with_links.passed_over.size(), 2u);

  IndexOptions no_dir_links;
  no_dir_links.dir_links = false;
  EXPECT_EQ(names(list_for_index(dir, no_dir_links)),
            (std::vector<std::string>{"real\\", "filelink", "keep.txt"}));
  // real holds only the link back up to dir, so with dir_links off it lists nothing.
  EXPECT_EQ(names(list_for_index(dir + "/real", no_dir_links)), std::vector<std::string>{});
}

TEST_F(Listed, DescriptionsFromEachSourceInTurn) {
  file("DESCRIPT.ION",
       "listed.zip From the list\n\"my dir\" A directory\nreadme.txt Listed read me\n");
  // listed.zip carries a FILE_ID.DIZ too, but its DESCRIPT.ION line must win; diz.zip checks that
  // the DIZ lines come back joined by single blanks.
  file("listed.zip", make_zip({{"FILE_ID.DIZ", "loses to the list"}}));
  file("diz.zip", make_zip({{"FILE_ID.DIZ", "PKG 2.0\r\n  packed tool\r\n"}}));
  file("plain.zip", make_zip({{"a.txt", "no diz"}}));
  file("readme.txt");
  file("other.txt");
  file("prog.exe");
  file("data.bin");
  fs::create_directories(dir + "/my dir");
  fs::create_directories(dir + "/sub");

  IndexOptions options;
  // resolve_program may find no unzip; then the diz.zip expectation below is skipped.
  options.unzip_command = host::resolve_program("unzip");
  Listing l = list_for_index(dir, options);
  std::map<std::string, std::string> got;
  for (const auto& e : l.entries) got[e.name] = e.description;
  EXPECT_EQ(got["listed.zip"], "From the list");
  EXPECT_EQ(got["my dir"], "A directory");
  EXPECT_EQ(got["readme.txt"], "Listed read me");
  EXPECT_EQ(got["sub"], "");
  // No list line and no DIZ: other.txt and prog.exe get find_descript's text for their names,
  // while data.bin and plain.zip get none.
  EXPECT_EQ(got["other.txt"], "Probable text file. (Doc?)");
  EXPECT_EQ(got["prog.exe"], "Executable program.");
  EXPECT_EQ(got["data.bin"], "");
  EXPECT_EQ(got["plain.zip"], "");
  if (!options.unzip_command.empty()) {
    EXPECT_EQ(got["diz.zip"], "PKG 2.0 packed tool");
  }
  // Without a ZIP program an archive is described like any other file.
  EXPECT_EQ(list_for_index(dir, {}).entries.size(), l.entries.size());
}

TEST_F(Listed, AWholeIndexAndADirectoryThatCannotBeRead) {
  file("a.txt", "12345");
  std::string text = index_text("\\SUB\\", list_for_index(dir, {}));
  // The header opens with a rule of 80 '=' and a line feed.
  EXPECT_EQ(text.substr(0, 81), std::string(80, '=') + "\n");
  EXPECT_NE(text.find("|  \\SUB\\ "), std::string::npos);
  // "a.txt" padded to column 26, then the size 5 right-aligned in 12 columns and two blanks before
  // the date.
  EXPECT_NE(text.find("\na.txt                                5  "), std::string::npos) << text;

  // The iterator fails on a directory that does not exist, which makes the listing unreadable.
  Listing gone = list_for_index(dir + "/missing", {});
  EXPECT_FALSE(gone.readable);
  std::string msg = index_text("\\missing\\", gone);
  EXPECT_NE(msg.find("|  This directory cannot be read: "), std::string::npos) << msg;
}

}  // namespace
