// Screen tests of the word lookup: the prompt, where the temporary index
// goes, the list, opening a match, F8 and the find-more question.
#include "stlookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "config.h"
#include "display.h"
#include "host.h"
#include "language.h"
#include "lookup.h"
#include "screen_test_util.h"
#include "view.h"

namespace fs = std::filesystem;

namespace {

std::string mklookup_path() {
  if (const char* d = std::getenv("TOOLS_DIR")) return std::string(d) + "/mklookup";
  return (fs::read_symlink("/proc/self/exe").parent_path() / "mklookup").string();
}

void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class WordLookup : public ScreenTest {
 protected:
  fs::path dir, disc, temp, home;

  void SetUp() override {
    ScreenTest::SetUp();
    char tmpl[] = "/tmp/stlookup_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    disc = dir / "disc";
    temp = dir / "temp";
    home = dir / "home";
    fs::create_directories(temp);
    fs::create_directories(home);
    write_file(disc / "A.TXT", "alpha line\nthe cat sat\nbeta\n");
    write_file(disc / "DOCS" / "B.TXT", "nothing\nmore cat here\n");
    std::string cmd = mklookup_path() + " -q " + disc.string() + " " + (disc / "LOOKUP.DB").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "mklookup failed (is it built?)";
    host::map_drive('D', disc.string());
    host::map_drive('C', home.string());
    config_reset();
    config.cdrom_drive = 'D';
    std::strcpy(config.LOOKUP_DATABASE, "D:\\LOOKUP.DB");
    setenv("TEMP", temp.c_str(), 1);
    unsetenv("TMP");
    language_reset();
    stlookup_reset();
  }
  void TearDown() override {
    close_dry();
    unsetenv("TEMP");
    config_reset();
    host::reset_drive_map();
    fs::remove_all(dir);
    ScreenTest::TearDown();
  }

  fs::path index_file() const { return temp / lookup_report_name(); }

  // Runs the screen until the key script runs dry, leaving the list (and
  // a viewer above it) open for the test to look at; close_dry() closes them.
  int open_screens = 0;
  void run_until_dry(bool in_viewer) {
    EXPECT_THROW(word_lookup(), host::ScriptExhausted);
    open_screens = in_viewer ? 2 : 1;
  }
  void close_dry() {
    if (open_screens == 2) scrollview_loadscrn();
    if (open_screens >= 1) scrollview_done();
    open_screens = 0;
    fs::remove(index_file());
  }
};

TEST_F(WordLookup, ListShowsTheReportWithItsBars) {
  type("cat\r");
  run_until_dry(false);
  EXPECT_EQ(row_trim(1), std::string(30, ' ') + "Word Lookup: cat") << screen();
  EXPECT_EQ(attr(1, 0), 0x1A);
  EXPECT_EQ(row(2).substr(0, 3), "***");
  EXPECT_GE(find(2, " File: D:\\A.TXT "), 1) << screen();
  EXPECT_EQ(row_trim(3), "Line #2");
  EXPECT_EQ(row_trim(4), " alpha line");
  EXPECT_EQ(row_trim(5), " the cat sat");
  EXPECT_EQ(row_trim(6), " beta");
  EXPECT_EQ(row_trim(7), "");
  EXPECT_GE(find(8, " File: D:\\DOCS\\B.TXT "), 1) << screen();
  EXPECT_EQ(row_trim(9), "Line #2");
  EXPECT_EQ(row_trim(11), " more cat here");
  EXPECT_EQ(row(25).substr(0, 19), " <Enter>-View File ") << screen();
  EXPECT_EQ(attr(25, 0), 0x1F);
  EXPECT_EQ(attr(25, 1), 0x1A);   // '<'
  EXPECT_EQ(attr(25, 7), 0x1A);   // '>'
  EXPECT_EQ(attr(25, 8), 0x1F);   // '-'
}

TEST_F(WordLookup, EnterOpensTheMatchAtItsLine) {
  struct Case {
    std::vector<int> moves;
    const char* bar_text;  // the viewer's bar row, or nullptr: the list stays
  } cases[] = {
      {{}, "alpha line"},                  // a banner: the file from its top
      {{KEY_DOWN}, "the cat sat"},          // "Line #2"
      {{KEY_DOWN, KEY_DOWN}, nullptr},      // the empty line after a section
      {{KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, "more cat here"},
  };
  for (const auto& c : cases) {
    stlookup_reset();
    type("cat\r");
    keys(c.moves);
    keys({KEY_ENTER});
    run_until_dry(c.bar_text != nullptr);
    if (c.bar_text) {
      EXPECT_EQ(find_row("Word Lookup"), 0) << screen();
      int r = find_row(c.bar_text);
      ASSERT_GT(r, 0) << screen();
      EXPECT_EQ(attr(r, 0), 0x74) << screen();
    } else {
      EXPECT_EQ(find_row("Word Lookup: cat"), 1) << screen();
    }
    close_dry();
  }
}

// A banner whose name cannot be opened (it holds a blank, which ends the
// name) rings the bell instead of ending the program in the viewer.
TEST_F(WordLookup, EnterOnAFileWithBlanksInItsNameOpensIt) {
  write_file(disc / "MY NOTES.TXT", "a cat\n");
  std::string cmd = mklookup_path() + " -q " + disc.string() + " " + (disc / "LOOKUP.DB").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  type("cat\r");
  run_until_dry(false);
  // The banner quotes the name, so the blank does not end it.
  EXPECT_GE(find(8, " File: \"D:\\MY NOTES.TXT\" "), 1) << screen();

  type("cat\r");
  keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});  // its "Line #" entry
  keys({KEY_ENTER});
  int bells_before = bells();
  run_until_dry(false);
  EXPECT_EQ(find_row("Viewfile: D:\\MY NOTES.TXT"), 1) << screen();
  EXPECT_EQ(find_row("a cat"), 2) << screen();
  EXPECT_EQ(bells(), bells_before);
}

