/*
 * Tests the directory, file and drive lists, the kind rules of file_type, find_file and
 * find_files, the destination check, and directory creation and removal. Each runs against scratch
 * directories mapped as drive letters. Each fixture builds its tree with the ScratchDisc helpers
 * in SetUp and maps it, usually as D, before any function under test is called. Table-driven tests
 * run each case under SCOPED_TRACE, so a failure names its input. Text the functions print is
 * captured from stdout, or read back from the test console for validate.
 */
#include "dosint.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "console.h"
#include "startup_testkit.h"

namespace {

// Collects the names of the first n nodes of a list result, in their stored order.
std::vector<std::string> names_of(void** nodes, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<lnklst*>(nodes[i])->fname);
  return out;
}

// Finds a node of a list result by exact name, or null.
const lnklst* node_named(void** nodes, int n, const std::string& name) {
  for (int i = 0; i < n; ++i)
    if (static_cast<lnklst*>(nodes[i])->fname == name) return static_cast<lnklst*>(nodes[i]);
  return nullptr;
}

// Sets access and modification time to noon local time of the day; noon keeps a daylight-saving
// hour from moving the date, and tm_isdst -1 lets mktime decide it.
void set_mtime(const std::string& path, int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  utimbuf t{mktime(&tm), mktime(&tm)};
  ASSERT_EQ(utime(path.c_str(), &t), 0);
}

// One tree for the list tests: listable directories under GAMES, a directory name too long for
// 8.3, names starting with a dot, files of several sizes, plus DOCS, EMPTY and a file at the top.
class Lists : public ScratchDisc {
 protected:
  void SetUp() override {
    ScratchDisc::SetUp();
    mkdir("GAMES/Zeta");
    mkdir("GAMES/alpha");
    mkdir("GAMES/2000");
    // Sixteen characters against the twelve a list keeps, so no list shows it.
    mkdir("GAMES/ABCDEFGHIJKLMNOP");  // longer than 8.3
    // Expected in no list, though its name fits 8.3.
    mkdir("GAMES/.hidden");
    write("GAMES/README.TXT", "12345");
    write("GAMES/b.exe", "");
    write("GAMES/1st.doc", "x");
    write("GAMES/.secret", "");
    // Twenty-five characters, too long for 8.3, so it never appears.
    write("GAMES/a-very-long-file-name.txt", "");
    mkdir("DOCS");
    mkdir("EMPTY");
    write("top.txt", "t");
    map('D');
  }
};

