/*
 * Checks the conversions between the stored attribute list and the system's list. The stored list
 * is a 4-byte total, low byte first, then entries of flags, name length, 2-byte value length,
 * name, a zero and the value. In the system's list each entry also starts with a 4-byte offset to
 * the next. Hand-built samples pin both layouts byte by byte, and damaged lists must be refused
 * with a reason. Random lists must be refused or kept exactly, and the EaFiles fixture runs
 * saving, applying, target naming and directory making on real files.
 */
#include "ea.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host.h"
#include "zq32.h"

namespace {

namespace fs = std::filesystem;

// Each int is cut to its low byte, so the byte tables below can be written as plain numbers.
ea_bytes bytes(std::initializer_list<int> list) {
  ea_bytes out;
  for (int b : list) out.push_back(static_cast<unsigned char>(b));
  return out;
}

void append(ea_bytes& to, const std::string& s) { to.insert(to.end(), s.begin(), s.end()); }

// Two attributes as the stored list holds them, written out by hand:
// ".TYPE" = "Plain Text!" with flags 0x80 (a critical attribute) and
// "Ab" = 3 bytes 00 01 FF.
std::vector<host::ExtAttr> sample_eas() {
  // The length 3 is given because the value starts with a zero byte, which would otherwise end the
  // string at once.
  return {{".TYPE", "Plain Text!", 0x80}, {"Ab", std::string("\x00\x01\xff", 3), 0}};
}

ea_bytes sample_fealist() {
  // Each stored entry takes 5 + n + v bytes, four fixed bytes plus the name's terminator: 5 + 5 +
  // 11 = 21 and 5 + 2 + 3 = 10.
  ea_bytes b = bytes({35, 0, 0, 0});                // total: 4 + 21 + 10
  append(b, std::string("\x80\x05\x0b\x00", 4));    // flags, n = 5, v = 11
  // 17 = 5 name bytes + the zero + 11 value bytes; the explicit length keeps the embedded zero.
  append(b, std::string(".TYPE\0Plain Text!", 17));
  append(b, std::string("\x00\x02\x03\x00", 4));    // flags, n = 2, v = 3
  append(b, std::string("Ab\0\x00\x01\xff", 6));
  return b;
}

// The system's list as handed out: the first entry padded from 25 to 28
// bytes, the last entry's offset 0 and not padded.
ea_bytes sample_fea2list_system() {
  ea_bytes b = bytes({46, 0, 0, 0, 28, 0, 0, 0});   // total 4 + 28 + 14, offset 28
  append(b, std::string("\x80\x05\x0b\x00.TYPE\0Plain Text!", 21));
  append(b, std::string(3, '\0'));                  // padding
  append(b, std::string("\x00\x00\x00\x00", 4));    // last entry: offset 0
  // The literal is split so the \x00 escape ends there instead of taking the hex digit A of the
  // name into it.
  append(b, std::string("\x00\x02\x03\x00" "Ab\0\x00\x01\xff", 10));
  return b;
}

// For a set call: packed, each offset the entry's size n + v + 9.
ea_bytes sample_fea2list_packed() {
  // 43 = 4 + 25 + 14 with no padding; the last offset, 0x0e = 14, is not 0 here.
  ea_bytes b = bytes({43, 0, 0, 0, 25, 0, 0, 0});
  append(b, std::string("\x80\x05\x0b\x00.TYPE\0Plain Text!", 21));
  append(b, std::string("\x0e\x00\x00\x00", 4));
  append(b, std::string("\x00\x02\x03\x00" "Ab\0\x00\x01\xff", 10));
  return b;
}

// Keyed by name, so comparisons ignore order and flags; a repeated name keeps its last value.
std::map<std::string, std::string> as_map(const std::vector<host::ExtAttr>& eas) {
  std::map<std::string, std::string> m;
  for (const auto& e : eas) m[e.name] = e.value;
  return m;
}

TEST(EaLayout, HandWrittenListsOfBothLayouts) {
  EXPECT_EQ(fealist_of(sample_eas()), sample_fealist());
  EXPECT_EQ(fea2list_of(sample_eas()), sample_fea2list_system());
  EXPECT_EQ(fealist_of({}), bytes({4, 0, 0, 0}));

  ea_bytes fea2;
  std::string why;
  ea_bytes stored = sample_fealist();
  // Unlike fea2list_of, converting stored bytes gives the packed form, not the padded one.
  ASSERT_TRUE(fealist_to_fea2list(stored.data(), stored.size(), fea2, why)) << why;
  EXPECT_EQ(fea2, sample_fea2list_packed());

  // Both forms of the system's list read back to the same attributes,
  // flags included, and to the same stored list.
  for (const ea_bytes& sys : {sample_fea2list_system(), sample_fea2list_packed()}) {
    std::vector<host::ExtAttr> eas;
    ASSERT_TRUE(fea2list_to_eas(sys, eas, why)) << why;
    ASSERT_EQ(eas.size(), 2u);
    // as_map drops flags, so the first entry's 0x80 is checked on its own, relying on entries
    // coming back in list order.
    EXPECT_EQ(eas[0].flags, 0x80);
    EXPECT_EQ(as_map(eas), as_map(sample_eas()));
    ea_bytes list;
    ASSERT_TRUE(fea2list_to_fealist(sys, list, why)) << why;
    // Padding and a last offset of 0 leave no trace: both inputs give back the 35 stored bytes.
    EXPECT_EQ(list, sample_fealist());
  }
}

TEST(EaLayout, TotalFieldIsReplacedByTheLengthGiven) {
  // The stored total is not trusted: the member's size counts.
  ea_bytes stored = sample_fealist();
  stored[0] = 0xFF;
  stored[1] = 0xFF;
  ea_bytes fea2;
  std::string why;
  ASSERT_TRUE(fealist_to_fea2list(stored.data(), stored.size(), fea2, why));
  EXPECT_EQ(fea2, sample_fea2list_packed());
  // Only the first entry counts when the length given ends after it.
  ASSERT_TRUE(fealist_to_fea2list(stored.data(), 25, fea2, why));
  std::vector<host::ExtAttr> eas;
  ASSERT_TRUE(fea2list_to_eas(fea2, eas, why));
  ASSERT_EQ(eas.size(), 1u);
  EXPECT_EQ(eas[0].name, ".TYPE");
}

TEST(EaLayout, DamagedStoredListsAreRefused) {
  ea_bytes good = sample_fealist();
  // Byte offsets: 0-3 total, 4 flags, 5 name length, 6-7 value length, 8 on the name; the second
  // entry starts at 25.
  auto with = [&](size_t at, int value) {
    ea_bytes b = good;
    b[at] = static_cast<unsigned char>(value);
    return b;
  };
  ea_bytes big(EA_LIST_MAX + 1, 0);
  // Each entry is 5 + 1 + 0 = 6 stored bytes, a 60004-byte list that the refusal of the 65536-byte
  // case must not catch.
  ea_bytes many_empty_values = fealist_of(std::vector<host::ExtAttr>(10000, {"x", "", 0}));
  struct Case {
    const char* what;
    ea_bytes list;
    size_t length;
    bool ok;
  };
  // with(27, 4) claims 4 value bytes where 3 remain; length 28 keeps only 3 of the second entry's
  // 4 fixed bytes; with(10, 0) replaces the Y of .TYPE.
  const Case cases[] = {
      {"whole list", good, good.size(), true},
      {"empty list", bytes({4, 0, 0, 0}), 4, true},
      {"shorter than the total field", bytes({4, 0, 0}), 3, false},
      {"first name length past the end", with(5, 200), good.size(), false},
      {"second value length past the end", with(27, 4), good.size(), false},
      {"cut inside the last value", good, good.size() - 1, false},
      {"cut inside an entry's fixed part", good, 28, false},
      {"a name of length 0", with(5, 0), good.size(), false},
      {"a zero byte inside a name", with(10, 0), good.size(), false},
      {"65536 bytes", big, big.size(), false},
      // 10000 six-byte entries grow by 40000 bytes on the way: the system's
      // list is sized by its entries, not by a fixed reserve.
      {"many small entries", many_empty_values, many_empty_values.size(), true},
  };
  for (const Case& c : cases) {
    ea_bytes fea2;
    std::string why;
    // Accepted lists must also read back; refused ones must leave a reason in why.
    EXPECT_EQ(fealist_to_fea2list(c.list.data(), c.length, fea2, why), c.ok) << c.what;
    if (c.ok) {
      std::vector<host::ExtAttr> eas;
      EXPECT_TRUE(fea2list_to_eas(fea2, eas, why)) << c.what << ": " << why;
    } else {
      EXPECT_FALSE(why.empty()) << c.what;
    }
  }
}

TEST(EaLayout, DamagedSystemListsAreRefused) {
  ea_bytes good = sample_fea2list_system();
  auto with = [&](size_t at, int value) {
    ea_bytes b = good;
    b[at] = static_cast<unsigned char>(value);
    return b;
  };
  // 47 claims one byte more than the 46 the buffer holds.
  ea_bytes too_long(good);
  too_long[0] = 47;
  struct Case {
    const char* what;
    ea_bytes list;
  };
  // Offsets count from the entry at byte 4: 4 + 44 = 48 passes the end, 20 is less than the first
  // entry's 25 bytes, byte 10 is the value length's low byte and byte 9 the name length.
  const Case cases[] = {
      {"total past the buffer", too_long},
      {"offset past the end", with(4, 44)},
      {"offset shorter than its entry", with(4, 20)},
      {"value length past the end", with(10, 40)},
      {"no name", with(9, 0)},
  };
  for (const Case& c : cases) {
    std::vector<host::ExtAttr> eas;
    std::string why;
    EXPECT_FALSE(fea2list_to_eas(c.list, eas, why)) << c.what;
    ea_bytes list;
    EXPECT_FALSE(fea2list_to_fealist(c.list, list, why)) << c.what;
  }
}

// Random lists, most of them damaged: a list is either refused or turned
// into a system list that reads back to exactly the stored entries.
TEST(EaLayout, RandomListsAreRefusedOrKeptExactly) {
  // A fixed-seed linear congruential generator giving 15 bits, so every run tests the same 3000
  // lists.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  int kept = 0;
  for (int round = 0; round < 3000; round++) {
    // A valid list of up to four entries, then a few bytes changed or cut.
    std::vector<host::ExtAttr> eas;
    // Names are 1 to 6 copies of one letter and values 0 to 11 copies of one byte, so a list is at
    // most 4 + 4 × (5 + 6 + 11) = 92 bytes.
    for (unsigned i = 0, n = next() % 5; i < n; i++) {
      host::ExtAttr ea;
      ea.name.assign(1 + next() % 6, char('a' + next() % 26));
      ea.value.assign(next() % 12, char(next() % 256));
      ea.flags = uint8_t(next() % 2 ? 0x80 : 0);
      eas.push_back(ea);
    }
    ea_bytes list = fealist_of(eas);
    for (unsigned i = 0, n = next() % 3; i < n && !list.empty(); i++)
      list[next() % list.size()] = uint8_t(next() % 256);
    size_t length = list.size();
    // One round in four cuts the length anywhere from 0 to the full size, often inside an entry.
    if (next() % 4 == 0) length = next() % (list.size() + 1);
    ea_bytes fea2;
    std::string why;
    if (!fealist_to_fea2list(list.data(), length, fea2, why)) continue;
    kept++;
    std::vector<host::ExtAttr> back;
    ASSERT_TRUE(fea2list_to_eas(fea2, back, why)) << "round " << round << ": " << why;
    ea_bytes again = fealist_of(back);
    // The expected bytes are the accepted prefix with its total replaced by the length given; the
    // lists stay below 256 bytes, so the upper bytes are 0.
    ea_bytes want(list.begin(), list.begin() + long(length));
    want[0] = uint8_t(length);
    want[1] = uint8_t(length >> 8);
    want[2] = want[3] = 0;
    // The names' terminators are written as zeros whatever was stored.
    for (size_t p = 4; p < want.size(); p += 5 + want[p + 1] + (want[p + 2] | (want[p + 3] << 8)))
      want[p + 4 + want[p + 1]] = 0;
    ASSERT_EQ(again, want) << "round " << round;
  }
  // At least a tenth of the rounds must be accepted, so the round-trip checks are not idle.
  EXPECT_GT(kept, 300);
}

// Tests on real files with user extended attributes, in a directory of
// their own that is the current directory (the work files live there).
class EaFiles : public ::testing::Test {
 protected:
  // DOS_DRIVES is emptied and the drive map rebuilt so host paths do not depend on the caller's
  // environment.
  void SetUp() override {
    setenv("DOS_DRIVES", "", 1);
    host::reset_drive_map();
    // The process id and test name keep concurrent runs and separate tests in different
    // directories.
    root = fs::temp_directory_path() /
           ("zqea_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root);
    old_cwd = fs::current_path();
    fs::current_path(root);
    std::ofstream("probe") << "x";
    // A probe attribute decides whether this file system takes user attributes; if not, the test
    // is skipped.
    if (setxattr("probe", "user.probe", "1", 1, 0) != 0)
      GTEST_SKIP() << "no user extended attributes here";
  }
  void TearDown() override {
    fs::current_path(old_cwd);
    fs::remove_all(root);
  }
  static void file(const std::string& name, const std::string& data = "data") {
    std::ofstream(name) << data;
  }
  static void set(const std::string& path, const std::string& name, const std::string& value) {
    // Names are set under the user. namespace, while host::get_eas returns them without it, as the
    // comparisons below show.
    ASSERT_EQ(setxattr(path.c_str(), ("user." + name).c_str(), value.data(), value.size(), 0), 0);
  }
  static std::map<std::string, std::string> attrs(const std::string& path) {
    return as_map(host::get_eas(path));
  }
  static ea_bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return ea_bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void write_file(const std::string& path, const ea_bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
  }
  fs::path root, old_cwd;
};

TEST_F(EaFiles, SaveWritesTheStoredListOfAFile) {
  file("f.txt");
  for (const auto& ea : sample_eas()) set("f.txt", ea.name, ea.value);
  archive_job job;
  testing::internal::CaptureStdout();
  EXPECT_EQ(save_eas(job, "f.txt", "eafile.tmp"), EA_SAVED);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ea_bytes got = read_file("eafile.tmp");
  // Flags are not kept by the host: the stored list has them 0.  The order
  // is the file system's.
  std::vector<host::ExtAttr> want = sample_eas();
  want[0].flags = 0;
  if (host::get_eas("f.txt")[0].name != ".TYPE") std::swap(want[0], want[1]);
  EXPECT_EQ(got, fealist_of(want));
  // 35 = 4 + 21 + 10, the same size as the hand-built list, since only the flags differ.
  EXPECT_EQ(got.size(), 35u);
  EXPECT_EQ(job.ea_buffer.size(), EA_BUFFER_SIZE);
}

TEST_F(EaFiles, SaveOfNothingMissingOrTooMuch) {
  file("plain");
  archive_job job;
  testing::internal::CaptureStdout();
  EXPECT_EQ(save_eas(job, "plain", "eafile.tmp"), EA_NONE);
  EXPECT_EQ(save_eas(job, "missing", "eafile.tmp"), EA_FAILED);
  // Error 2 is ENOENT, printed as four hex digits with a trailing 'h; neither call leaves a work
  // file.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error 0002'h reading EA from 'missing'\n");
  EXPECT_FALSE(fs::exists("eafile.tmp"));

  // More than 65535 bytes of list: a file system that holds that much.
  std::string big_dir = "/dev/shm/zqea_" + std::to_string(::getpid());
  fs::create_directories(big_dir);
  std::string big = big_dir + "/big";
  file(big);
  // Three 30000-byte values make a stored list of 4 + 3 × (5 + 1 + 30000) = 90022 bytes, the
  // figure in the message.
  std::string value(30000, 'v');
  bool held = true;
  for (const char* n : {"a", "b", "c"})
    held = held && setxattr(big.c_str(), (std::string("user.") + n).c_str(), value.data(), value.size(), 0) == 0;
  if (held) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_eas(job, big, "eafile.tmp"), EA_NONE);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("EAs of '" + big + "' not stored: the list takes 90022 bytes"), std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists("eafile.tmp"));
  }
  // Cleanup comes before the skip because GTEST_SKIP returns from the test.
  fs::remove_all(big_dir);
  if (!held) GTEST_SKIP() << "no file system for 90000 bytes of attributes";
}

