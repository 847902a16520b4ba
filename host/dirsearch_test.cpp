/*
 * Checks wild_match against a table of patterns and names, then searches a temporary disc mapped
 * as drive D:. The fixture creates a plain file, a file without a dot, a dot-named file, and a
 * directory with a subdirectory. search() runs first and then next until they fail, and joins the
 * names with commas, so one string shows both which entries matched and their order. EntryFields
 * also checks each field of a FindEntry, including the extended-attribute size, and skips when the
 * filesystem has no extended attributes.
 */
#include <sys/xattr.h>

#include <string>

#include "host_test_util.h"

namespace host::testing {
namespace {

TEST(WildMatch, Rules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},        // *.* also matches a name without a dot
      {"*.*", ".profile", true},
      {"READ*.*", "readme", true},
      {"*.", "README", true},         // "no extension"
      {"*.", "README.TXT", false},
      {"*.TXT", "readme.txt", true},  // case is ignored
      {"*.TXT", "README", false},
      {"*.TXT", "README.TXT.GZ", false},
      {"*", "a.b.c", true},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"A?C.*", "abc.d", true},
      {"A?C.*", "ac.d", false},
      {"*A*B", "xxAyyAzzB", true},
      {"*A*B", "xxAyyAzzBq", false},
      {"FILE.TXT", "file.TXT", true},
      {"FILE.TXT", "file.TX", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wild_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

class DirSearchTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    disc_.write("A.TXT", "12345");
    disc_.write("b.dat");
    disc_.write("NODOT");
    disc_.write(".hidden");
    disc_.mkdir("Sub/Deeper");
    map_drive('D', disc_.path());
  }
  std::string search(const std::string& pattern, unsigned mask) {
    DirSearch ds;
    FindEntry fe;
    std::string names;
    for (bool ok = ds.first(pattern, mask, fe); ok; ok = ds.next(fe))
      names += (names.empty() ? "" : ",") + fe.name;
    return names;
  }
};

TEST_F(DirSearchTest, PatternsAndAttributeMask) {
  const unsigned H = ATTR_HIDDEN, D = ATTR_DIRECTORY, S = ATTR_SYSTEM;
  struct Case {
    const char* pattern;
    unsigned mask;
    const char* names;
  } cases[] = {
      {"D:\\*.*", 0, "A.TXT,NODOT,b.dat"},  // a drive root has no . and ..
      {"D:\\*.*", H, ".hidden,A.TXT,NODOT,b.dat"},
      {"D:\\*.*", D, "A.TXT,NODOT,Sub,b.dat"},
      {"D:\\*.*", H | D | S, ".hidden,A.TXT,NODOT,Sub,b.dat"},
      {"d:/*.txt", 0, "A.TXT"},
      {"D:*.*", 0, "A.TXT,NODOT,b.dat"},
      {"D:\\sub\\*.*", D, ".,..,Deeper"},   // . and .. below the root
      {"D:\\sub\\*.*", 0, ""},              // directories only, none asked for
      {"D:\\SUB", D, "Sub"},                // a name without wildcards
      {"D:\\SUB", 0, ""},
      {"D:\\NOPE\\*.*", H | D, ""},
      {"D:\\", D, ""},
      {"Q:\\*.*", D, ""},
  };
  // The dot-named file appears only when the mask includes ATTR_HIDDEN, and "Sub" only when it
  // includes ATTR_DIRECTORY. "D:\\SUB", which has no wildcards, finds the directory itself. An
  // unmapped drive such as Q: finds nothing.
  for (const auto& c : cases) EXPECT_EQ(search(c.pattern, c.mask), c.names) << c.pattern;

  // Without a drive: relative to the working directory, which is no root.
  ASSERT_TRUE(set_current_drive('D'));
  ASSERT_TRUE(set_current_dir("SUB"));
  EXPECT_EQ(search("*", D), ".,..,Deeper");
  // ".." climbs from SUB back up to the root of D:.
  EXPECT_EQ(search("..\\*.TXT", 0), "A.TXT");
}

TEST_F(DirSearchTest, EntryFields) {
  std::string file = disc_ / "A.TXT";
  if (!xattrs_supported(file)) GTEST_SKIP() << "no extended attributes here";
  ASSERT_EQ(set_eas("D:\\A.TXT", {{"SUBJECT", "abc", 0}}), 0);
  ASSERT_EQ(set_file_datetime("D:\\A.TXT", DosDateTime{0x5a21, 0x6c00}), 0);
  DirSearch ds;
  FindEntry fe;
  // A lower-case pattern finds the file, and the name keeps its case on disc.
  ASSERT_TRUE(ds.first("D:\\a.txt", 0, fe));
  EXPECT_EQ(fe.name, "A.TXT");
  EXPECT_EQ(fe.size, 5u);
  // With mask 0, a plain file reports only ATTR_ARCHIVE.
  EXPECT_EQ(fe.attrib, ATTR_ARCHIVE);
  EXPECT_EQ(fe.written.date, 0x5a21);
  // The search reports exactly the words that set_file_datetime stored.
  EXPECT_EQ(fe.written.time, 0x6c00);
  // The total is 19; the 7 and the 3 match the lengths of "SUBJECT" and "abc".
  EXPECT_EQ(fe.ea_size, 4u + 4 + 7 + 1 + 3);
  EXPECT_FALSE(ds.next(fe));

  ASSERT_TRUE(ds.first("D:\\SUB", ATTR_DIRECTORY, fe));
  EXPECT_EQ(fe.attrib, ATTR_DIRECTORY);
  EXPECT_EQ(fe.size, 0u);
  // A directory reports size 0, and here its extended-attribute size is 0 as well.
  EXPECT_EQ(fe.ea_size, 0u);
}

}  // namespace
}  // namespace host::testing