// A root gets no "..". A trailing separator, lower-case spelling, an empty directory or a missing
// one all still lead with it; names come lower-cased and sorted.
TEST_F(Lists, DirectoryLists) {
  struct {
    const char* path;
    std::vector<std::string> names;
  } cases[] = {
      {"D:\\", {"docs", "empty", "games"}},  // a root: no ".."
      {"D:\\GAMES", {"..", "2000", "alpha", "zeta"}},
      {"D:\\GAMES\\", {"..", "2000", "alpha", "zeta"}},
      {"d:\\games", {"..", "2000", "alpha", "zeta"}},
      {"D:\\EMPTY", {".."}},
      {"D:\\NOWHERE", {".."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    dirlist* d = dirlist_update(c.path);
    EXPECT_EQ(names_of(d->directories, d->num), c.names);
  }
  // The system's own ".." keeps its date.
  dirlist* games = dirlist_update("D:\\GAMES");
  ASSERT_GT(games->num, 0);
  EXPECT_EQ(std::string(static_cast<lnklst*>(games->directories[0])->fdate).size(), 8u);
  // R is mapped to its own empty directory: its root lists nothing, not even "..".
  mkdir("R");
  map('R', "R");
  dirlist* d = dirlist_update("R:\\");
  EXPECT_EQ(d->num, 0);
  // A null path only frees and returns an empty list.
  d = dirlist_update(nullptr);
  EXPECT_EQ(d->num, 0);
}

TEST_F(Lists, AddedParentEntryWhenTheSystemListsNone) {
  // A host directory path (not a drive) longer than three characters that
  // lists no "." gets the added ".." with no date and size 0.
  dirlist* d = dirlist_update(at("NOWHERE").c_str());
  // Exactly one entry, the added "..", made value-initialised.
  ASSERT_EQ(d->num, 1);
  const lnklst* up = static_cast<lnklst*>(d->directories[0]);
  EXPECT_STREQ(up->fname, "..");
  EXPECT_STREQ(up->fdate, "");
  EXPECT_EQ(up->fsize, 0);
}

// The dates trace through the packing: 1995 has year field 15 and prints as (15 + 80) % 100 = 95;
// 2003 gives 103 % 100, printed "03".
TEST_F(Lists, FileListsDatesAndSizes) {
  set_mtime(at("GAMES/README.TXT"), 1995, 3, 5);
  set_mtime(at("GAMES/b.exe"), 2003, 11, 30);
  // Only 1st.doc, b.exe and README.TXT remain: the dot file and the long name are absent,
  // directories never appear, and byte order puts the digit first.
  filelist* f = filelist_update("D:\\GAMES");
  EXPECT_EQ(names_of(f->files, f->num),
            (std::vector<std::string>{"1st.doc", "b.exe", "readme.txt"}));
  const lnklst* r = node_named(f->files, f->num, "readme.txt");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->fdate, "03-05-95");
  // The five bytes written in SetUp.
  EXPECT_EQ(r->fsize, 5);
  const lnklst* b = node_named(f->files, f->num, "b.exe");
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->fdate, "11-30-03");

  // A trailing separator, a missing directory, an empty one and null are each checked by count.
  EXPECT_EQ(filelist_update("D:\\GAMES\\")->num, 3);
  EXPECT_EQ(filelist_update("D:\\NOWHERE")->num, 0);
  EXPECT_EQ(filelist_update("D:\\EMPTY")->num, 0);
  EXPECT_EQ(filelist_update(nullptr)->num, 0);
  // Only the first file of the root is compared.
  EXPECT_EQ(names_of(filelist_update("D:\\")->files, 1), std::vector<std::string>{"top.txt"});
}

// The test expects C, D and Z mapped and Q not, with the letters ascending.
TEST_F(Lists, DrivesAndFreeSpace) {
  drvlist* d = drvlist_update();
  std::string letters(d->drives, d->drives + d->num);
  EXPECT_NE(letters.find('C'), std::string::npos);
  EXPECT_NE(letters.find('D'), std::string::npos);
  EXPECT_NE(letters.find('Z'), std::string::npos);
  EXPECT_EQ(letters.find('Q'), std::string::npos);
  EXPECT_TRUE(std::is_sorted(letters.begin(), letters.end()));
  map('Q');  // the list is built once
  // Same pointer and unchanged letters after Q is mapped.
  EXPECT_EQ(drvlist_update(), d);
  EXPECT_EQ(std::string(d->drives, d->drives + d->num), letters);

  long space = avail_dspace('d');
  EXPECT_GT(space, 0);
  // Other tests write files meanwhile: the same within 256 MiB.
  EXPECT_NEAR(double(space), double(host::free_space("D:")), double(1 << 28));
  // One to three leading digits without a leading zero, then comma-separated groups of three.
  std::string text = get_avail_dspace('D');
  EXPECT_TRUE(std::regex_match(text, std::regex("[1-9][0-9]{0,2}(,[0-9]{3})* Bytes"))) << text;
}

