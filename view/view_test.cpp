/*
 * Drives view_main through a scripted console, with key lists, captured standard output and error
 * output, and gtest cases. An early end arrives as a caught host::Fatal, carrying its status. A
 * screen still waiting for keys shows up as ScriptExhausted, which a run may accept as "dry". The
 * tests cover help, the /l options, messages and exit statuses, which configuration each start-up
 * mode loads, file mode's order and the end of input. Host paths that look like options, exit_prog
 * and the check of translated printf formats are covered too. Drives are mapped onto directories
 * of the fixture's scratch tree.
 */
#include "view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "datadef.h"
#include "kb.h"
#include "language.h"
#include "startup_testkit.h"

namespace {

// The usage line as print_usage writes it, with its newline.
const char kUsage[] = "Usage: view [/l<lang file>] [<drive>: [<config file>] | <filename>]\n";

// A writable argv with its terminating null entry.
struct Args {
  // argv points into these strings, so the pointers hold only while this object's text is
  // untouched; a copy of an Args would still point at the first one's strings.
  std::vector<std::string> text;
  std::vector<char*> argv;
  explicit Args(std::vector<std::string> a) : text(std::move(a)) {
    // A program name goes first so that argc counts it, as a real command line does.
    text.insert(text.begin(), "discview");
    for (auto& s : text) argv.push_back(s.data());
    // lang_check shifts argv[j + 1] down for every j below argc, so it reads this final null and
    // leaves it at the new end.
    argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(argv.size()) - 1; }
};

struct Outcome {
  // dry: a screen wanted more keys than the script held; ended: a host::Fatal ended the run;
  // status: its status, or what view_main returned.
  bool dry = false;
  bool ended = false;
  int status = 0;
  std::string out, err;
};

class Start : public ScratchDiscOnConsole {
 protected:
  void TearDown() override {
    language_off();
    ScratchDiscOnConsole::TearDown();
  }

  // Leaves English in force for the tests that follow.
  static void language_off() {
    // Toggles only when another language is in force, so English stays in force either way.
    if (std::string(get_lang_type()) != "English") toggle_language();
  }

  // Runs the program on the scripted console with these keys (by default
  // enough Esc keys to leave any screen).  With dry_ok, a screen that waits
  // for more keys ends the run there and the screen stays as it was.
  Outcome run(std::vector<std::string> args, std::vector<int> keys = {27, 27, 27, 27},
              bool dry_ok = false) {
    Args a(std::move(args));
    Outcome o;
    kb_reset();  // a key an earlier run pushed back or queued must not leak in
    con->push_keys(keys);
    // Captured before the run, so start-up messages and those printed after the console is
    // restored both land in out and err.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
      // A normal end returns here with view_main's status and leaves ended false.
      o.status = view_main(a.argc(), a.argv.data());
    } catch (const host::Fatal& e) {  // ProgramExit, or the keyboard gone
      o.ended = true;
      o.status = e.status;
    } catch (const host::ScriptExhausted&) {
      // Without dry_ok, a screen left waiting counts as a failed test.
      if (!dry_ok) ADD_FAILURE() << "a screen wanted more keys";
      o.dry = true;
    }
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
  }
};

TEST_F(Start, Help) {
  const std::string help = std::string("\nView, Version 2.32\r\n");
  struct {
    std::vector<std::string> args;
    bool help;
  } cases[] = {
      {{"/?"}, true},     {{"-h"}, true},          {{"/help"}, true}, {{"-?x"}, true},
      {{"/H"}, false},    {{"-H"}, false},         {{"/?", "x"}, false}, {{"h"}, false},
      {{"/x"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " ..." : ""));
    Outcome o = run(c.args);
    if (c.help) {
      EXPECT_TRUE(o.ended);
      EXPECT_EQ(o.status, 0);
      // rfind from position 0 is a starts-with check: the version line must come first.
      EXPECT_EQ(o.out.rfind(help, 0), 0u) << o.out;
      // The usage line sits between a blank line and one more newline.
      EXPECT_NE(o.out.find(std::string("\n\n") + kUsage + "\n"), std::string::npos) << o.out;
      EXPECT_EQ(o.err, "");
    } else {
      EXPECT_EQ(o.out.find("View, Version"), std::string::npos);
    }
  }
}

