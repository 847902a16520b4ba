/*
 * Tests load_config on cdrom.cfg texts written to a scratch drive: the fields and tables each text
 * produces, the messages for unusable key lines, lookups by file ending and the start-up failures.
 * It also tests the disc-set functions get_current_disc_num, in_another_disc and swap_disc, the
 * last one driven on a scripted console.
 */
#include "config.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "capture_test_util.h"
#include "console.h"
#include "startup_testkit.h"

namespace {

using Table = std::vector<std::pair<std::string, std::string>>;

// One configuration text and the record it should produce; members left out expect empty strings,
// false flags and empty tables.
struct CfgCase {
  const char* name;
  std::string text;
  const char* title = "";
  const char* unzip_root = "";
  const char* unzip_prog = "";
  const char* trans_dir = "";
  const char* lookup = "";
  const char* glb = "";
  bool rockridge = false;
  bool multidiscs = false;
  Table progs = {};
  Table uncmprs = {};
};

// Turns a program table into ordered pairs so EXPECT_EQ can compare and print them.
Table table_of(const std::vector<PROG_PATHS>& recs) {
  Table t;
  for (const PROG_PATHS& r : recs) t.emplace_back(r.ext, r.prog);
  return t;
}

// The tests use its write, map, mkdir and at helpers to place files and map drive letters.
class ConfigFile : public ScratchDisc {};

TEST_F(ConfigFile, KeysDriveRuleAndRepeats) {
  // Arbitrary bytes that must leave every field empty and every table empty.
  static const char junk[] = "\0\xff\"\x01\nEXT\"\"\"\n\"\"\"\n\xfe\xfe";
  // In the long-line case the 79 x's fill one piece, so MULTIDISCS starts the next piece in column
  // 0 and counts; after 70 y's only "DISC_TITL" fits, so the title is never set. In "every key",
  // "\lang\" loses its trailing backslash and relative programs get "D:" in front.
  const CfgCase cases[] = {
      {"title only", "DISC_TITLE \"Games Disc\"\n", "Games Disc"},
      {"every key",
       "DISC_TITLE \"Big\"\nDISC #1\nMULTIDISCS\nUNZIP_ROOT \"qxcdrom\"\n"
       "UNZIP_PROG_OS2 \"\\os2\\unzip.exe\"\nUNCOMPRESS \".lzh\" \"zq32.exe x\"\n"
       "EXT \".doc\" \"C:\\tools\\ed.exe\"\nTRANS_DIR \"\\lang\\\"\nLANGUAGE German\n"
       "LOOKUP_DATABASE \"\\lookup\\words.db\"\nGLOBAL_INDEX_FILE \"misc\\global.txt\"\n"
       "ROCKRIDGE\n",
       "Big", "qxcdrom", "D:\\os2\\unzip.exe", "D:\\lang", "D:\\lookup\\words.db",
       "misc\\global.txt", true, true, {{".doc", "C:\\tools\\ed.exe"}},
       {{".lzh", "D:zq32.exe x"}}},
      {"UNZIP_PROG then UNZIP_PROG_OS2: the later wins",
       "UNZIP_PROG \"\\dos\\unzip.exe\"\nUNZIP_PROG_OS2 \"\\os2\\unzip.exe\"\n", "", "",
       "D:\\os2\\unzip.exe"},
      {"UNZIP_PROG_OS2 then UNZIP_PROG: the later wins",
       "UNZIP_PROG_OS2 \"\\os2\\unzip.exe\"\nUNZIP_PROG \"\\dos\\unzip.exe\"\n", "", "",
       "D:\\dos\\unzip.exe"},
      {"drive rule: full path kept, bare name gets the drive",
       "EXT \".doc\" \"C:\\tools\\ed.exe\"\nEXT \".wri\" \"ed.exe\"\n", "", "", "", "", "", "",
       false, false, {{".doc", "C:\\tools\\ed.exe"}, {".wri", "D:ed.exe"}}},
      {"single-value keys: the last line wins; tables accumulate in order",
       "DISC_TITLE \"One\"\nDISC_TITLE \"Two\"\nEXT \".a\" \"x\"\nEXT \".b\" \"y\"\n"
       "UNCOMPRESS \".arj\" \"\\bin\\unarj.exe\"\nUNCOMPRESS \".lzh\" \"D:\\bin\\zq32.exe\"\n",
       "Two", "", "", "", "", "", false, false, {{".a", "D:x"}, {".b", "D:y"}},
       {{".arj", "D:\\bin\\unarj.exe"}, {".lzh", "D:\\bin\\zq32.exe"}}},
      {"keys ignore case and whatever follows them",
       "disc_title \"low\"\nROCKRIDGE=yes\nmultidiscs please\nEXTENSION \".txt\" \"v.exe\"\n", "low",
       "", "", "", "", "", true, true, {{".txt", "D:v.exe"}}},
      {"keys must start in the first column; comments and unknown lines ignored",
       " DISC_TITLE \"indented\"\n# DISC_TITLE \"comment\"\nFOO \"bar\"\n \tROCKRIDGE\n"},
      {"CR LF line ends",
       "DISC_TITLE \"Dos Disc\"\r\nTRANS_DIR \"E:\\trn\"\r\nMULTIDISCS\r\n", "Dos Disc", "", "",
       "E:\\trn", "", "", false, true},
      {"broken lines are treated as absent",
       "DISC_TITLE \"unterminated\nDISC_TITLE no quotes\nUNZIP_ROOT \"toolongname\"\n"
       "EXT \".doc\"\nEXT \".lng\" \"ok.exe\"\nEXT \".long\" \"five.exe\"\nEXT \".toolong\" \"x.exe\"\nEXT \"\" \"all.exe\"\n"
       "UNCOMPRESS \".zoo\" \"unfinished\nUNZIP_PROG \"\nTRANS_DIR\nLOOKUP_DATABASE \"\n",
       "", "", "", "", "", "", false, false, {{".lng", "D:ok.exe"}}},
      {"a line longer than 79 characters is read in pieces of 79",
       std::string(79, 'x') + "MULTIDISCS\n" + std::string(70, 'y') + "DISC_TITLE \"cut\"\n", "",
       "", "", "", "", "", false, true},
      {"binary rubbish", std::string(junk, sizeof junk - 1)},
  };
  for (const CfgCase& c : cases) {
    SCOPED_TRACE(c.name);
    // load_config clears only the two tables, so the rest of the record is reset here to keep
    // cases apart.
    config_reset();
    write("cdrom.cfg", c.text);
    map('D');
    CapturedOutput out(CapturedOutput::STDOUT);
    CapturedOutput err(CapturedOutput::STDERR);
    // The lower-case 'd' checks that a given drive is stored upper case.
    load_config('d', nullptr);
    // The reports of broken lines are discarded here; UnusableKeyLinesAreReported checks them.
    err.text();
    // Only this line goes to standard output, whatever the file holds.
    EXPECT_EQ(out.text(), "Loading config file...\n");
    EXPECT_EQ(config.cdrom_drive, 'D');
    EXPECT_STREQ(config.DISC_TITLE, c.title);
    EXPECT_STREQ(config.UNZIP_ROOT, c.unzip_root);
    EXPECT_STREQ(config.UNZIP_PROG, c.unzip_prog);
    EXPECT_STREQ(config.TRANS_DIR, c.trans_dir);
    EXPECT_STREQ(config.LOOKUP_DATABASE, c.lookup);
    EXPECT_STREQ(config.GLB_INDX, c.glb);
    EXPECT_EQ(config.rockridge_disc, c.rockridge ? TRUE : FALSE);
    EXPECT_EQ(config.multidiscs_set, c.multidiscs ? TRUE : FALSE);
    EXPECT_EQ(table_of(config.progs), c.progs);
    EXPECT_EQ(table_of(config.uncmprs), c.uncmprs);
  }
}

TEST_F(ConfigFile, UnusableKeyLinesAreReported) {
  struct {
    std::string text;
    std::string err;
  } cases[] = {
      {"DISC_TITLE \"ok\"\n# EXT is a comment\nFOO\nROCKRIDGE\n", ""},
      {"\nDISC_TITLE Games\n",
       "D:\\cdrom.cfg, line 2 ignored: a quoted value is missing.\n"},
      {"UNZIP_ROOT \"toolongname\"\r\nUNZIP_PROG \"x\n",
       "D:\\cdrom.cfg, line 1 ignored: the name must have at most 8 characters.\n"
       "D:\\cdrom.cfg, line 2 ignored: a quoted value is missing.\n"},
      {"EXT \".doc\"\nUNCOMPRESS \".toolong\" \"x\"\n",
       "D:\\cdrom.cfg, line 1 ignored: an extension and a program, each between double quotes, "
       "are needed.\n"
       "D:\\cdrom.cfg, line 2 ignored: the extension must have 1 to 4 characters.\n"},
      // the pieces of a long line share its number
      {std::string(79, 'x') + "TRANS_DIR\nLANGUAGE\n",
       "D:\\cdrom.cfg, line 1 ignored: a quoted value is missing.\n"
       "D:\\cdrom.cfg, line 2 ignored: a language name is missing.\n"},
  };
  // The drive is mapped once, and each case rewrites cdrom.cfg; lines without a known key, a "#"
  // comment included, give no message.
  map('D');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write("cdrom.cfg", c.text);
    CapturedOutput out(CapturedOutput::STDOUT);
    CapturedOutput err(CapturedOutput::STDERR);
    load_config('D', nullptr);
    out.text();
    EXPECT_EQ(err.text(), c.err);
  }
}

