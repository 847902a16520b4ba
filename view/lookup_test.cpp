// Tests of the word search over lookup databases built by mklookup.
#include "lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capture_test_util.h"
#include "config.h"
#include "host.h"

namespace fs = std::filesystem;

namespace {

std::string mklookup_path() {
  if (const char* d = std::getenv("TOOLS_DIR")) return std::string(d) + "/mklookup";
  return (fs::read_symlink("/proc/self/exe").parent_path() / "mklookup").string();
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string banner(int lead, const std::string& path, int trail) {
  return std::string(static_cast<size_t>(lead), '*') + " File: " + path + " " +
         std::string(static_cast<size_t>(trail), '*') + "\n";
}

// A disc directory on drive D: with a database built from it.
class LookupDisc : public ::testing::Test {
 protected:
  fs::path dir, disc, db;
  std::string summary;
  WordSearch search;

  void SetUp() override {
    char tmpl[] = "/tmp/lookup_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    disc = dir / "disc";
    db = dir / "lookup.db";
    fs::create_directories(disc);
    host::map_drive('D', disc.string());
    search.set_file_prefix("D:");
    search.set_fsize_limit(1000000);
  }
  void TearDown() override {
    fs::remove_all(dir);
  }

  void build(const std::string& options) {
    std::string cmd = mklookup_path() + " " + options + " " + disc.string() + " " + db.string();
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    summary.clear();
    while (std::fgets(buf, sizeof buf, p)) summary += buf;
    ASSERT_EQ(pclose(p), 0) << "mklookup failed (is it built?): " << cmd;
  }

  // One search run of the fixture's search; returns its report.
  std::string run(const std::string& word, bool fresh, int* result = nullptr) {
    return run(search, word, fresh, result);
  }
  std::string run(WordSearch& s, const std::string& word, bool fresh, int* result = nullptr) {
    if (fresh) s.new_lkword();
    FILE* out = std::tmpfile();
    int r = s.lk_extern_hook(out, word.c_str(), db.c_str());
    if (result) *result = r;
    std::fflush(out);
    std::rewind(out);
    std::string text;
    int c;
    while ((c = std::getc(out)) != EOF) text += static_cast<char>(c);
    std::fclose(out);
    return text;
  }

  // Paths named by the report's banners, in order.
  static std::vector<std::string> banners(const std::string& report) {
    std::vector<std::string> v;
    std::regex re(R"(^\*+ File: (\S+) \*+$)");
    std::istringstream in(report);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_match(line, m, re)) v.push_back(m[1]);
    return v;
  }
};

TEST(LookupHash, KnownValues) {
  struct Case {
    const char* word;
    uint32_t h, r, rehash6, rehash16;
  } cases[] = {
      {"abc", 0x00353783u, 0x005733C0u, 34, 14553},
      {"ABC", 0x00353783u, 0x005733C0u, 34, 14553},  // hashed lower-cased
      // One character: the second starting byte is the terminating NUL, and
      // step 2 leaves h at 0 before step 3 adds the character.
      {"a", 0x61u, 0x00610061u, 0x00610061u % 61, 0x00610061u % 65521},
  };
  for (const auto& c : cases) {
    lk_hash v = hash2(c.word);
    EXPECT_EQ(v.h, c.h) << c.word;
    EXPECT_EQ(v.r, c.r) << c.word;
    EXPECT_EQ(v.rehash6, c.rehash6) << c.word;
    EXPECT_EQ(v.rehash16, c.rehash16) << c.word;
  }
  EXPECT_EQ(hash2("abc").h % 997, 113u);
}

TEST_F(LookupDisc, ReportFormatLineByLine) {
  write_file(disc / "CONTEXT.TXT", "before\nxxCatalog\nbetween\ncat\nafter\ntail\n");
  write_file(disc / "LONG.TXT", std::string(260, 'a') + " cat\nlast\n");
  std::string many;
  for (int i = 1; i <= 13; ++i) many += "cat " + std::to_string(i) + "\n";
  write_file(disc / "MANY.TXT", many);
  write_file(disc / "DOCS" / "README.TXT", "The cat sat.\r\nnothing here\r\nA CAT and a cat.\r\n\r\nend\r\n");
  write_file(disc / "DOCS" / "OTHER.TXT", "no feline here\n");
  build("-f 1");

  int result = 0;
  std::string report = run("Cat", true, &result);
  std::string expect =
      banner(28, "D:\\CONTEXT.TXT", 29) +
      "Line #2\n before\n xxCatalog\n between\n"
      "Line #4\n between\n cat\n after\n"
      "\n" +
      banner(29, "D:\\LONG.TXT", 31) +
      // A line longer than 254 characters is read in pieces, each a line.
      "Line #2\n " + std::string(254, 'a') + "\n aaaaaa cat\n last\n"
      "\n" +
      banner(29, "D:\\MANY.TXT", 31) + "Line #1\n";
  for (int i = 1; i <= 11; ++i) expect += " cat " + std::to_string(i) + "\n";
  expect +=
      "\n~To find more occurrences in this file, please view text file directly.\n"
      "\n" +
      banner(26, "D:\\DOCS\\README.TXT", 27) +
      "Line #1\n The cat sat.\n nothing here\n"
      "Line #3\n nothing here\n A CAT and a cat.\n \n"
      "\n";
  EXPECT_EQ(report, expect);
  EXPECT_EQ(result, 2 + 1 + 11 + 2);
  EXPECT_EQ(search.more_occur(), 0);

  // A further run after the complete search finds nothing.
  EXPECT_EQ(run("cat", false, &result), "");
  EXPECT_EQ(result, 0);

  // A word that is not listed: nothing, and an empty report.
  EXPECT_EQ(run("zebra", true, &result), "");
  EXPECT_EQ(result, 0);
}

TEST_F(LookupDisc, DeepPathsAndLongBanner) {
  std::string deep = "A_RATHER_LONG_DIRECTORY_NAME/ANOTHER_LONG_DIRECTORY_NAME/THIRD";
  write_file(disc / deep / "NOTES.TXT", "word here\n");
  write_file(disc / "A_RATHER_LONG_DIRECTORY_NAME" / "TOP.TXT", "word\n");
  build("");
  std::string report = run("word", true);
  std::vector<std::string> b = banners(report);
  ASSERT_EQ(b.size(), 1u) << report;
  EXPECT_EQ(b[0], "D:\\A_RATHER_LONG_DIRECTORY_NAME\\TOP.TXT");
  // A path too long to centre: the banner still starts with '*' and is cut
  // at 79 characters.
  std::string text = " File: D:\\A_RATHER_LONG_DIRECTORY_NAME\\ANOTHER_LONG_DIRECTORY_NAME\\THIRD\\NOTES.TXT ";
  std::string cut = "*" + text.substr(0, 78) + "\n";
  EXPECT_NE(report.find("\n" + cut + "Line #1\n word here\n"), std::string::npos) << report;
}

// Twelve files in blocks of two, with words held by one, two, three and
// six blocks, many filler words, and a hash table barely larger than the
// word count so that probe chains grow long.
class LookupKinds : public LookupDisc {
 protected:
  std::map<std::string, std::set<std::string>> where;  // word -> files