// F6 inside a viewer opened from the list: back on the list its bars speak
// the new language.
TEST_F(WordLookup, LanguageChangedInTheViewerShowsOnTheList) {
  write_file(dir / "lang" / "de.trn",
             "LANGUAGE \"German\" \"Deutsch\"\n"
             "\" <Enter>-View File <F7>-Search Another Word <F8>-Find More Occur\"\n"
             "\" <Enter>-Datei zeigen <F7>-Anderes Wort <F8>-Weitere Stellen\"\n");
  host::map_drive('L', (dir / "lang").string());
  std::strcpy(config.TRANS_DIR, "L:");
  ASSERT_EQ(select_language("de.trn"), TRUE);
  toggle_language();  // loaded, but English for now
  type("alpha\r");
  // The search's poll keeps the keys typed ahead and stops at the first Esc
  // (one file only: nothing is lost); the second Esc leaves the viewer.
  keys({KEY_DOWN, KEY_ENTER, KEY_F6, KEY_ESC, KEY_ESC});
  testing::internal::CaptureStdout();
  run_until_dry(false);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(row(25).substr(0, 21), " <Enter>-Datei zeigen") << screen();
  EXPECT_GT(find(1, "Word Lookup: "), 0) << screen();
  toggle_language();
}

TEST_F(WordLookup, EscDuringTheSearchThenF8ListsTheRest) {
  type("cat\r");
  keys({KEY_ESC, KEY_F8});  // Esc stops the search after the first file
  run_until_dry(false);
  EXPECT_EQ(find_row("Word Lookup: cat"), 1) << screen();
  EXPECT_GE(find(2, " File: D:\\DOCS\\B.TXT "), 1) << screen();
  EXPECT_EQ(find_row("A.TXT"), 0) << screen();
  close_dry();

  // Before F8 the title invites it.
  stlookup_reset();
  type("cat\r");
  keys({KEY_ESC});
  run_until_dry(false);
  EXPECT_GE(find(1, "Word Lookup: Press F8 For More Occur Of 'cat'"), 0) << screen();
  EXPECT_EQ(find_row("B.TXT"), 0) << screen();
}

