// The word lookup over a tree without a database: which files the walk
// takes and in what order, and F7 on a generated index from the prompt to
// the list and the matched file.
#include "dirscan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "config.h"
#include "console.h"
#include "kb.h"
#include "plaindir.h"
#include "startup_testkit.h"
#include "stlookup.h"
#include "view.h"

namespace fs = std::filesystem;

namespace {

class DirScan : public ScratchDiscOnConsole {
 protected:
  std::vector<std::string> walk(const std::string& rel, TextFileWalk* w = nullptr) {
    TextFileWalk own(at(rel), "D:\\");
    TextFileWalk& t = w ? *w : own;
    t.restart();
    std::vector<std::string> out;
    std::string p;
    while (t.next(p)) out.push_back(p);
    return out;
  }
};

TEST_F(DirScan, TextFilesInIndexOrderAndNothingElse) {
  write("T/b.txt", "b");
  write("T/A.txt", "a");
  write("T/noext", "plain text without an extension");
  write("T/bin.dat", std::string("MZ\0\0binary", 10));
  write("T/late.dat", std::string(5000, 'x') + std::string(1, '\0'));  // NUL after 4 KB
  write("T/.hidden.txt", "h");
  write("T/.git/config", "h");
  write("T/lang.trn", "t");
  write("T/lkupindx._qx", "q");
  write("T/00_TRANS.TBL", "t");
  write("T/Sub/z.txt", "z");
  write("T/sub2/y.txt", "y");
  write("T/empty/.keep", "");
  fs::create_directory_symlink(at("T"), at("T/Sub/loop"));
  fs::create_directory_symlink(at("T/sub2"), at("T/linked"));
  fs::create_symlink(at("T/A.txt"), at("T/filelink.txt"));
  mkfifo(at("T/fifo.txt").c_str(), 0644);
  EXPECT_EQ(walk("T"), (std::vector<std::string>{"D:\\A.txt", "D:\\b.txt", "D:\\late.dat",
                                                 "D:\\noext", "D:\\Sub\\z.txt",
                                                 "D:\\sub2\\y.txt"}));
}

TEST_F(DirScan, TheReportIsPassedOverAndRestartBeginsAgain) {
  write("T/a.txt", "a");
  write("T/report.txt", "the report being written");
  TextFileWalk w(at("T"), "D:\\");
  struct stat st;
  ASSERT_EQ(stat(at("T/report.txt").c_str(), &st), 0);
  w.skip_file(st.st_dev, st.st_ino);
  EXPECT_EQ(walk("T", &w), std::vector<std::string>{"D:\\a.txt"});
  EXPECT_EQ(walk("T", &w), std::vector<std::string>{"D:\\a.txt"}) << "after restart";
  EXPECT_EQ(walk("missing"), std::vector<std::string>{});
}

// Search runs over the tree on config.cdrom_drive.
class DirectScanRuns : public DirScan {
 protected:
  // One run into a report of its own; the report's banners' paths.
  std::vector<std::string> run(DirectScan& scan, WordSearch& search, const char* word) {
    FILE* out = std::tmpfile();
    scan.direct_scan_hook(search, out, word);
    std::rewind(out);
    std::vector<std::string> files;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
      std::string l = line;
      size_t at = l.find(" File: ");
      if (l[0] == '*' && at != std::string::npos) files.push_back(l.substr(at + 7, l.find(' ', at + 7) - at - 7));
    }
    std::fclose(out);
    return files;
  }
};

