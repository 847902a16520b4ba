#include "dospath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// Every way of taking a path apart, one row per path shape.
TEST(DosPath, Parts) {
  struct Case {
    const char* path;
    char drive;
    const char* name;
    const char* prefix;
    const char* dir;
    const char* ext;
    const char* stem;
  } cases[] = {
      {"D:\\GAMES\\README.TXT", 'D', "README.TXT", "D:\\GAMES\\", "D:\\GAMES", ".TXT", "README"},
      {"d:/games/sub/x.tar.gz", 'D', "x.tar.gz", "d:/games/sub/", "d:/games/sub", ".gz", "x.tar"},
      {"D:\\A/B\\C", 'D', "C", "D:\\A/B\\", "D:\\A/B", "", "C"},  // both separators count
      {"D:\\FILE.ZIP", 'D', "FILE.ZIP", "D:\\", "D:\\", ".ZIP", "FILE"},  // the root keeps its separator
      {"D:/FILE", 'D', "FILE", "D:/", "D:/", "", "FILE"},
      {"D:FILE.EXE", 'D', "FILE.EXE", "D:", "D:", ".EXE", "FILE"},  // drive's current directory
      {"D:", 'D', "", "D:", "D:", "", ""},
      {"D:\\", 'D', "", "D:\\", "D:\\", "", ""},
      {"D:\\GAMES\\", 'D', "", "D:\\GAMES\\", "D:\\GAMES", "", ""},
      {"\\TOP.BAT", 0, "TOP.BAT", "\\", "\\", ".BAT", "TOP"},  // current drive's root
      {"/tmp/lk1.tmp", 0, "lk1.tmp", "/tmp/", "/tmp", ".tmp", "lk1"},  // host paths split alike
      {"NAME.", 0, "NAME.", "", "", ".", "NAME"},
      {".profile", 0, ".profile", "", "", "", ".profile"},  // a leading dot is no extension
      {"DIR.D\\NAME", 0, "NAME", "DIR.D\\", "DIR.D", "", "NAME"},  // a dot in a directory is not
      {"1:X", 0, "1:X", "", "", "", "1:X"},  // only a letter makes a drive
      {"", 0, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_drive(c.path), c.drive);
    EXPECT_EQ(file_name_part(c.path), c.name);
    EXPECT_EQ(dir_prefix(c.path), c.prefix);
    EXPECT_EQ(dir_part(c.path), c.dir);
    EXPECT_EQ(extension(c.path), c.ext);
    EXPECT_EQ(name_stem(c.path), c.stem);
    EXPECT_EQ(std::string(dir_prefix(c.path)) + std::string(file_name_part(c.path)), c.path);
  }
  EXPECT_EQ(path_drive("z:\\"), 'Z');  // a lower-case letter is given in upper case
}

// The parts that stored names are made of: the directory prefix, the name
// and the path below its root (drive and leading separators gone).
TEST(DosPath, BelowTheRoot) {
  struct Case {
    const char* path;
    const char* prefix;
    const char* name;
    const char* below_root;
  } cases[] = {
      {"docs/readme.txt", "docs/", "readme.txt", "docs/readme.txt"},
      {"c:\\work\\a.c", "c:\\work\\", "a.c", "work\\a.c"},
      {"c:a.c", "c:", "a.c", "a.c"},
      {"//net/x", "//net/", "x", "net/x"},
      {"\\/\\x\\", "\\/\\x\\", "", "x\\"},  // every leading separator goes
      {"plain", "", "plain", "plain"},
      {"dir/", "dir/", "", "dir/"},
      {"D:", "D:", "", ""},
      {"1:\\x", "1:\\", "x", "1:\\x"},  // only a letter makes a drive
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dir_prefix(c.path), c.prefix);
    EXPECT_EQ(file_name_part(c.path), c.name);
    EXPECT_EQ(without_root(c.path), c.below_root);
  }
}

TEST(DosPath, TrailingSeparators) {
  struct Case {
    const char* path;
    const char* trimmed;
  } cases[] = {
      {"GAMES/", "GAMES"},   {"A\\B\\/", "A\\B"}, {"D:\\", "D:"}, {"/", "/"},
      {"\\/", "\\"},       {"A/B", "A/B"},       {"", ""},         {"x/ ", "x/ "},
  };
  for (const Case& c : cases) EXPECT_EQ(without_trailing_slashes(c.path), c.trimmed) << c.path;
}