// Esc after a listed file without the word: nothing to show, and the
// message replaces the progress lines whole.
TEST_F(WordLookup, NothingFoundAfterEscReplacesTheProgress) {
  write_file(disc / "A.TXT", "no match here\n");
  write_file(disc / "DOCS" / "B.TXT", "the cat\n");
  std::string cmd = mklookup_path() + " -q -f 2 " + disc.string() + " " + (disc / "LOOKUP.DB").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  type("cat\r");
  keys({KEY_ESC, 'k'});
  word_lookup();
  EXPECT_EQ(keys_left(), 0u);
  int r = find_row("No more occurrences found.");
  ASSERT_GT(r, 0) << screen();
  EXPECT_EQ(row_trim(r), "No more occurrences found.") << screen();
  EXPECT_EQ(row_trim(r + 1), "Press any key to continue...") << screen();
  EXPECT_EQ(row_trim(r + 2), "") << screen();
  EXPECT_EQ(find_row("Index file size"), 0) << screen();
  EXPECT_FALSE(fs::exists(index_file()));
}

TEST_F(WordLookup, FindMoreQuestion) {
  type("cat\r");
  keys({KEY_ESC,            // stops the search
        KEY_ESC, 'x', 'n',  // the question: a bell, then stay
        'k',                // "Press any key"
        KEY_ESC, KEY_ENTER});  // asked again: Enter leaves
  int bells_before = bells();
  word_lookup();
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_EQ(row_trim(1), "There are still more occurrences of the word 'cat' not listed") << screen();
  EXPECT_EQ(row_trim(5), "discontinue your search (Y/N)? [Y] Y") << screen();
  EXPECT_EQ(bells(), bells_before + 1);
  EXPECT_FALSE(fs::exists(index_file()));
}