TEST_F(Start, LanguageOptionsAreRemoved) {
  write("a.trn", "LANGUAGE \"German\" \"Deutsch\"\n");
  write("fr.trn", "LANGUAGE \"French\" \"Francais\"\n");
  // Relative translation file names are found from the scratch root.
  std::filesystem::current_path(root);
  struct {
    std::vector<std::string> in, out;
    const char* language;  // in force afterwards
  } cases[] = {
      {{"/lmissing.trn"}, {}, "English"},
      {{"/Lfr.trn", "d:"}, {"d:"}, "French"},
      {{"/lfr.trn", "/la.trn", "d:", "/lnone.trn"}, {"d:"}, "German"},  // the last that exists
      {{"/la.trn", "x", "/LFR.TRN"}, {"x"}, "French"},
      {{"x", "/l", "y"}, {"x", "y"}, "English"},
      {{"/lfr.trn", "/h"}, {"/h"}, "French"},
      {{"-lfr.trn", "l", "fr.trn"}, {"-lfr.trn", "l", "fr.trn"}, "English"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in[0]);
    Args a(c.in);
    int argc = a.argc();
    lang_check(&argc, a.argv.data());
    ASSERT_EQ(argc, static_cast<int>(c.out.size()) + 1);
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_STREQ(a.argv[i + 1], c.out[i].c_str());
    EXPECT_EQ(a.argv[argc], nullptr);
    EXPECT_STREQ(get_lang_type(), c.language);
    // A selected language stays in force, so each case starts from English.
    language_off();
  }
}

