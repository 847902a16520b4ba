/*
 * Tests for the long-name lookup through 00_trans.tbl tables and for is_a_slash. The LongNames
 * fixture lays out a small tree of tables in a scratch disc mapped to drive E:, and each test
 * looks up whole paths through it, one table per directory. Translation covers paths across
 * several directories, separators, letter case and failures. TableLayout feeds one table at a time
 * to check the line format, and another test checks the 79-character limit on the result.
 */
#include "rockridg.h"

#include <gtest/gtest.h>

#include <string>

#include "startup_testkit.h"

namespace {

// One table line: kind, short name padded to column 35, tab, long name.
std::string entry(char kind, const std::string& short_name, const std::string& long_name) {
  // Puts the kind in column 0 and a blank in column 1, with the short name from column 2;
  // resize(36) then pads with blanks so the tab falls at index 36. For example, "GOOD.TXT" fills
  // columns 2 to 9, blanks fill 10 to 35, and the long name starts at 37. A short name over 34
  // characters would be cut off.
  std::string line(1, kind);
  line += ' ';
  line += short_name;
  line.resize(36, ' ');
  line += '\t';
  line += long_name;
  line += '\n';
  return line;
}

class LongNames : public ScratchDisc {
 protected:
  void SetUp() override {
    ScratchDisc::SetUp();
    // NOTABLE gets a directory (745) but no table, so any path below it fails when its table is
    // opened.
    write("00_trans.tbl", entry('D', "UTILITIE", "Utilities-Collection") +
                              entry('F', "READ_ME.TXT", "Read Me First.txt") +
                              entry('L', "LINKED", "linked-name") +
                              entry('D', "NOTABLE", "no-table-here"));
    write("UTILITIE/00_trans.tbl",
          entry('F', "OTHER.TXT", "other.txt") + entry('D', "TEXT_TOO", "text-tools"));
    write("UTILITIE/TEXT_TOO/00_trans.tbl",
          entry('F', "README_F.TXT", "readme.first.txt") +
              entry('F', "DOS.TXT", "crlf-line.txt"));
    mkdir("NOTABLE");
    // Every case names these files through E:, so the scratch directory must be mapped there
    // before the tests run.
    map('E');
  }
};

TEST_F(LongNames, Translation) {
  struct {
    const char* base;
    const char* name;
    const char* want;  // nullptr: the name comes back unchanged
  } cases[] = {
      {"E:\\", "\\Utilities-Collection\\text-tools\\readme.first.txt",
       "E:\\UTILITIE\\TEXT_TOO\\README_F.TXT"},
      {"E:", "/utilities-collection/TEXT-TOOLS/README.FIRST.TXT",
       "E:\\UTILITIE\\TEXT_TOO\\README_F.TXT"},  // case and slashes
      {"E:\\", "Read Me First.txt", "E:\\READ_ME.TXT"},  // one component, no separator
      {"E:\\UTILITIE\\", "text-tools", "E:\\UTILITIE\\TEXT_TOO"},
      {"E:\\UTILITIE", "text-tools", "E:\\UTILITIE\\TEXT_TOO"},
      {"E:\\UTILITIE/", "\\text-tools\\readme.first.txt", "E:\\UTILITIE\\TEXT_TOO\\README_F.TXT"},
      {"E:\\", "linked-name", nullptr},                      // only an "L" line matches
      {"E:\\", "no-table-here\\file.txt", nullptr},           // a directory without a table
      {"E:\\", "Utilities-Collection\\missing.txt", nullptr},  // no line for the component
      {"E:\\", "Utilities", nullptr},                         // no partial matches
      {"E:\\GONE", "x", nullptr},
      {"E:\\", "", nullptr},
      {"E:\\", "Utilities-Collection\\\\text-tools", nullptr},  // an empty component
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.name);
    auto got = get_real_filename(c.base, c.name);
    if (c.want) {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, c.want);
    } else {
      // The streamed message is only evaluated when the check fails, that is when got holds a
      // value, so dereferencing it is valid there.
      EXPECT_FALSE(got) << *got;
    }
  }
}