// A scan walks the tree on the drive when it first runs and keeps its place
// from run to run: a scan made after the drive was mapped elsewhere never
// walks an earlier scan's tree, and two scans resume apart.
TEST_F(DirectScanRuns, EachScanWalksTheDrivesTreeAndResumesOnItsOwn) {
  for (const char* f : {"T1/a1.txt", "T2/a2.txt", "T2/b2.txt", "T2/c2.txt"}) write(f, "needle\n");
  config.cdrom_drive = 'D';
  DirectScan scan1, scan2, scan3;
  WordSearch search1, search2, search3;
  for (WordSearch* s : {&search1, &search2, &search3})
    s->set_fsize_limit(1);  // each run stops after its first match
  using Files = std::vector<std::string>;
  map('D', "T1");
  EXPECT_EQ(run(scan1, search1, "needle"), Files{"D:\\a1.txt"});
  map('D', "T2");
  EXPECT_EQ(run(scan2, search2, "needle"), Files{"D:\\a2.txt"});
  EXPECT_EQ(run(scan2, search2, "needle"), Files{"D:\\b2.txt"});
  EXPECT_EQ(run(scan3, search3, "needle"), Files{"D:\\a2.txt"});
  EXPECT_EQ(run(scan2, search2, "needle"), Files{"D:\\c2.txt"});
  EXPECT_TRUE(search2.more_occur());  // the report filled at the last file
  EXPECT_EQ(run(scan2, search2, "needle"), Files{});
  EXPECT_FALSE(search2.more_occur());
  // A new word walks the tree from its first file again.
  search2.new_lkword();
  search2.set_fsize_limit(1000000);
  EXPECT_EQ(run(scan2, search2, "needle"), (Files{"D:\\a2.txt", "D:\\b2.txt", "D:\\c2.txt"}));
}

// F7 on the generated index of a tree.
class TreeLookup : public ScratchDiscOnConsole {
 protected:
  void SetUp() override {
    ScratchDiscOnConsole::SetUp();
    mkdir("temp");
    setenv("TEMP", at("temp").c_str(), 1);
    unsetenv("TMP");
    stlookup_reset();
  }
  void TearDown() override {
    unsetenv("TEMP");
    stlookup_reset();
    ScratchDiscOnConsole::TearDown();
  }
  // Runs discview on the tree T with the keys until they run out.
  void run(const std::vector<int>& keys, const std::string& typed = "",
           const std::vector<int>& after = {}) {
    std::string arg = at("T");
    std::vector<char*> argv = {const_cast<char*>("discview"), arg.data(), nullptr};
    kb_reset();  // a key an earlier run pushed back or queued must not leak in
    con->push_keys(keys);
    if (!typed.empty()) con->push_text(typed);
    con->push_keys(after);
    testing::internal::CaptureStderr();
    try {
      view_main(2, argv.data());
      ADD_FAILURE() << "the program ended";
    } catch (const host::ScriptExhausted&) {
    } catch (const ProgramExit& e) {
      ADD_FAILURE() << "ended with " << e.status;
    }
    err = testing::internal::GetCapturedStderr();
  }
  bool shows(const std::string& text) const { return con->dump().find(text) != std::string::npos; }
  std::string err;
};

TEST_F(TreeLookup, F7SearchesTheTreeAndOpensAMatch) {
  write("T/docs/guide.txt", "intro\nthe needle is here\nouter\n");
  write("T/docs/my notes.txt", "another Needle\n");
  write("T/other.txt", "nothing\n");
  write("T/tool.bin", std::string("needle\0", 7));

  // The word prompt, then the list.
  run({0x4100}, "needle\r");
  EXPECT_TRUE(shows("Word Lookup: needle")) << con->dump();
  EXPECT_TRUE(shows(" File: D:\\docs\\guide.txt ")) << con->dump();
  EXPECT_TRUE(shows(" File: \"D:\\docs\\my notes.txt\" ")) << con->dump();
  EXPECT_TRUE(shows(" the needle is here")) << con->dump();
  EXPECT_FALSE(shows("tool.bin")) << "a binary file is not searched";
  EXPECT_EQ(err, "");
  con->end();

  // Enter on the first "Line #" entry opens the file at that line.
  run({0x4100}, "needle\r", {0x5000, 13});
  EXPECT_TRUE(shows("Viewfile: D:\\docs\\guide.txt")) << con->dump();
  EXPECT_TRUE(shows("the needle is here")) << con->dump();
  con->end();

  // A word found nowhere.
  run({0x4100}, "haystack\r");
  EXPECT_TRUE(shows("No more occurrences found.")) << con->dump();
}

}  // namespace