TEST_F(EaFiles, ApplyAHandBuiltListToAFile) {
  file("t.txt");
  set("t.txt", "keep", "old");
  ea_bytes list = sample_fealist();
  testing::internal::CaptureStdout();
  EXPECT_TRUE(apply_ea_list(list.data(), list.size(), "t.txt", 40));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\t   40 bytes to 't.txt'\n");
  auto want = as_map(sample_eas());
  // Applying adds and replaces attributes but removes none.
  want["keep"] = "old";  // attributes not in the list stay
  EXPECT_EQ(attrs("t.txt"), want);
}

TEST_F(EaFiles, ApplyRefusesDamagedListsAndReportsMissingTargets) {
  file("t.txt");
  ea_bytes list = sample_fealist();
  list[27] = 9;  // the second value runs past the list
  struct Case {
    std::string target;
    ea_bytes list;
    std::string printed;
  };
  const Case cases[] = {
      {"t.txt", list,
       "EAs for 't.txt' not applied: the list is damaged (an entry runs past the end of the list)\n"},
      {"gone.txt", sample_fealist(), "Error 0002 setting EAs for 'gone.txt'\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(apply_ea_list(c.list.data(), c.list.size(), c.target, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
  // The damaged list set nothing, not even its intact first entry.
  EXPECT_TRUE(attrs("t.txt").empty());
}

TEST_F(EaFiles, TargetsStayInsideTheTarget) {
  zq_options opts;
  // The loop changes opts after job is built, and the expected results rely on job seeing those
  // changes.
  archive_job job(opts);
  job.target_dir = "out/";
  struct Case {
    bool subdirs;
    const char* name;
    const char* want;
  };
  // Without subdirs only the file name is kept, so a/../../x becomes x; with subdirs backslashes
  // become slashes, a leading root is dropped and a climb out of the target gives an empty name.
  const Case cases[] = {
      {false, "src/main.c", "out/main.c"},  {true, "src\\main.c", "out/src/main.c"},
      {true, "/abs/x", "out/abs/x"},        {true, "a/../../x", ""},
      {false, "a/../../x", "out/x"},
  };
  for (const Case& c : cases) {
    opts.subdirs = c.subdirs;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ea_target(job, c.name), c.want) << c.name;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.empty(), *c.want != 0) << out;
  }
  opts.subdirs = true;
  // Attribute members sit under an EAS directory just before the file name.
  EXPECT_EQ(ea_member_name(job, "src/main.c"), "src/EAS/main.c");
  opts.subdirs = false;
  EXPECT_EQ(ea_member_name(job, "src/main.c"), "EAS/main.c");
}

