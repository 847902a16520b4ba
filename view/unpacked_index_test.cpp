// Tests of the index of unpacked files: its kinds of names, the index
// written over a tree and its screen.

#include "unpacked_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display.h"
#include "host.h"
#include "kb.h"
#include "unpack_test_util.h"
#include "view.h"

namespace {

using namespace unpack_test;

// The cases cover the tie-breaking order: an ending tried before the "readme" prefix, a bare "txt"
// too short to carry the ".txt" ending, and ".txt" alone, which does carry it.
TEST(UnzipIndexKinds, PriorityAndDescription) {
  struct Case {
    const char* name;
    int value;
    const char* desc;
  } cases[] = {
      {"prog.exe", 1, "Executable program."},
      {"PROG.COM", 2, "Executable program."},
      {"run.bat", 3, "Executable batch file."},
      {"readme.txt", 6, "Probable documentation file."},
      {"README.EXE", 1, "Executable program."},  // the ending is tried first
      {"readme", 6, "Probable documentation file."},
      {"notes.txt", 4, "Probable text file. (Doc?)"},
      {"manual.DOC", 5, "Probable documentation file."},
      {"Read.Me", 7, "Probable documentation file."},
      {"file_id.diz", 8, "Description file."},
      {"x.diz", 0, ""},
      {"txt", 0, ""},  // shorter than four: no ending
      {".txt", 4, "Probable text file. (Doc?)"},
      {"data.bin", 0, ""},
  };
  // The value and the description are checked together because find_descript indexes its table
  // with the same value.
  for (const auto& c : cases) {
    EXPECT_EQ(priority_val(c.name), c.value) << c.name;
    EXPECT_STREQ(find_descript(c.name), c.desc) << c.name;
  }
}

TEST_F(UnzipIndexTest, WritesTheTreeDepthFirstInItsOrder) {
  fs::path d = home / "dest";
  std::vector<std::pair<std::string, size_t>> files = {
      {"data.bin", 1000},   {"b.txt", 5},      {"a.txt", 1234567}, {"README.TXT", 10},
      {"FILE_ID.DIZ", 3},   {"read.me", 4},    {"z.exe", 7},       {"y.com", 8},
      {"x.bat", 9},         {"guide.doc", 11}, {"fdindex._qx", 1},
      {"docs/api/readme.txt", 2}, {"docs/intro.txt", 6}, {"aaa/z.txt", 1},
      {"docs/a_rather_long_file_name_indeed.txt", 12}, {"my notes.txt", 13},
      {"docs/two words/x.txt", 14},
  };
  for (const auto& [name, size] : files) {
    write_file(d / name, std::string(size, 'x'));
    // A fixed date makes every date column read "03-05-95".
    date_it(d / name);
  }
  // An empty directory adds no line to the index.
  fs::create_directories(d / "empty");
  // a link to a directory outside: listed nowhere, never walked
  fs::create_directory_symlink(outside, d / "zlink");
  char target[] = "C:\\dest";
  ASSERT_EQ(generate_findex(target), 1);
  // Sizes are grouped by comma_num: 1234567 becomes "1,234,567" and 1000 becomes "1,000".
  std::string want = index_text(
      "C:\\dest",
      {entry("file_id.diz", "3", "03-05-95", "Description file."),
       entry("read.me", "4", "03-05-95", "Probable documentation file."),
       entry("readme.txt", "10", "03-05-95", "Probable documentation file."),
       entry("guide.doc", "11", "03-05-95", "Probable documentation file."),
       entry("a.txt", "1,234,567", "03-05-95", "Probable text file. (Doc?)"),
       entry("b.txt", "5", "03-05-95", "Probable text file. (Doc?)"),
       entry("\"my notes.txt\"", "13", "03-05-95", "Probable text file. (Doc?)"),
       entry("x.bat", "9", "03-05-95", "Executable batch file."),
       entry("y.com", "8", "03-05-95", "Executable program."),
       entry("z.exe", "7", "03-05-95", "Executable program."),
       entry("data.bin", "1,000", "03-05-95", ""),
       entry("aaa\\z.txt", "1", "03-05-95", "Probable text file. (Doc?)"),
       // a name longer than its column stands whole on its own line
       "docs\\a_rather_long_file_name_indeed.txt\n" +
           entry("", "12", "03-05-95", "Probable text file. (Doc?)"),
       entry("docs\\intro.txt", "6", "03-05-95", "Probable text file. (Doc?)"),
       entry("docs\\api\\readme.txt", "2", "03-05-95", "Probable documentation file."),
       entry("\"docs\\two words\\x.txt\"", "14", "03-05-95", "Probable text file. (Doc?)")});
  // The whole file is compared byte for byte, header included; the index's own file and the link
  // produce no line.
  EXPECT_EQ(read_file(d / "fdindex._qx"), want);
}

TEST_F(UnzipIndexTest, DriveRootAndUncreatableIndex) {
  write_file(home / "only.txt", "1");
  date_it(home / "only.txt");
  char root[] = "C:\\";
  // At the root the index lands in home itself and exists during the walk, yet only only.txt is
  // listed because the index's name is skipped.
  ASSERT_EQ(generate_findex(root), 1);
  EXPECT_EQ(read_file(home / "fdindex._qx"),
            index_text("C:\\", {entry("only.txt", "1", "03-05-95", "Probable text file. (Doc?)")}));

  keys({'k'});
  char missing[] = "C:\\no\\such";
  // The directory does not exist, so opening fails; the 'k' is read by the single key wait, which
  // keys_left then confirms.
  EXPECT_EQ(generate_findex(missing), 0);
  EXPECT_GT(find_row("Can't create file C:\\no\\such\\fdindex._qx."), 0) << screen();
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(UncompressTest, IndexScreenHelpAndKeysOfOtherScreens) {
  // Alt-G and F7 do nothing here; '?' shows the help of this screen
  keys({KEY_ENTER, KEY_ALT_G, KEY_F7, '?'});
  // The keys run out while the help is shown, so the throw leaves the viewer open; scrollview_done
  // closes it before the help text is checked.
  EXPECT_THROW(run_unzip("D:\\ARC\\PKG.TAR"), host::ScriptExhausted);
  scrollview_done();
  EXPECT_GT(find_row("Enter       - View a text file, or executes a program."), 0) << screen();
  EXPECT_GT(find_row("Alt-R       - Remove the current directory."), 0);
  EXPECT_EQ(find_row("Alt-G       - Toggle"), 0);
}

TEST_F(UncompressTest, AltRNoKeepsEverythingAndAltXEnds) {
  // 'n' makes remove_dir repaint and return FALSE, the viewer goes on, and Esc ends it with 0.
  keys({KEY_ENTER, KEY_ALT_R, 'n', KEY_ESC});
  run_unzip("D:\\ARC\\PKG.TAR");
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_TRUE(fs::exists(dest() / "README.TXT"));
  EXPECT_GT(find(1, "Unzipped Contents of PKG.TAR"), 0) << screen();  // repainted
  fs::remove_all(home / "samples");

  // Alt-X and Ctrl-C both make view_findex_qx return 1, which here ends in ProgramExit with status
  // 1; the unpacked tree stays and the index is gone.
  for (int key : {KEY_ALT_X, KEY_CTRL_C}) {
    keys({KEY_ENTER, key});
    try {
      run_unzip("D:\\ARC\\PKG.TAR");
      ADD_FAILURE() << "no exit on " << key;
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1) << key;
    }
    // The screen is set up again for the next round.
    video_init();
    EXPECT_TRUE(fs::exists(dest() / "README.TXT")) << key;
    EXPECT_FALSE(fs::exists(dest() / "fdindex._qx")) << key;
  }
}

// ------------------------------------------------- at every screen size

class UnpackedIndexSizes : public UnzipTest, public ::testing::WithParamInterface<ConsoleSize> {
 protected:
  ConsoleSize console_size() const override { return GetParam(); }
};

// The index of unpacked files is a scrolling screen like the others.
TEST_P(UnpackedIndexSizes, UnpackedIndexFillsTheTerminal) {
  std::string text;
  // Sixty lines, file101 to file160, each wider than the widest size tried (132 columns), so every
  // line reaches the right edge.
  for (int i = 1; i <= 60; ++i) text += "file" + std::to_string(100 + i) + ".txt  " + std::string(140, 'x') + "\n";
  write_file(home / "out" / "fdindex._qx", text);
  char path[] = "C:\\out\\fdindex._qx";
  char name[] = "ARC.ZIP";
  // End jumps to the last line; then the keys run out and the viewer throws.
  keys({KEY_END});
  EXPECT_THROW(view_findex_qx(path, name), host::ScriptExhausted);
  EXPECT_GE(find(1, "Unzipped Contents of ARC.ZIP"), 0) << screen();
  EXPECT_EQ(row(rows() - 2).substr(0, 11), "file160.txt") << screen();
  EXPECT_EQ(attr(rows() - 2, 0), 0x74) << screen();
  // Text rows run from 2 to rows() - 2, so rows() - 3 lines show: with 25 rows that is 22 lines
  // and the first is file139 (160 - 22 + 1).
  EXPECT_EQ(row(2).substr(0, 7), "file" + std::to_string(160 - (rows() - 3) + 1)) << screen();
  EXPECT_EQ(ch(2, cols() - 1), 'x') << "lines reach the right edge\n" << screen();
  EXPECT_EQ(find(bar_row(), "<S>-Srch"), 1) << screen();
  EXPECT_EQ(find(rows(), " <Enter>-View File/Exec Program"), 0) << screen();
  // "End  Down PgDn" is 14 characters, so it ends in the last column.
  EXPECT_EQ(find(rows(), "End  Down PgDn"), cols() - 14) << screen();
  scrollview_done();
}

// Three sizes: 24 and 25 rows at 80 columns, and 43 rows at 132 columns.
INSTANTIATE_TEST_SUITE_P(Sizes, UnpackedIndexSizes,
                         ::testing::Values(ConsoleSize{24, 80}, ConsoleSize{25, 80},
                                           ConsoleSize{43, 132}),
                         size_name);

}  // namespace