  void make_files(bool small_table) {
    std::map<std::string, std::vector<int>> spread = {
        {"solo", {3}},
        {"pair", {1, 12}},
        {"trio", {2, 6, 9}},
        {"many", {1, 4, 5, 8, 10, 11}},
        {"everywhere", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (int f = 1; f <= 12; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "F%02d.TXT", f);
      std::string text;
      for (auto& [w, files] : spread)
        for (int g : files)
          if (g == f) {
            text += "the word " + w + " is here\n";
            where[w].insert(std::string("D:\\") + name);
          }
      for (int k = 0; k < 6; ++k) {
        std::string filler = "fill" + std::to_string(f) + "x" + std::to_string(k);
        text += filler + "\n";
        where[filler].insert(std::string("D:\\") + name);
      }
      write_file(disc / name, text);
    }
    for (int f = 1; f <= 12; ++f) {
      for (const char* w : {"the", "word", "is", "here"}) {
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.TXT", f);
        if (read_file(disc / name).find(std::string(w)) != std::string::npos)
          where[w].insert(std::string("D:\\") + name);
      }
    }
    // 5 + 72 + 4 words: 83 slots is the prime just above 81.
    build(small_table ? "-f 2 -l 3 -p 82" : "-f 2 -l 3");
  }
};

TEST_F(LookupKinds, EveryEntryKindAndLongProbeChains) {
  make_files(true);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      summary, m,
      std::regex(R"(one-block (\d+), two-block (\d+), list (\d+), bitmap (\d+); (\d+) slots, longest probe chain (\d+))")))
      << summary;
  EXPECT_GT(std::stoi(m[1]), 0);
  EXPECT_GT(std::stoi(m[2]), 0);
  EXPECT_GT(std::stoi(m[3]), 0);
  EXPECT_GT(std::stoi(m[4]), 0);
  EXPECT_EQ(std::stoi(m[5]), 83);
  EXPECT_GE(std::stoi(m[6]), 8) << "the table should force long probe chains";