// Files for each kind rule, directories named like files, and a config whose lines the tests show
// turning .doc into f_PROG and .lzh into f_UNCMPRS.
class Kinds : public ScratchDisc {
 protected:
  void SetUp() override {
    ScratchDisc::SetUp();
    write("GAMES/README.TXT", "");
    write("GAMES/setup.bat", "");
    write("GAMES/RUN.COM", "");
    write("GAMES/prog.exe", "MZ plain program");
    write("GAMES/pack.zip", "");
    write("GAMES/letter.doc", "");
    write("GAMES/stuff.lzh", "");
    write("GAMES/data.bin", "");
    write("GAMES/.hidden.xyz", "");
    write("GAMES/LONGNAME", "");
    // A directory named PACK.ZIP, nested so its path ends like an archive.
    mkdir("GAMES/PACK.ZIP.D/PACK.ZIP");
    mkdir("GAMES/DOCS");
    mkdir("GAMES/BOOK.TXT");
    write("cdrom.cfg", "EXT \".doc\" \"ed.exe\"\nUNCOMPRESS \".lzh\" \"zq32.exe x\"\n");
    map('D');
    // load_config prints; capturing stdout keeps that out of the test log.
    testing::internal::CaptureStdout();
    load_config('D', nullptr);
    testing::internal::GetCapturedStdout();
  }
};

// Each case copies its path into an 80-byte buffer, the size file_type needs, and checks the kind
// and whether the buffer changed; only a directory found by search without a trailing separator
// gains one.
TEST_F(Kinds, FileTypeRules) {
  struct {
    const char* fullpath;
    const char* fname;
    FILE_TYPES kind;
    const char* path_after;  // nullptr: unchanged
  } cases[] = {
      {"D:\\GAMES\\README.TXT", "", f_NONEXIST, nullptr},  // empty index name
      {"D:\\GAMES\\MISSING.TXT", "MISSING.TXT", f_NONEXIST, nullptr},
      {"D:\\GAMES\\README.TXT", "README.TXT", f_TXT, nullptr},
      {"d:\\games\\readme.txt", "readme.txt", f_TXT, nullptr},
      {"D:\\GAMES\\SETUP.BAT", "SETUP.BAT", f_EXE, nullptr},
      {"D:\\GAMES\\run.com", "run.com", f_EXE, nullptr},
      {"D:\\GAMES\\PROG.EXE", "PROG.EXE", f_EXE, nullptr},
      {"D:\\GAMES\\PACK.ZIP", "PACK.ZIP", f_UNCMPRS, nullptr},
      {"D:\\GAMES\\PACK.ZIP.D\\PACK.ZIP", "PACK.ZIP", f_UNCMPRS, nullptr},  // a directory
      {"D:\\GAMES\\BOOK.TXT", "BOOK.TXT", f_TXT, nullptr},                  // a directory
      {"D:\\GAMES\\DOCS", "DOCS", f_DIR, "D:\\GAMES\\DOCS\\"},
      {"D:\\GAMES\\DOCS\\", "DOCS", f_DIR, nullptr},
      {"D:\\GAMES\\LETTER.DOC", "LETTER.DOC", f_PROG, nullptr},
      {"D:\\GAMES\\STUFF.LZH", "stuff.lzh", f_UNCMPRS, nullptr},
      // configured endings come from the index name, not the disc name
      {"D:\\GAMES\\LONGNAME", "Long Name.doc", f_PROG, nullptr},
      {"D:\\GAMES\\LONGNAME", "Long Name.lzh", f_UNCMPRS, nullptr},
      {"D:\\GAMES\\LONGNAME", "Long Name", f_UNKNOWN, nullptr},
      {"D:\\GAMES\\DATA.BIN", "DATA.BIN", f_UNKNOWN, nullptr},
      {"D:\\GAMES\\.hidden.xyz", ".hidden.xyz", f_UNKNOWN, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fullpath);
    char buf[80];
    snprintf(buf, sizeof buf, "%s", c.fullpath);
    EXPECT_EQ(file_type(buf, c.fname), c.kind);
    EXPECT_STREQ(buf, c.path_after ? c.path_after : c.fullpath);
  }
}