// A second load of the same file must not double the tables.
TEST_F(ConfigFile, TablesStartEmptyOnEveryLoad) {
  write("cdrom.cfg", "EXT \".doc\" \"ed.exe\"\nUNCOMPRESS \".lzh\" \"zq32.exe\"\n");
  map('D');
  CapturedOutput out(CapturedOutput::STDOUT);
  load_config('D', nullptr);
  load_config('D', nullptr);
  out.text();
  EXPECT_EQ(config.progs.size(), 1u);
  EXPECT_EQ(config.uncmprs.size(), 1u);
}

TEST_F(ConfigFile, ProgramLookupByEnding) {
  write("cdrom.cfg",
        "EXT \".doc\" \"first.exe\"\nEXT \".DOC\" \"second.exe\"\nEXT \"zip\" \"z.exe\"\n"
        "UNCOMPRESS \".lzh\" \"zq32.exe x\"\n");
  map('D');
  CapturedOutput out(CapturedOutput::STDOUT);
  load_config('D', nullptr);
  out.text();
  // Lookups match the end of the name ignoring case and take the first record in file order, so
  // ".DOC" never wins over ".doc", and an ending written without a dot matches any name ending in
  // those letters.
  struct {
    const char* fname;
    const char* prog;
  } cases[] = {
      {"A.DOC", "D:first.exe"},     // the earlier line wins, case ignored
      {"letter.doc", "D:first.exe"},
      {"readme.txt", nullptr},      // no configured ending
      {"oc", nullptr},              // shorter than every ending
      {"archive.zip", "D:z.exe"},
      {"gzip", "D:z.exe"},          // without the dot any name ending in the letters
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fname);
    const char* got = prog_lookup(c.fname);
    if (c.prog)
      EXPECT_STREQ(got, c.prog);
    else
      EXPECT_EQ(got, nullptr);
  }
  EXPECT_STREQ(uncmprs_lookup("PACK.LZH"), "D:zq32.exe x");
  EXPECT_EQ(uncmprs_lookup("PACK.DOC"), nullptr);
}