  // Every word finds exactly the files that hold it, in file order.
  for (const auto& [w, files] : where) {
    std::vector<std::string> b = banners(run(w, true));
    EXPECT_EQ(std::set<std::string>(b.begin(), b.end()), files) << w;
    EXPECT_TRUE(std::is_sorted(b.begin(), b.end())) << w;
  }
  // A word that is not there may meet no free slot in so full a table: a
  // message, not an endless probe.
  testing::internal::CaptureStderr();
  EXPECT_EQ(run("absent", true), "");
  testing::internal::GetCapturedStderr();
}

TEST_F(LookupKinds, ResumedRunsContinueAfterTheLastFile) {
  make_files(false);
  for (const char* w : {"solo", "pair", "trio", "many", "everywhere"}) {
    std::string whole = run(w, true);
    ASSERT_FALSE(whole.empty()) << w;

    // A limit of one byte stops every run after its first file with a match.
    search.set_fsize_limit(1);
    std::string joined;
    int runs = 0;
    int r = 0;
    std::string part = run(w, true, &r);
    while (true) {
      joined += part;
      ++runs;
      if (!search.more_occur()) break;
      ASSERT_LT(runs, 20) << w;
      EXPECT_EQ(banners(part).size(), 1u) << w;
      part = run("ignored", false, &r);
    }
    EXPECT_EQ(joined, whole) << w;
    // The last file filled the report too, so the run before reported
    // more; the run after it ended the search with nothing new.
    EXPECT_EQ(part, "") << w;
    EXPECT_EQ(r, 0);
    EXPECT_EQ(runs, static_cast<int>(where[w].size()) + 1) << w;
    EXPECT_EQ(run(w, false), "") << w;
    search.set_fsize_limit(1000000);
  }
}

// Two searches keep their words and places apart: the runs of one between
// the runs of the other change neither's report.
TEST_F(LookupKinds, TwoSearchesResumeApart) {
  make_files(false);
  const std::string whole_many = run("many", true), whole_trio = run("trio", true);
  WordSearch other;
  other.set_file_prefix("D:");
  search.set_fsize_limit(1);  // each run stops after its first file with a match
  other.set_fsize_limit(1);
  std::string many = run(search, "many", true), trio = run(other, "trio", true);
  for (int runs = 0; runs < 20 && (search.more_occur() || other.more_occur()); ++runs) {
    if (search.more_occur()) many += run(search, "ignored", false);
    if (other.more_occur()) trio += run(other, "ignored", false);
  }
  EXPECT_EQ(many, whole_many);
  EXPECT_EQ(trio, whole_trio);
}