TEST(DosPath, DriveSpec) {
  struct Case {
    const char* arg;
    bool drive;
  } cases[] = {
      {"D:", true},   {"d:", true},     {"1:", true},  // the drive map decides whether it exists
      {"D:\\", false}, {"D:X", false}, {"D", false}, {":", false}, {"", false}, {"DD", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_drive_spec(c.arg), c.drive) << c.arg;
}

// A program's directory, where the program path may be a DOS path or a
// host one.
TEST(DosPath, ProgramDir) {
  struct Case {
    const char* path;
    const char* dir;
  } cases[] = {
      {"D:\\UTIL\\LIST.COM", "D:\\UTIL"},
      {"D:\\LIST.COM", "D:\\"},            // a drive's root keeps its backslash
      {"d:/LIST.COM", "d:\\"},              // given as a backslash
      {"/usr/bin/less", "/usr/bin"},
      {"/less", "/"},
      {"\\LIST.COM", "/"},                  // the empty directory is the host's root
      {"D:\\A/B\\X", "D:\\A/B"},            // the last backslash, before any slash
      {"D:\\UTIL/LIST.COM", "D:\\"},         // a slash counts only without backslashes
      {"LIST.COM", ""},
      {"D:LIST.COM", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(program_dir(c.path), c.dir) << c.path;
}

TEST(DosPath, Join) {
  struct Case {
    const char* dir;
    const char* name;
    const char* joined;
    char separator = '\\';
  } cases[] = {
      {"D:\\GAMES", "X.TXT", "D:\\GAMES\\X.TXT"},
      {"D:\\GAMES\\", "X.TXT", "D:\\GAMES\\X.TXT"},  // no doubled separator
      {"D:/games/", "x", "D:/games/x"},
      {"D:\\", "X", "D:\\X"},
      {"D:", "X", "D:X"},  // a bare drive stays relative to its current directory
      {"", "X", "X"},
      {"GAMES", "", "GAMES\\"},
      // with the separator given
      {"src/sub", "*.c", "src/sub/*.c", '/'},
      {"src\\", "x", "src\\x", '/'},  // any separator already there counts
      {"D:", "x", "D:x", '/'},
      {"", "*", "*", '/'},
  };
  for (const Case& c : cases) {
    std::string joined = c.separator == '\\' ? join_path(c.dir, c.name) : join_path(c.dir, c.name, c.separator);
    EXPECT_EQ(joined, c.joined) << c.dir << " + " << c.name;
  }
}

TEST(DosPath, SplitAtSeparators) {
  struct Case {
    const char* path;
    std::vector<std::string> parts;
  } cases[] = {
      {"D:\\GAMES\\README.TXT", {"D:", "GAMES", "README.TXT"}},
      {"samples\\A/B", {"samples", "A", "B"}},  // both separators count
      {"D:\\", {"D:", ""}},                      // a root: an empty last part
      {"\\TOP", {"", "TOP"}},
      {"A\\\\B\\", {"A", "", "B", ""}},      // doubled and trailing separators
      {"NAME", {"NAME"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (std::string_view p : path_parts(c.path)) got.emplace_back(p);
    EXPECT_EQ(got, c.parts) << c.path;
  }
}

// Lists cut at the separators they are given, and only at those.
TEST(DosPath, SplitFields) {
  struct Case {
    const char* text;
    const char* separators;
    std::vector<std::string> fields;
  } cases[] = {
      {"/usr/bin:/bin", ":", {"/usr/bin", "/bin"}},
      {"/bin::/usr/bin:", ":", {"/bin", "", "/usr/bin", ""}},  // empty fields kept
      {"D=/x;E:=/y", ";", {"D=/x", "E:=/y"}},
      {"../a\\b/./c", "/", {"..", "a\\b", ".", "c"}},  // a backslash is no cut here
      {"/abs", "/", {"", "abs"}},
      {"NAME", ":", {"NAME"}},
      {"", ":", {""}},
      {"a;b:c", ";:", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (std::string_view f : split_fields(c.text, c.separators)) got.emplace_back(f);
    EXPECT_EQ(got, c.fields) << c.text;
  }
}

TEST(DosPath, SuffixIgnoringCase) {
  struct Case {
    const char* s;
    const char* tail;
    bool ends;
  } cases[] = {
      {"D:\\A\\FILE.ZIP", ".zip", true}, {"file.Zip", ".ZIP", true}, {"FILE.ZIP", "", true},
      {".zip", ".zip", true},            {"zip", ".zip", false},     {"FILE.ZIPX", ".zip", false},
      {"FILE.EXE", ".exe ", false},      {"", ".txt", false},
      {"\xC4.TXT", "\xE4.txt", false},  // only ASCII letters fold
  };
  for (const Case& c : cases) EXPECT_EQ(ends_with_nocase(c.s, c.tail), c.ends) << c.s << " / " << c.tail;
}

TEST(DosPath, SlashConversion) {
  struct Case {
    const char* in;
    const char* back;
    const char* fore;
  } cases[] = {
      {"D:\\A/B\\C", "D:\\A\\B\\C", "D:/A/B/C"},
      {"plain", "plain", "plain"},
      {"a\\b\\c", "a\\b\\c", "a/b/c"},
      {"a/b/c", "a\\b\\c", "a/b/c"},
      {"", "", ""},
      {"//x\\\\", "\\\\x\\\\", "//x//"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_backslashes(c.in), c.back) << c.in;
    EXPECT_EQ(to_slashes(c.in), c.fore) << c.in;
  }
  EXPECT_TRUE(is_dos_slash('\\'));
  EXPECT_TRUE(is_dos_slash('/'));
  EXPECT_FALSE(is_dos_slash(':'));
}

}  // namespace
}  // namespace host