// A file beginning with "MZ" and holding "RJSX" at offset 28 (2 + 26) is taken by SFXexe_check as
// self-extracting, so it is an archive; the plain PROG.EXE stays f_EXE.
TEST_F(Kinds, SelfExtractingExeIsAnArchive) {
  std::string sfx = "MZ" + std::string(26, '\0') + "RJSX" + std::string(100, '\0');
  write("GAMES/SFX.EXE", sfx);
  char buf[80] = "D:\\GAMES\\SFX.EXE";
  EXPECT_EQ(file_type(buf, "SFX.EXE"), f_UNCMPRS);
  char plain[80] = "D:\\GAMES\\PROG.EXE";
  EXPECT_EQ(file_type(plain, "PROG.EXE"), f_EXE);
}

// Exact names in either case, wildcards, directories with or without a trailing separator and a
// name starting with a dot are found. An unmatched pattern, a missing directory, an empty name and
// an unmapped drive are not.
TEST_F(Kinds, FindFileAndPatterns) {
  struct {
    const char* name;
    int found;
  } cases[] = {
      {"D:\\GAMES\\README.TXT", TRUE}, {"d:\\games\\readme.txt", TRUE}, {"D:\\GAMES\\*.TXT", TRUE},
      {"D:\\GAMES\\DOCS", TRUE},       {"D:\\GAMES\\DOCS\\", TRUE},     {"D:\\GAMES\\.hidden.xyz", TRUE},
      {"D:\\GAMES\\*.QQQ", FALSE},     {"D:\\NONE\\A.TXT", FALSE},      {"", FALSE},
      {"Q:\\A.TXT", FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_file(c.name), c.found);
  }
}

// SUB.TXT matches the pattern but is a directory, and D.DOC does not match, so three files come
// back.
TEST_F(Kinds, FindFilesWalksThePattern) {
  write("DOCS/A.TXT", "");
  write("DOCS/B.TXT", "");
  write("DOCS/c.txt", "");
  write("DOCS/D.DOC", "");
  mkdir("DOCS/SUB.TXT");
  std::vector<std::string> got;
  // Two rounds show that a walk which returned null starts again on the same pattern.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    got.clear();
    while (const char* p = find_files("D:\\DOCS\\*.TXT")) {
      got.push_back(p);
      // Stops a walk that would never end.
      ASSERT_LT(got.size(), 10u);
    }
    // the same pattern later starts a new walk
    EXPECT_EQ(got, (std::vector<std::string>{"D:\\DOCS\\A.TXT", "D:\\DOCS\\B.TXT", "D:\\DOCS\\c.txt"}));
  }
  EXPECT_EQ(find_files("D:\\DOCS\\*.ZZZ"), nullptr);

  // A pattern that differs only in case continues the walk.
  EXPECT_STREQ(find_files("D:\\DOCS\\*.DOC"), "D:\\DOCS\\D.DOC");
  // Equal to the last pattern ignoring case, so the walk goes on past its only match and ends.
  EXPECT_EQ(find_files("d:\\docs\\*.doc"), nullptr);

  // Without a separator the result is the bare name (relative to the
  // current directory) or keeps the drive.
  ASSERT_TRUE(host::set_current_dir("D:\\DOCS"));
  ASSERT_TRUE(host::set_current_drive('D'));
  // The walk ended above, so each call starts afresh and returns the name behind the pattern's own
  // prefix.
  EXPECT_STREQ(find_files("*.DOC"), "D.DOC");
  EXPECT_STREQ(find_files("D:*.DOC"), "D:D.DOC");
}

// Console-backed, so the message rows and queued keys of validate can be checked.
class Destination : public ScratchDiscOnConsole {
 protected:
  void SetUp() override {
    ScratchDiscOnConsole::SetUp();
    con->begin();
    mkdir("temp");
    map('D');
  }
};

