// DESCRIPT.ION lists and FILE_ID.DIZ texts as index descriptions, with the
// damaged forms such files come in.
#include "descript.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "test_files.h"

namespace {

// Each case parses one text and looks up one name through description_key, so the lookup ignores
// the case the name is written in.
TEST(Descript, LinesOfADescriptIonFile) {
  struct Case {
    const char* what;
    std::string text;
    std::string name;         // looked up as written here
    std::string description;  // "" for none
  } cases[] = {
      {"plain name", "README.TXT The read-me file\n", "readme.txt", "The read-me file"},
      {"case of the name ignored", "readme.txt x\n", "README.TXT", "x"},
      {"quoted name with blanks", "\"my file.txt\" has blanks\n", "my file.txt", "has blanks"},
      {"tab after the name", "A.ZIP\tTabbed\n", "a.zip", "Tabbed"},
      {"CR LF line ends", "A.ZIP one\r\nB.ZIP two\r\n", "b.zip", "two"},
      {"last line without a line end", "A.ZIP one\nB.ZIP two", "b.zip", "two"},
      {"blanks collapsed and trimmed", "A.ZIP    lots   of   room   \n", "a.zip", "lots of room"},
      {"control characters become blanks", "A.ZIP bell\x07here\x1b[0m\n", "a.zip", "bell here [0m"},
      {"4DOS marker ends the description", "A.ZIP shown\x04\xc2hidden\n", "a.zip", "shown"},
      {"DOS end of file ends the text", "A.ZIP one\n\x1a" "B.ZIP two\n", "b.zip", ""},
      {"bytes of any encoding are kept", "A.ZIP caf\xc3\xa9 \xff\xfe\n", "a.zip", "caf\xc3\xa9 \xff\xfe"},
      {"first entry for a name wins", "A.ZIP first\na.zip second\n", "a.zip", "first"},
      {"name without description", "A.ZIP\nA.ZIP later\n", "a.zip", "later"},
      {"unfinished quote names nothing", "\"open name.txt no end\n", "open name.txt", ""},
      {"leading blanks before the name", "   A.ZIP indented\n", "a.zip", "indented"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DescriptionMap m = parse_descript_ion(c.text);
    auto it = m.find(description_key(c.name));
    // A name that was never filed reads as "", so the cases with no description expect "".
    EXPECT_EQ(it == m.end() ? "" : it->second, c.description);
  }
}

TEST(Descript, LongDescriptionsAreCutNearTheLimit) {
  std::string words;
  while (words.size() < 3 * DESCRIPTION_MAX) words += "word ";
  std::string d = clean_description(words);
  EXPECT_LE(d.size(), DESCRIPTION_MAX);
  // The cut falls on a blank within the last 40 bytes, the window clean_description allows for a
  // cut at a blank.
  EXPECT_GT(d.size(), DESCRIPTION_MAX - 40);
  EXPECT_NE(d.back(), ' ');
  EXPECT_EQ(d.substr(d.size() - 4), "word") << "cut at a blank";

  std::string one_word(3 * DESCRIPTION_MAX, 'x');
  // A 900-byte word has no blank to cut at, so the hard cut leaves exactly DESCRIPTION_MAX bytes.
  EXPECT_EQ(clean_description(one_word).size(), DESCRIPTION_MAX);

  // A line of a megabyte with no line end at all.
  std::string huge = "BIG.ZIP " + std::string(1 << 20, 'y');
  // With no newline the whole text is one last line; clean_description stops after DESCRIPTION_MAX
  // + 1 bytes and cuts to DESCRIPTION_MAX.
  DescriptionMap m = parse_descript_ion(huge);
  ASSERT_EQ(m.count("big.zip"), 1u);
  EXPECT_EQ(m["big.zip"].size(), DESCRIPTION_MAX);
}

TEST(Descript, FileIdDizLinesAreJoined) {
  EXPECT_EQ(diz_description("FOO 1.0\r\n  a tool for\r\n  bars\r\n"), "FOO 1.0 a tool for bars");
  EXPECT_EQ(diz_description("no line end"), "no line end");
  EXPECT_EQ(diz_description("shown\x1a" "after end of file"), "shown");
  // The explicit length 10 keeps the NUL, which becomes a blank.
  EXPECT_EQ(diz_description(std::string("nul\0inside", 10)), "nul inside");
  EXPECT_EQ(diz_description(""), "");
}

TEST(Descript, ReadFromTheDirectory) {
  namespace fs = std::filesystem;
  std::string dir = scratch_dir() + "/descript";
  fs::create_directories(dir + "/upper");
  fs::create_directories(dir + "/fifo");
  // A directory named descript.ion is found by name but fails the S_ISREG check.
  fs::create_directories(dir + "/isdir/descript.ion");
  std::ofstream(dir + "/upper/DESCRIPT.ION") << "A.TXT upper-case list name\n";
  // A FIFO named descript.ion must be turned away by stat before fopen, or the read would block
  // and hang the test.
  mkfifo((dir + "/fifo/descript.ion").c_str(), 0644);

  EXPECT_EQ(read_descript_ion(dir + "/upper")["a.txt"], "upper-case list name");
  EXPECT_TRUE(read_descript_ion(dir + "/fifo").empty()) << "a FIFO is never opened";
  EXPECT_TRUE(read_descript_ion(dir + "/isdir").empty());
  // opendir fails on a directory that does not exist, so no name is found.
  EXPECT_TRUE(read_descript_ion(dir + "/missing").empty());
}

}  // namespace