// Two words that share their home slot and their 6-bit check value cannot
// be told apart by the reader: the builder gives them one entry for the
// blocks of both, and each still finds exactly its own lines.
TEST_F(LookupDisc, LookAlikeWordsShareAnEntry) {
  std::string x, y;
  std::map<std::pair<uint32_t, uint32_t>, std::string> seen;
  for (int i = 0; i < 100000 && y.empty(); ++i) {
    char w[16];
    std::snprintf(w, sizeof w, "w%05d", i);  // none holds another
    lk_hash v = hash2(w);
    auto key = std::make_pair(v.h % 11, v.rehash6);
    auto it = seen.find(key);
    if (it != seen.end()) {
      x = it->second;
      y = w;
    }
    seen.emplace(key, w);
  }
  ASSERT_FALSE(y.empty());
  write_file(disc / "F1.TXT", x + "\n");
  write_file(disc / "F2.TXT", x + "\n");
  write_file(disc / "F3.TXT", y + "\n");
  write_file(disc / "F4.TXT", y + "\n");
  build("-f 1 -p 11");
  // One entry for the four blocks of both.
  EXPECT_NE(summary.find("two-block 0, list 0, bitmap 1;"), std::string::npos) << summary;
  EXPECT_NE(summary.find("1 shared entries"), std::string::npos) << summary;
  EXPECT_EQ(banners(run(x, true)), (std::vector<std::string>{"D:\\F1.TXT", "D:\\F2.TXT"}));
  EXPECT_EQ(banners(run(y, true)), (std::vector<std::string>{"D:\\F3.TXT", "D:\\F4.TXT"}));
}

int poll_calls = 0;
int poll_stop_at = 0;
std::vector<std::pair<int, long>> poll_args;
int test_poll(int matches, long size) {
  ++poll_calls;
  poll_args.emplace_back(matches, size);
  return poll_calls == poll_stop_at;
}

TEST_F(LookupKinds, PollSeesProgressAndStopsTheRun) {
  make_files(false);
  poll_calls = 0;
  poll_stop_at = 3;
  poll_args.clear();
  search.set_poll_func(test_poll);
  int r = 0;
  std::string first = run("everywhere", true, &r);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(search.more_occur(), 1);
  ASSERT_EQ(poll_args.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(poll_args[static_cast<size_t>(k)].first, k + 1);
  EXPECT_EQ(poll_args[2].second, static_cast<long>(first.size()));

  // The next run starts with the fourth file and counts its matches anew.
  poll_args.clear();
  std::string rest = run("everywhere", false, &r);
  EXPECT_EQ(r, 9);
  EXPECT_EQ(search.more_occur(), 0);
  ASSERT_EQ(poll_args.size(), 9u);
  EXPECT_EQ(poll_args[0].first, 1);
  EXPECT_EQ(banners(rest).front(), "D:\\F04.TXT");
}

TEST_F(LookupKinds, MissingListedFileIsSkipped) {
  make_files(false);
  fs::remove(disc / "F05.TXT");
  poll_calls = 0;
  poll_stop_at = -1;
  poll_args.clear();
  search.set_poll_func(test_poll);
  testing::internal::CaptureStderr();
  int r = 0;
  std::string report = run("everywhere", true, &r);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Cannot open D:\\F05.TXT: "), std::string::npos) << err;
  EXPECT_EQ(r, 11);
  EXPECT_EQ(banners(report).size(), 11u);
  EXPECT_EQ(poll_calls, 11);  // no poll for the file that could not be read
}

// On a Rock Ridge disc the database names files by their long names; each
// directory's table gives the short names the file system shows.
TEST_F(LookupDisc, RockRidgeNamesAreTranslated) {
  fs::path longtree = dir / "long";
  write_file(longtree / "Long-Directory-Name" / "read.me.first.txt", "a cat\n");
  write_file(longtree / "plain.txt", "cat too\n");
  write_file(longtree / "Long-Directory-Name" / "UNLISTED.TXT", "cat\n");
  std::string cmd = mklookup_path() + " -q " + longtree.string() + " " + db.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto entry = [](char kind, const std::string& short_name, const std::string& long_name) {
    std::string s = std::string(1, kind) + " " + short_name;
    s.resize(36, ' ');
    return s + "\t" + long_name + "\n";
  };
  write_file(disc / "00_trans.tbl", entry('D', "LONGDI~1", "Long-Directory-Name"));
  write_file(disc / "LONGDI~1" / "00_trans.tbl", entry('F', "READ_ME.TXT", "read.me.first.txt"));
  write_file(disc / "LONGDI~1" / "READ_ME.TXT", "a cat\n");
  write_file(disc / "LONGDI~1" / "UNLISTED.TXT", "cat\n");  // not in the table
  write_file(disc / "plain.txt", "cat too\n");  // no table line: found by its own name
  config_reset();
  config.rockridge_disc = TRUE;
  std::vector<std::string> b = banners(run("cat", true));
  config_reset();
  EXPECT_EQ(b, (std::vector<std::string>{"D:\\plain.txt", "D:\\LONGDI~1\\UNLISTED.TXT", "D:\\LONGDI~1\\READ_ME.TXT"}));
}

TEST_F(LookupDisc, MissingDatabase) {
  testing::internal::CaptureStderr();
  int r = 1;
  db = dir / "nothere.db";
  EXPECT_EQ(run("cat", true, &r), "");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, 0);
  EXPECT_NE(err.find("cannot open " + db.string() + ": No such file or directory"), std::string::npos) << err;
  EXPECT_EQ(search.more_occur(), 0);
}