TEST_F(Start, MessagesAndExitStatuses) {
  // This empty translation file is not named by any case's arguments.
  write("fr.trn", "");
  write("NOIDX/cdrom.cfg", "DISC_TITLE \"Empty\"\n");
  write("DISC/cdrom.cfg", "DISC_TITLE \"Disc\"\n");
  write("DISC/dirs.txt", "GAMES  games\n");
  write("DOCS/a.txt", "a\n");
  mkdir("PIPES");
  // The pipe exists, so the pattern is found, but the viewer refuses it as not a regular file.
  ASSERT_EQ(mkfifo(at("PIPES/pipe.txt").c_str(), 0644), 0);
  map('D', "DISC");
  map('E', "NOIDX");
  // load_config prints this to standard output before it reads the configuration.
  const std::string loading = "Loading config file...\n";
  struct {
    const char* name;
    const char* cwd;  // below the scratch directory
    std::vector<std::string> args;
    bool ended;
    int status;
    std::string out, err;
  } cases[] = {
      {"/H is a file name", "", {"/H"}, true, -1, "", "Can't find file /H\n"},
      {"/h after a removed option is a file name", "", {"/lmissing.trn", "/h"}, true, -1, "",
       "Can't find file /h\n"},
      {"missing drive", "", {"q:"}, true, -1, "", "Drive Q: doesnt exist.\n"},
      {"missing drive, upper case", "", {"Q:", "x.cfg"}, true, -1, "", "Drive Q: doesnt exist.\n"},
      {"drive without cdrom.cfg", "", {"d:", "D:\\none.cfg"}, true, -1, loading,
       "Can't find file D:\\none.cfg\n"},
      {"three arguments are file mode", "", {"d:", "other.cfg", "x"}, true, -1, "",
       "Can't find file d:\n"},
      {"nothing matches the pattern", "DOCS", {"*.zzz"}, true, -1, "", "Can't find file *.zzz\n"},
      {"current drive without either index", "NOIDX", {}, true, -1, loading,
       std::string("Can't find file e:\\00_index.txt\n") + kUsage},
      {"a missing translation file is as no argument", "NOIDX", {"/Lmissing.trn"}, true, -1,
       loading, std::string("Can't find file e:\\00_index.txt\n") + kUsage},
      {"given drive", "", {"d:"}, false, 0, loading, ""},
      {"current drive", "DISC", {}, false, 0, loading, ""},
      {"one file", "DOCS", {"a.txt"}, false, 0, "", ""},
      {"a named pipe to view", "PIPES", {"pipe.txt"}, true, -1, "",
       "Cannot open `pipe.txt': Not a regular file\n"},
      {"a pattern", "", {"DOCS/*.TXT"}, false, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::current_path(root / c.cwd);
    // Drive and title from an earlier case must not carry over.
    config_reset();
    Outcome o = run(c.args);
    EXPECT_EQ(o.ended, c.ended);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    // Ended or not, every case must leave the full-screen console closed.
    EXPECT_FALSE(con->active());  // the console is left as it was found
  }
}

TEST_F(Start, ModesReadTheirConfiguration) {
  write("DISC/cdrom.cfg", "DISC_TITLE \"Disc\"\n");
  write("DISC/dirs.txt", "x\n");
  write("DISC/other.cfg", "DISC_TITLE \"Other\"\n");
  write("DOCS/a.txt", "a\n");
  struct {
    const char* name;
    const char* cwd;
    std::vector<std::string> args;
    char drive;
    const char* title;
    bool map_f = false;
    // When a disc was mapped from the tree, D: is expected to point at this directory.
    const char* d_dir = "DISC";  // what drive D: maps when the tree took it
  } cases[] = {
      {"a disc directory as the working directory", "DISC", {}, 'd', "Disc"},
      {"a disc directory as the argument", "", {"DISC"}, 'D', "Disc"},
      {"an absolute disc directory", "DOCS", {"@DISC"}, 'D', "Disc"},
      {"given drive and file", "", {"f:", "F:\\other.cfg"}, 'F', "Other", true},
      {"a directory already mapped keeps its letter", "DOCS", {"@DISC"}, 'F', "Disc", true},
      {"a file: no configuration", "DOCS", {"a.txt"}, 0, ""},
      {"a directory that is no disc is browsed as one", "", {"DOCS"}, 'D', "", false, "DOCS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::reset_drive_map();
    if (c.map_f) map('F', "DISC");
    config_reset();
    std::filesystem::current_path(root / c.cwd);
    std::vector<std::string> args = c.args;
    for (auto& a : args)
      if (a[0] == '@') a = at(a.substr(1));
    Outcome o = run(args);
    EXPECT_EQ(config.cdrom_drive, c.drive);
    EXPECT_STREQ(config.DISC_TITLE, c.title);
    // F cases mapped their drive themselves, so only the other letters are checked against D's
    // root.
    if (c.drive && c.drive != 'F') {
      // the disc took the first free letter from D
      EXPECT_EQ(host::drive_root('D'), std::filesystem::canonical(at(c.d_dir)).string());
    }
  }
}

TEST_F(Start, FileModeShowsEveryMatchInTurn) {
  write("DOCS/a.txt", "first\n");
  write("DOCS/B.TXT", "second\n");
  write("DOCS/c.doc", "other\n");
  std::filesystem::current_path(root / "DOCS");
  struct {
    const char* name;
    std::vector<int> keys;
    const char* title;  // the viewer waiting when the keys ran out; nullptr: none
  } cases[] = {
      {"the first match", {}, "Viewfile: B.TXT"},
      {"Esc moves on to the next match", {KEY_ESC}, "Viewfile: a.txt"},
      {"Esc on the last match ends the program", {KEY_ESC, KEY_ESC}, nullptr},
      {"Alt-X skips the rest", {KEY_ALT_X}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // dry_ok lets a viewer that is still waiting end the run without failing the test.
    Outcome o = run({"*.TXT"}, c.keys, true);
    EXPECT_EQ(o.dry, c.title != nullptr);
    if (c.title) {
      EXPECT_NE(con->row_text(0).find(c.title), std::string::npos) << con->dump();
      con->end();
    } else {
      EXPECT_FALSE(o.ended);
      EXPECT_EQ(o.status, 0);
      EXPECT_FALSE(con->active());
    }
    // Each case must use up every key it queued.
    EXPECT_EQ(con->keys_left(), 0u);
  }
}

TEST_F(Start, DriveModesOpenTheDirectoryList) {
  write("DISC/cdrom.cfg", "DISC_TITLE \"Sample\"\n");
  write("DISC/dirs.txt", "GAMES      from the directory list\n");
  write("ROOTONLY/cdrom.cfg", "DISC_TITLE \"Bare\"\n");
  write("ROOTONLY/00_index.txt", "README.TXT from the root index\n");
  write("NOTITLE/cdrom.cfg", "MULTIDISCS\n");
  write("NOTITLE/dirs.txt", "GAMES      untitled\n");
  map('D', "DISC");
  map('E', "ROOTONLY");
  map('F', "NOTITLE");
  struct {
    std::vector<std::string> args;
    const char* title;
    const char* entry;
  } cases[] = {
      {{"d:"}, "Sample Directories", "from the directory list"},
      {{"e:"}, "Bare Directories", "from the root index"},
      {{"f:"}, " Directories", "untitled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // No keys are queued: the list is expected to be left waiting, which proves it opened.
    Outcome o = run(c.args, {}, true);
    ASSERT_TRUE(o.dry) << o.status << " " << o.err << con->dump();
    EXPECT_NE(con->row_text(0).find(c.title), std::string::npos) << con->dump();
    EXPECT_NE(con->dump().find(c.entry), std::string::npos) << con->dump();
    con->end();
  }
}

TEST_F(Start, GivenDriveWithoutAnIndexStillStartsTheBrowser) {
  // No second test in this mode: the browser's own open fails on the root
  // index and ends the program.
  write("NOIDX/cdrom.cfg", "DISC_TITLE \"Empty\"\n");
  map('E', "NOIDX");
  Outcome o = run({"e:"}, {});
  EXPECT_TRUE(o.ended);
  EXPECT_EQ(o.status, -1);
  // This message comes from the browser's open, after the full-screen console was already started.
  EXPECT_EQ(o.err, "Cannot open `E:\\00_index.txt': No such file or directory\n");
  EXPECT_FALSE(con->active()) << "the message shows on the restored terminal";
}

// When the keyboard goes away (the terminal closed) on any screen, the
// program ends with status 1 on a restored terminal, as after Alt-X.
TEST_F(Start, TheEndOfInputEndsWithStatusOne) {
  write("DISC/cdrom.cfg", "DISC_TITLE \"Sample\"\n");
  write("DISC/dirs.txt", "GAMES      from the directory list\n");
  write("DOCS/a.txt", "first\n");
  map('D', "DISC");
  struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<int> keys;
  } cases[] = {
      {"the directory list", {"d:"}, {}},
      {"the viewer", {at("DOCS/a.txt")}, {}},
      {"the help screen of the list", {"d:"}, {KEY_F1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new console, so an end of input queued earlier cannot reach it; con is set
    // before ownership moves away.
    auto fresh = std::make_unique<host::ScriptedConsole>();
    con = fresh.get();
    host::set_console(std::move(fresh));
    con->push_keys(c.keys);
    // The end of input comes after the listed keys, so F1 opens the help screen first.
    con->push_end_of_input();
    // No extra Esc keys are queued, or they would stand before the end of input.
    Outcome o = run(c.args, {});
    EXPECT_TRUE(o.ended);
    // Status 1, the same as the Alt-X end.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "");
    EXPECT_FALSE(con->active()) << "the terminal is restored";
  }
}

TEST_F(Start, HostPathsOnTheCommandLine) {
  write("fr.trn", "LANGUAGE \"French\" \"Francais\"\n");
  write("notes.txt", "host notes\n");
  // Longer than any 80- or 96-character buffer, and still opened whole.
  std::string deep = std::string(60, 'd') + "/" + std::string(60, 'e') + "/long notes.txt";
  // With its separators the relative path is 136 characters, before the root is even added.
  write(deep, "deep notes\n");
  struct {
    const char* name;
    std::vector<std::string> args;  // "@x": the host path of x in the scratch directory
    int status;                      // when the program ended; 0: it viewed a file
    const char* shown;               // text of the viewer, or the error output
    const char* language = "English";
  } cases[] = {
      {"an absolute file is viewed", {"@notes.txt"}, 0, "host notes"},
      {"a long absolute path is not cut", {"@" + deep}, 0, "deep notes"},
      {"a pattern of host paths", {"@*.txt"}, 0, "host notes"},
      {"/l with an absolute translation file", {"/l@fr.trn", "@notes.txt"}, 0, "host notes",
       "French"},
      {"a mistyped path is no help request", {"/h-not-here/notes.txt"}, -1,
       "Can't find file /h-not-here/notes.txt\n"},
      {"a mistyped path is no translation option", {"/lnone/x.trn"}, -1,
       "Can't find file /lnone/x.trn\n"},
      {"a missing absolute file", {"@missing.txt"}, -1, "Can't find file @missing.txt\n"},
  };
  auto expand = [&](std::string s) {
    // Every "@" becomes the root plus "/", including the one inside an expected message.
    for (size_t p; (p = s.find('@')) != std::string::npos;) s.replace(p, 1, root.string() + "/");
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(expand(a));
    Outcome o = run(args, {}, true);
    EXPECT_EQ(o.out.find("View, Version"), std::string::npos) << "no help text";
    if (c.status == 0) {
      ASSERT_TRUE(o.dry) << o.err;
      EXPECT_NE(con->dump().find(c.shown), std::string::npos) << con->dump();
      con->end();
    } else {
      EXPECT_TRUE(o.ended);
      EXPECT_EQ(o.status, c.status);
      EXPECT_EQ(o.err, expand(c.shown));
    }
    EXPECT_STREQ(get_lang_type(), c.language);
    language_off();
  }
}

TEST_F(Start, SystemPathsBeginningWithOptionLetters) {
  // Paths of the host whose text starts like an option: /lib..., /h...
  for (const char* path : {"/lib/os-release", "/etc/hostname", "/home"}) {
    SCOPED_TRACE(path);
    // Paths absent on this host are skipped.
    if (!std::filesystem::exists(path)) continue;
    Args a({path});
    int argc = a.argc();
    lang_check(&argc, a.argv.data());
    ASSERT_EQ(argc, 2) << "kept as an argument";
    EXPECT_STREQ(a.argv[1], path);
    // Only checks that no help text appears; what the run shows depends on the host.
    Outcome o = run({path}, {}, true);
    EXPECT_EQ(o.out.find("View, Version"), std::string::npos);
    con->end();
  }
}

TEST_F(Start, ExitProgRestoresTheConsole) {
  // Opens the console first, so the test can see exit_prog close it.
  con->begin();
  try {
    exit_prog(1);
    FAIL() << "exit_prog returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
    EXPECT_TRUE(e.console_restored);
  }
  EXPECT_FALSE(con->active());
}

TEST(Formats, TranslationsMustKeepTheirConversions) {
  struct {
    const char* orig;
    const char* translated;
    bool same;
  } cases[] = {
      {"Can't find file %s\n", "Datei %s nicht gefunden\n", true},
      {"Please insert %s disc #%d.\n\n", "Bitte %s CD Nr. %d einlegen.\n", true},
      {"View, Version %3.2f\r\n", "Version %4.1f", true},
      {"100%% %s", "%s ganz", true},
      {"Can't find file %s\n", "Datei %d\n", false},
      {"Can't find file %s\n", "Datei %s %s\n", false},
      {"Can't find file %s\n", "Datei %n\n", false},
      {"Please insert %s disc #%d.\n", "CD %d von %s", false},
      {"'%c' is not a valid drive.\n", "Laufwerk %*c", false},
      {"%s Bytes", "%ls Bytes", false},
      {"no conversions", "keine %", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.translated);
    EXPECT_EQ(same_conversions(c.orig, c.translated), c.same);
  }
  const char* f = "Can't find file %s\n";
  EXPECT_EQ(tr_fmt(f), f);  // no language on: the text itself
}

}  // namespace