// Each case starts with drive C current and one Enter (13) queued. Accepted paths leave the key
// unread and make D current; the key is then drained so the next case starts clean. Refused ones
// use it, and rows 0 and 1 must begin with the message; rfind(text, 0) == 0 is a starts-with test.
TEST_F(Destination, Validate) {
  struct {
    const char* typed;
    int ok;
    const char* trimmed;
    const char* message;  // first row of the message, "" for none
  } cases[] = {
      {"  \td:\\temp  \t", TRUE, "d:\\temp", ""},
      {"D:\\NEW\\DIR\r\n", TRUE, "D:\\NEW\\DIR", ""},
      {"d:\\my dir", FALSE, "d:\\my dir", "d:\\my dir is not a valid pathname."},
      {"   ", FALSE, "", " is not a valid pathname."},
      {"d:", FALSE, "d:", "d: is not a valid pathname."},
      {"temp\\x", FALSE, "temp\\x", "temp\\x is not a valid pathname."},
      {"q:\\foo", FALSE, "q:\\foo", "'q' is not a valid drive."},
      {"1:\\foo", FALSE, "1:\\foo", "'1' is not a valid drive."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    host::con_clear();
    ASSERT_TRUE(host::set_current_drive('C'));
    char buf[80];
    snprintf(buf, sizeof buf, "%s", c.typed);
    con->push_keys({13});
    EXPECT_EQ(validate(buf), c.ok);
    EXPECT_STREQ(buf, c.trimmed);
    if (c.ok) {
      EXPECT_EQ(host::current_drive(), 'D');
      EXPECT_EQ(con->keys_left(), 1u);  // no key was read
      host::con_getch();
    } else {
      EXPECT_EQ(con->keys_left(), 0u);
      EXPECT_EQ(con->row_text(0).rfind(c.message, 0), 0u) << con->dump();
      EXPECT_EQ(con->row_text(1).rfind("Press the ENTER key to return to File Index Menu.", 0), 0u)
          << con->dump();
    }
  }
}

// Tree tests build their own directories inside each test.
class Trees : public ScratchDisc {};

// makedir changes the current directory as it goes, so the test checks D's current directory after
// each call.
TEST_F(Trees, MakeDir) {
  mkdir("A");
  map('D');
  EXPECT_EQ(makedir("D:\\A\\B\\C"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(at("A/B/C")));
  EXPECT_EQ(host::current_dir('D'), "A");  // the deepest directory that existed before
  EXPECT_EQ(makedir("D:\\A\\B\\C"), 0);    // existing: nothing to do
  EXPECT_EQ(host::current_dir('D'), "A\\B\\C");
  EXPECT_EQ(makedir("d:\\a\\b\\new"), 0);  // existing parts found ignoring case
  EXPECT_TRUE(std::filesystem::is_directory(at("A/B/new")));

  // A plain file where a directory should be makes the call fail, and nothing is made beyond it.
  write("FILE", "x");
  EXPECT_NE(makedir("D:\\FILE\\SUB"), 0);  // a file in the way
  write("A/FILE2", "");
  EXPECT_NE(makedir("D:\\A\\FILE2\\X\\Y"), 0);
  EXPECT_FALSE(std::filesystem::exists(at("A/FILE2/X")));
}

// The tree holds a dot file, a file with owner read permission only, nested and empty directories,
// and a symbolic link to a directory outside it.
TEST_F(Trees, RemoveFilesBelowADirectory) {
  write("QX/PKG/a.txt", "a");
  write("QX/PKG/.hidden", "h");
  write("QX/PKG/ro.txt", "r");
  std::filesystem::permissions(at("QX/PKG/ro.txt"), std::filesystem::perms::owner_read);
  write("QX/PKG/SUB/DEEP/x.bin", "x");
  mkdir("QX/PKG/SUB/EMPTY");
  write("OUTSIDE/keep.txt", "k");
  std::filesystem::create_directory_symlink(at("OUTSIDE"), at("QX/PKG/link"));
  map('D');
  testing::internal::CaptureStdout();
  rm_files_fr("D:\\QX\\PKG");
  std::string out = testing::internal::GetCapturedStdout();
  // PKG itself is emptied but kept.
  EXPECT_TRUE(std::filesystem::is_empty(at("QX/PKG")));
  EXPECT_TRUE(exists("OUTSIDE/keep.txt"));  // a link is removed, not followed
  EXPECT_NE(out.find("Removing file D:\\QX\\PKG\\a.txt\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Removing dir D:\\QX\\PKG\\SUB\\DEEP\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Removing dir D:\\QX\\PKG\\SUB\n"), std::string::npos) << out;
  // DEEP is reported before SUB because a directory's contents go first.
  EXPECT_LT(out.find("Removing dir D:\\QX\\PKG\\SUB\\DEEP\n"), out.find("Removing dir D:\\QX\\PKG\\SUB\n"));
}

// Each spelling below reduces to a drive root or less and must leave both files in place.
TEST_F(Trees, NeverEmptiesAWholeDisk) {
  write("keep.txt", "k");
  write("SUB/keep.txt", "k");
  map('D');
  ASSERT_TRUE(host::set_current_drive('D'));
  // "D:\\" loses its extra separator and becomes the root.
  for (const char* dir : {"D:\\", "D:", "d:\\", "", "\\", "D:\\\\"}) {
    SCOPED_TRACE(dir);
    rm_files_fr(dir);
    EXPECT_TRUE(exists("keep.txt"));
    EXPECT_TRUE(exists("SUB/keep.txt"));
  }
  rm_files_fr("D:\\SUB\\");  // a trailing separator is fine below the root
  EXPECT_FALSE(exists("SUB/keep.txt"));
  EXPECT_TRUE(exists("SUB"));
}

// Each case rebuilds directory D from nothing and maps it as drive D, then compares the exact
// printed lines and which directories are gone or kept. With the trailing separator case, PKG
// still holds MORE, so only SUB goes.
TEST_F(Trees, RemoveDirAndEmptyParents) {
  struct {
    const char* name;
    std::vector<std::string> make;  // directories below the drive
    const char* remove;
    std::vector<std::string> gone, kept;
    std::string out;
  } cases[] = {
      {"parent holds another directory",
       {"QX/PKG/SUB", "QX/OTHER"},
       "D:\\QX\\PKG\\SUB",
       {"QX/PKG"},
       {"QX/OTHER"},
       "Removing directory D:\\QX\\PKG\\SUB\nRemoving directory D:\\QX\\PKG\n"},
      {"every parent empty",
       {"QX/PKG/SUB"},
       "D:\\QX\\PKG\\SUB",
       {"QX"},
       {},
       "Removing directory D:\\QX\\PKG\\SUB\nRemoving directory D:\\QX\\PKG\nRemoving directory D:\\QX\n"},
      {"a non-empty middle stays, the walk goes on",
       {"QX/PKG/SUB", "QX/PKG/MORE"},
       "D:\\QX\\PKG\\SUB\\",
       {"QX/PKG/SUB"},
       {"QX/PKG/MORE"},
       "Removing directory D:\\QX\\PKG\\SUB\n"},
      {"top level alone", {"TOP"}, "D:\\TOP", {"TOP"}, {}, "Removing directory D:\\TOP\n"},
      {"a drive root is never removed", {}, "D:\\", {}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(at("D"));
    mkdir("D");
    for (const auto& d : c.make) mkdir("D/" + d);
    map('D', "D");
    testing::internal::CaptureStdout();
    rm_dir(c.remove);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    for (const auto& g : c.gone) EXPECT_FALSE(exists("D/" + g)) << g;
    for (const auto& k : c.kept) EXPECT_TRUE(exists("D/" + k)) << k;
    // The mapped directory itself always survives.
    EXPECT_TRUE(exists("D"));
  }
}

}  // namespace