TEST_F(LongNames, TableLayout) {
  // Each table holds one line for "wanted" (plus decoys); does it translate?
  std::string ok = entry('F', "GOOD.TXT", "wanted");
  // The 88-character name in the cases below makes a 126-character line, which is still accepted,
  // because read_table_line rejects only when the length without the line feed plus one exceeds
  // 126.
  std::string long_name(89, 'w');  // 2 + 34 + 1 + 89 + line feed = 127 > 126
  struct {
    const char* name;
    std::string table;
    const char* wanted;
    const char* want;
  } cases[] = {
      {"plain", ok, "wanted", "E:\\T\\GOOD.TXT"},
      {"carriage return before the line feed", "F GOOD.TXT" + std::string(26, ' ') + "\twanted\r\n",
       "wanted", "E:\\T\\GOOD.TXT"},
      {"last line without a line feed", "F GOOD.TXT" + std::string(26, ' ') + "\twanted", "wanted",
       "E:\\T\\GOOD.TXT"},
      {"the first matching line wins", ok + entry('F', "SECOND.TXT", "WANTED"), "wanted",
       "E:\\T\\GOOD.TXT"},
      {"an L line is skipped, a later F line is used",
       entry('L', "LINK", "wanted") + entry('D', "DIR", "wanted"), "wanted", "E:\\T\\DIR"},
      {"unknown kind", entry('X', "BAD", "wanted"), "wanted", nullptr},
      {"no blank in column 1", "FxGOOD.TXT" + std::string(26, ' ') + "\twanted\n", "wanted", nullptr},
      {"no tab in column 36", "F GOOD.TXT" + std::string(27, ' ') + "wanted\n", "wanted", nullptr},
      {"short line", "F GOOD\twanted\n", "wanted", nullptr},
      {"longest long name (88)", entry('F', "LONG.TXT", std::string(88, 'w')),
       "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
       "E:\\T\\LONG.TXT"},
      {"a line longer than 126 is skipped, not split", entry('F', "LONG.TXT", long_name) + ok,
       "wanted", "E:\\T\\GOOD.TXT"},
      {"a line longer than 126 does not match", entry('F', "LONG.TXT", long_name), long_name.c_str(),
       nullptr},
      {"trailing blanks and controls of the short name are cut",
       "F SHORT.TXT \x01" + std::string(23, ' ') + "\twanted\n", "wanted", "E:\\T\\SHORT.TXT"},
      {"an empty short name does not translate", entry('F', "", "wanted"), "wanted", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // T's table is replaced for every case, so no case sees lines left over from an earlier one;
    // the root table always maps "tdir" to T.
    write("T/00_trans.tbl", c.table);
    write("00_trans.tbl", entry('D', "T", "tdir"));
    // The first component is translated through the root table and the second through the case's
    // table in T.
    std::string name = std::string("tdir\\") + c.wanted;
    auto got = get_real_filename("E:\\", name.c_str());
    if (c.want) {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, c.want);
    } else {
      EXPECT_FALSE(got) << *got;
    }
  }
}

TEST_F(LongNames, ResultLongerThanTheBufferIsNotTranslated) {
  // The base is 73 characters long. "\ABCDEFGH.TXT" would make the result 86, which is over
  // RESULT_MAX (79), so nothing is returned; "\A.TXT" makes it exactly 79, which is accepted.
  std::string deep = "E:\\" + std::string(70, 'B');
  mkdir(std::string(70, 'B'));
  write(std::string(70, 'B') + "/00_trans.tbl", entry('F', "ABCDEFGH.TXT", "name"));
  EXPECT_FALSE(get_real_filename(deep.c_str(), "name"));
  write(std::string(70, 'B') + "/00_trans.tbl", entry('F', "A.TXT", "name"));
  EXPECT_EQ(get_real_filename(deep.c_str(), "name"), deep + "\\A.TXT");
}

TEST(Slash, IsASlash) {
  // is_a_slash returns TRUE or FALSE as ints, so the tests compare against 1 and 0.
  for (char c : {'\\', '/'}) EXPECT_EQ(is_a_slash(c), 1) << c;
  for (char c : {'|', ':', 'a', '\0', ' '}) EXPECT_EQ(is_a_slash(c), 0) << c;
}

}  // namespace