// Damaged databases: each gives a message and an orderly end of the run.
class LookupDamage : public LookupDisc {
 public:
  std::vector<unsigned char> bytes;

  int32_t field(size_t at) const {
    return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                static_cast<uint32_t>(bytes[at + 3]) << 24);
  }
  void set_field(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
  }
  // Replaces every hash slot's entry e by change(e).
  void rewrite_slots(uint32_t (*change)(uint32_t)) {
    int32_t prime = field(32), off = field(68);
    for (int32_t s = 0; s < prime; ++s) {
      size_t at = static_cast<size_t>(off + 4 * s);
      set_field(at, change(static_cast<uint32_t>(field(at))));
    }
  }
  void load() {
    std::string s = read_file(db);
    bytes.assign(s.begin(), s.end());
  }
  void save() {
    std::ofstream(db, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(LookupDamage, BadInputEndsTheRunWithAMessage) {
  struct Case {
    const char* name;
    const char* word;
    void (*damage)(LookupDamage&);
    const char* message;
  };
  const Case cases[] = {
      {"header size", "cat", [](LookupDamage& t) { t.set_field(4, 81); }, "not a usable lookup database"},
      {"file length", "cat", [](LookupDamage& t) { t.bytes.resize(t.bytes.size() - 4); },
       "not a usable lookup database"},
      {"table offset past the end", "cat",
       [](LookupDamage& t) { t.set_field(68, static_cast<uint32_t>(t.bytes.size())); },
       "not a usable lookup database"},
      {"no empty slot", "absent",
       [](LookupDamage& t) {
         t.rewrite_slots([](uint32_t e) {
           // An entry of the probe's kind that never matches "absent".
           lk_hash v = hash2("absent");
           return e != 0 ? e : (1u << 30) | (((v.rehash16 + 1) % 65521) << 12);
         });
       },
       "no free slot"},
      {"bitmap and list offsets past the end", "cat",
       [](LookupDamage& t) {
         t.rewrite_slots([](uint32_t e) {
           return e != 0 && ((e >> 30) == 0 || (e >> 30) == 3) ? (e & 0xFF000000u) | 0xFFFFF0u : e;
         });
       },
       "outside the file"},
      {"one-block entry past the last block", "solo",
       [](LookupDamage& t) {
         t.rewrite_slots([](uint32_t e) { return (e >> 30) == 1 ? e | 0xFFFu : e; });
       },
       "block number is out of range"},
      {"block table points past the file table", "cat",
       [](LookupDamage& t) { t.set_field(static_cast<size_t>(t.field(52)), static_cast<uint32_t>(-5)); },
       "outside the file table"},
      {"file record offset past the end", "cat",
       [](LookupDamage& t) {
         for (int32_t f = 0; f < t.field(20); ++f) t.set_field(static_cast<size_t>(t.field(60) + 4 * f), 0x7FFFFFF0u);
       },
       "outside the file"},
      {"directories whose parents loop", "cat",
       [](LookupDamage& t) {
         // Directory 1's record names itself as its parent.
         uint32_t rec = static_cast<uint32_t>(t.field(static_cast<size_t>(t.field(56) + 4)));
         t.bytes[rec] = 1;
         t.bytes[rec + 1] = 0;
       },
       "directories loop"},
      {"name not terminated", "cat",
       [](LookupDamage& t) { t.bytes.back() = 'X'; },  // the last record ends the file
       "not terminated"},
  };
  write_file(disc / "A.TXT", "cat\nsolo\n");
  write_file(disc / "SUB" / "B.TXT", "cat\n");
  write_file(disc / "SUB" / "DEEPER" / "Z.TXT", "cat\n");
  for (const Case& c : cases) {
    build("-f 1 -l 1");
    load();
    c.damage(*this);
    save();
    testing::internal::CaptureStderr();
    int r = -1;
    std::string report = run(c.word, true, &r);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    EXPECT_GE(r, 0) << c.name;
    EXPECT_LE(banners(report).size(), 2u) << c.name;
    EXPECT_EQ(search.more_occur(), 0) << c.name;
    // Nothing more comes of the damaged word.
    EXPECT_EQ(run(c.word, false), "") << c.name;
  }
}

}  // namespace

namespace {

// Random damage anywhere in a database: every run ends, and reads nothing
// outside its buffers (the sanitizer build checks that).
TEST_F(LookupDamage, RandomDamageNeverHangsOrReadsOutOfBounds) {
  write_file(disc / "A.TXT", "cat dog\nsolo\n");
  write_file(disc / "SUB" / "B.TXT", "cat\nbird\n");
  write_file(disc / "SUB" / "DEEPER" / "Z.TXT", "cat dog bird\n");
  write_file(disc / "C.TXT", "dog\n");
  build("-f 1 -l 3 -p 13");
  load();
  const std::vector<unsigned char> sound = bytes;
  unsigned v = 2024;
  auto rnd = [&v](unsigned n) {
    v = v * 1103515245u + 12345u;
    return (v >> 8) % n;
  };
  CapturedOutput captured(CapturedOutput::STDERR);
  for (int round = 0; round < 400; ++round) {
    bytes = sound;
    int hits = 1 + static_cast<int>(rnd(4));
    for (int k = 0; k < hits; ++k) {
      size_t at = rnd(static_cast<unsigned>(bytes.size()));
      // Mostly small changes of single bytes, sometimes whole words.
      if (rnd(3) == 0 && at + 4 <= bytes.size()) {
        set_field(at, v);
      } else {
        bytes[at] = static_cast<unsigned char>(bytes[at] ^ (1u << rnd(8)));
      }
    }
    save();
    for (const char* w : {"cat", "dog", "bird", "solo", "absent"}) {
      int r = -1;
      std::string report = run(w, true, &r);
      ASSERT_GE(r, 0) << "round " << round << " word " << w;
      // At most 340 blocks of one file each, 11 lines per file.
      ASSERT_LE(r, 11 * 340) << "round " << round << " word " << w;
      run(w, false);  // a resumed run after the damage ends too
    }
  }
}

}  // namespace