TEST_F(WordLookup, AltXEndsTheProgramAndRemovesTheIndex) {
  type("cat\r");
  keys({KEY_ALT_X});
  try {
    word_lookup();
    ADD_FAILURE() << "the program did not end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_FALSE(fs::exists(index_file()));
}

TEST_F(WordLookup, WordPromptChecks) {
  struct Case {
    const char* database;
    std::string typed;
    std::vector<int> then;
    std::vector<const char*> shown;
  } cases[] = {
      {"", "", {'k'}, {"This cdrom does not support the word lookup function."}},
      {"D:\\LOOKUP.DB", "ca-t\r", {'k'}, {"\"ca-t\" is not a valid search word.", "Aborting search."}},
      {"D:\\LOOKUP.DB", "a cat\r", {'k'}, {"\"a cat\" is not a valid search word.", "Aborting search."}},
      {"D:\\LOOKUP.DB", "\r", {'k'}, {"Enter a word: ", "Aborting search."}},
      {"D:\\LOOKUP.DB",
       "ab\r",
       {KEY_ENTER, 'k'},
       {"The pattern 'ab' only consists of 2 character(s).",
        "Do you wish to continue with the search anyway (Y/N)? [N] n", "Aborting search."}},
      {"D:\\LOOKUP.DB",
       "zz\r",
       {'q', 'Y', 'k'},
       {"Searching 'zz'", "No more occurrences found.", "Press any key to continue..."}},
  };
  int bells_before = bells();
  for (const auto& c : cases) {
    std::strcpy(config.LOOKUP_DATABASE, c.database);
    stlookup_reset();
    type(c.typed);
    keys(c.then);
    word_lookup();
    EXPECT_EQ(keys_left(), 0u) << c.typed;
    for (const char* text : c.shown) EXPECT_GT(find_row(text), 0) << c.typed << ": " << text << "\n" << screen();
    if (c.typed == "\r") {
      EXPECT_EQ(find_row("not a valid search word"), 0) << screen();
    }
  }
  EXPECT_EQ(bells(), bells_before + 1);  // the 'q' at the short-word question
}

TEST_F(WordLookup, WhereTheTemporaryIndexGoes) {
  fs::path tmpdir = dir / "tmpdir";
  fs::create_directories(tmpdir);
  host::map_drive('T', dir.string());
  // A directory whose index name would not fit the 80-character name.
  const std::string deep = "T:\\" + std::string(70, 'D');
  fs::create_directories(dir / std::string(70, 'D'));
  struct Case {
    bool qxcdrom;
    const char* temp;  // nullptr: unset
    const char* tmp;
    std::string expect;
  } cases[] = {
      {true, "T:\\TMPDIR", nullptr, "C:\\qxcdrom\\" + std::string(lookup_report_name())},
      {false, "T:\\TMPDIR", "T:\\NONE", "T:\\TMPDIR\\" + std::string(lookup_report_name())},
      {false, "T:\\NONE", "T:\\TMPDIR", "T:\\TMPDIR\\" + std::string(lookup_report_name())},
      {false, nullptr, nullptr, "C:\\" + std::string(lookup_report_name())},
      {false, temp.c_str(), nullptr, temp.string() + "/" + lookup_report_name()},
      {false, deep.c_str(), "T:\\TMPDIR", "T:\\TMPDIR\\" + std::string(lookup_report_name())},
      {false, deep.c_str(), nullptr, "C:\\" + std::string(lookup_report_name())},
  };
  for (const auto& c : cases) {
    if (c.qxcdrom) {
      fs::create_directories(home / "qxcdrom");
    } else {
      fs::remove_all(home / "qxcdrom");
    }
    if (c.temp) {
      setenv("TEMP", c.temp, 1);
    } else {
      unsetenv("TEMP");
    }
    if (c.tmp) {
      setenv("TMP", c.tmp, 1);
    } else {
      unsetenv("TMP");
    }
    stlookup_reset();
    type("absent\r");
    keys({'k'});
    word_lookup();
    EXPECT_GT(find_row("Creating temporary index file: " + c.expect), 0) << screen();
    EXPECT_GT(find_row("Setting maximum size of index file at 100,000 bytes"), 0) << screen();
    EXPECT_GT(find_row("No more occurrences found."), 0) << screen();
    // Removed on the way out.
    for (const fs::path& p : {home / "qxcdrom" / lookup_report_name(), tmpdir / lookup_report_name(),
                              home / lookup_report_name(), temp / lookup_report_name()})
      EXPECT_FALSE(fs::exists(p)) << p;
  }
  unsetenv("TMP");
}

TEST_F(WordLookup, HelpScreen) {
  type("cat\r?");
  run_until_dry(false);
  EXPECT_EQ(row_trim(1), "View, Version 2.32") << screen();
  EXPECT_GT(find_row("F8          - Find more occurrences of the same word."), 0) << screen();
  EXPECT_EQ(row_trim(25), "Press any key to continue...");
}

// The list of matches is a scrolling screen like the others, at any size.
class WordLookupSizes : public WordLookup, public ::testing::WithParamInterface<ConsoleSize> {
 protected:
  ConsoleSize console_size() const override { return GetParam(); }
};

TEST_P(WordLookupSizes, ListUsesTheWholeWidthAndTheLastRows) {
  std::string many;
  for (int i = 1; i <= 40; ++i) many += "cat number " + std::to_string(i) + " " + std::string(150, 'z') + "\n";
  write_file(disc / "MANY.TXT", many);
  std::string cmd = mklookup_path() + " -q " + disc.string() + " " + (disc / "LOOKUP.DB").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  type("cat\r");
  run_until_dry(false);
  const std::string title = "Word Lookup: cat";
  EXPECT_EQ(find(1, title), cols() / 2 - 2 - static_cast<int>(title.size()) / 2) << screen();
  EXPECT_EQ(attr(2, 0), 0x74) << screen();
  const int wide = find_row(" cat number 1 ");
  ASSERT_GT(wide, 1) << screen();
  EXPECT_EQ(ch(wide, cols() - 1), 'z') << "lines reach the right edge\n" << screen();
  EXPECT_EQ(find(bar_row(), "<S>-Srch"), 1) << screen();
  EXPECT_EQ(find(rows(), " <Enter>-View File "), 0) << screen();
  EXPECT_EQ(find(rows(), "End  Down PgDn"), cols() - 14) << screen();
}

INSTANTIATE_TEST_SUITE_P(Sizes, WordLookupSizes,
                         ::testing::Values(ConsoleSize{24, 80}, ConsoleSize{25, 80},
                                           ConsoleSize{43, 132}),
                         size_name);

}  // namespace