TEST_F(EaFiles, DirectoriesAreMadeWithTheirList) {
  write_file("eadir.tmp", sample_fealist());
  archive_job job;
  testing::internal::CaptureStdout();
  // 35 is the list's length in eadir.tmp; the parents are made too, but only a/b/c gets
  // attributes.
  EXPECT_EQ(make_dir_with_eas(job, "a/b/c", 35), 1);
  // A second call finds the directory and returns 0 without applying the list again.
  EXPECT_EQ(make_dir_with_eas(job, "a/b/c", 35), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "MD a/b/c\nCouldn't apply EA to dir 'a/b/c',  the dir already existed.\n");
  EXPECT_TRUE(fs::is_directory("a/b/c"));
  EXPECT_EQ(attrs("a/b/c"), as_map(sample_eas()));
  EXPECT_TRUE(attrs("a/b").empty());

  // A damaged list still gives the directory, without attributes.
  ea_bytes bad = sample_fealist();
  // Byte 5 is the first name length: 100 runs far past the 35 bytes.
  bad[5] = 100;
  write_file("eadir.tmp", bad);
  testing::internal::CaptureStdout();
  EXPECT_EQ(make_dir_with_eas(job, "d", 35), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("MD d\nEAs for 'd' not applied: the list is damaged", 0), 0u) << out;
  EXPECT_TRUE(fs::is_directory("d"));
  EXPECT_TRUE(attrs("d").empty());

  fs::remove("eadir.tmp");
  testing::internal::CaptureStdout();
  EXPECT_EQ(make_dir_with_eas(job, "e", 35), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "couldn't open eadir.tmp!\n");
  // Three bytes cannot give the 35 asked for, so the read fails and e is never made.
  write_file("eadir.tmp", bytes({4, 0, 0}));
  testing::internal::CaptureStdout();
  EXPECT_EQ(make_dir_with_eas(job, "e", 35), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error reading from eadir.tmp!\n");
  EXPECT_FALSE(fs::exists("e"));
}

}  // namespace