TEST_F(ConfigFile, CurrentDriveIsLowerCaseAndNamedFileIsRead) {
  write("cdrom.cfg", "DISC_TITLE \"Root\"\n");
  write("sub/other.cfg", "DISC_TITLE \"Other\"\n");
  map('D');
  ASSERT_TRUE(host::set_current_drive('D'));
  CapturedOutput out(CapturedOutput::STDOUT);
  // With '\0' the current drive D is used and stored as 'd', and the named file is not read.
  load_config('\0', "ignored.cfg");  // the named file is not used without a drive
  EXPECT_EQ(config.cdrom_drive, 'd');
  EXPECT_STREQ(config.DISC_TITLE, "Root");

  // An explicit drive reads arg_cfg as given and stores the drive upper case.
  load_config('d', "D:\\sub\\other.cfg");
  out.text();
  EXPECT_EQ(config.cdrom_drive, 'D');
  EXPECT_STREQ(config.DISC_TITLE, "Other");
}

// Every failure must end the program with status -1; the cases expect end_program to surface as a
// ProgramExit that carries the status and whether the console was restored.
TEST_F(ConfigFile, StartUpFailuresEndTheProgram) {
  // E is mapped to a directory without cdrom.cfg, and dir.cfg is a directory, so opening it fails.
  map('D', "");
  mkdir("nocfg");
  map('E', "nocfg");
  mkdir("dir.cfg");
  // The nonexistent drive fails before "Loading config file..." is printed; the other cases fail
  // after it.
  struct {
    const char* name;
    char drive;
    const char* cfg;
    const char* out;
    const char* err;
  } cases[] = {
      {"drive that does not exist", 'q', nullptr, "", "Drive Q: doesnt exist.\n"},
      {"no cdrom.cfg", 'e', nullptr, "Loading config file...\n", "Can't find file E:\\cdrom.cfg\n"},
      {"named file missing", 'd', "D:\\none.cfg", "Loading config file...\n",
       "Can't find file D:\\none.cfg\n"},
      {"named file is a directory", 'd', "D:\\dir.cfg", "Loading config file...\n",
       "Can't find file D:\\dir.cfg\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cwd = std::filesystem::current_path().string();
    CapturedOutput out(CapturedOutput::STDOUT);
    CapturedOutput err(CapturedOutput::STDERR);
    int status = 0;
    bool restored = true;
    try {
      load_config(c.drive, c.cfg);
    } catch (const ProgramExit& e) {
      status = e.status;
      restored = e.console_restored;
    }
    EXPECT_EQ(out.text(), c.out);
    EXPECT_EQ(err.text(), c.err);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(restored);  // before the full-screen console: no video_done
    // A failed load must also leave the working directory as it was.
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
  }
}

TEST_F(ConfigFile, DiscNumbers) {
  map('E');
  // Setting cdrom_drive directly, without load_config, is enough here: the disc functions read the
  // drive's cdrom.cfg on each call.
  config.cdrom_drive = 'E';
  struct {
    const char* cfg;  // nullptr: no cdrom.cfg at all
    int disc;
  } cases[] = {
      {"DISC_TITLE \"x\"\ndisc #3\nDISC #4\n", 3},  // the first line counts, case ignored
      {"DISC #  12\n", 12},
      {"DISC #\t7 of 9\n", 7},
      {"DISC #two\nDISC #2\n", 0},  // the first such line decides, even without a number
      {"DISC 2\nDISC#2\n", 0},
      {"MULTIDISCS\n", 0},
      {nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cfg ? c.cfg : "(none)");
    // Removing the file first lets the nullptr case run with no cdrom.cfg at all.
    std::filesystem::remove(at("cdrom.cfg"));
    if (c.cfg) write("cdrom.cfg", c.cfg);
    EXPECT_EQ(get_current_disc_num(), c.disc);
  }
}

// Each case writes the disc in the drive, then checks the path shape: one digit after "disc" in
// any case, either separator, directly under the root.
TEST_F(ConfigFile, InAnotherDisc) {
  map('E');
  config.cdrom_drive = 'E';
  struct {
    int in_drive;
    const char* path;
    int want;
  } cases[] = {
      {1, "E:\\DISC2\\FOO.ZIP", 2},
      {2, "E:\\DISC2\\FOO.ZIP", 0},
      {1, "E:\\DISCS\\X", 0},
      {3, "D:\\DISC12\\X", 1},  // one digit only
      {1, "e:\\disc2\\foo.zip", 2},
      {1, "E:/Disc2/foo.zip", 2},
      {1, "E:\\DISC2", 2},
      {1, "E:\\DISC", 0},
      {1, "E:\\GAMES\\DISC2\\X", 0},
      {1, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    write("cdrom.cfg", "DISC #" + std::to_string(c.in_drive) + "\n");
    EXPECT_EQ(in_another_disc(c.path), c.want);
  }
}

// The swap dialogue runs on the plain console.
class SwapDialogue : public ScratchDiscOnConsole {
 protected:
  // Starts the scripted console and gives the dialogue a drive and a title to print.
  void SetUp() override {
    ScratchDiscOnConsole::SetUp();
    con->begin();
    map('E');
    config.cdrom_drive = 'E';
    snprintf(config.DISC_TITLE, sizeof config.DISC_TITLE, "Shareware");
  }
  // Searches the whole screen dump, for text whose row depends on the outcome.
  bool screen_has(const std::string& text) const { return con->dump().find(text) != std::string::npos; }
};

// keys_left must reach 0, so the dialogue reads exactly the scripted keys, and each key other than
// Enter, line feed or Esc adds one bell; in the wrong-disc case 'z' is the key that returns to the
// index.
TEST_F(SwapDialogue, KeysAndOutcomes) {
  struct {
    const char* name;
    int in_drive;
    std::vector<int> keys;
    int want;
    int bells;
    bool wrong_disc_text;
  } cases[] = {
      {"Esc gives up at once", 1, {27}, 0, 0, false},
      {"letters beep and the dialogue keeps waiting", 1, {'a', 'x', 27}, 0, 2, false},
      {"Enter with the right disc", 2, {13}, 2, 0, false},
      {"line feed with the right disc", 2, {'q', 10}, 2, 1, false},
      {"Enter with the wrong disc, then any key", 1, {13, 'z'}, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("cdrom.cfg", "DISC #" + std::to_string(c.in_drive) + "\n");
    con->push_keys(c.keys);
    int bells_before = con->bells();
    EXPECT_EQ(swap_disc(2, "E:\\DISC2\\FOO.ZIP"), c.want);
    EXPECT_EQ(con->keys_left(), 0u);
    EXPECT_EQ(con->bells() - bells_before, c.bells);
    // The prompt rows are the same in every case; rfind(text, 0) == 0 tests that a row begins with
    // text.
    EXPECT_EQ(con->row_text(0).rfind("Locating E:\\DISC2\\FOO.ZIP....", 0), 0u) << con->dump();
    EXPECT_EQ(con->row_text(1).rfind("Please insert Shareware disc #2.", 0), 0u) << con->dump();
    EXPECT_EQ(con->row_text(3).rfind("Press ENTER to continue, or ESC to abort....", 0), 0u)
        << con->dump();
    EXPECT_EQ(screen_has("Can't find Shareware disc #2."), c.wrong_disc_text) << con->dump();
    EXPECT_EQ(screen_has("Press any key to return to file index..."), c.wrong_disc_text);
  }
}

TEST_F(SwapDialogue, EscapeDoesNotReadTheDisc) {
  // No cdrom.cfg can be read on the drive: Esc still just gives up.
  host::map_drive('E', at("gone"));
  con->push_keys({27});
  // Esc is handled before any disc read, so the unreadable drive still gives 0.
  EXPECT_EQ(swap_disc(3, "E:\\DISC3\\A.TXT"), 0);
}

}  // namespace
