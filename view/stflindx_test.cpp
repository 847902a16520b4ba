// Tests of the index browser on the scripted console: a small disc in a
// temporary directory mapped to drive D:, keys pressed as a user would, and
// the screen read back at chosen moments.

#include "stflindx.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "capture_test_util.h"
#include "config.h"
#include "display.h"
#include "console.h"
#include "file.h"
#include "host.h"
#include "kb.h"
#include "language.h"
#include "video.h"
#include "view.h"

namespace fs = std::filesystem;

namespace {

// A key of the script that is no key: when the browser reaches it, the next
// hook of the test runs (the screen is then as the user sees it), and the
// key after it is delivered.
constexpr int HOOK = 0x7F00;
// The character attribute that bar_rows looks for in column 0 to decide that a row lies under the
// cursor bar. A row with any other attribute there counts as outside the bar.
constexpr uint8_t BAR = 0x74;

// Scripted console that turns HOOK keys into callbacks. Keys come back in two parts: a zero, then
// a scan code. When the scan code is HOOK's high byte, the front hook is popped and run, and the
// read goes on to the following key, so the browser never sees the HOOK. Any other scan code is
// held back in stash_ and handed out on the next call.
class HookConsole : public host::ScriptedConsole {
 public:
  // Run front to back, one for each HOOK reached. A HOOK met while the queue is empty is swallowed
  // without running anything.
  std::deque<std::function<void()>> hooks;

  int read_key() override {
    // A scan code held back by the previous call goes out first. This completes the zero-then-scan
    // pair that the browser reads for an extended key.
    if (stash_ >= 0) {
      int s = stash_;
      stash_ = -1;
      return s;
    }
    int k = ScriptedConsole::read_key();
    // A nonzero first value is an ordinary key and goes straight through.
    if (k != 0) return k;
    int scan = ScriptedConsole::read_key();
    // HOOK is 0x7F00, so its scan code is 0x7F; comparing against the shifted value picks out
    // exactly that extended key.
    if (scan == (HOOK >> 8)) {
      if (!hooks.empty()) {
        auto h = hooks.front();
        hooks.pop_front();
        h();
      }
      // Reading again delivers the key after the HOOK as the answer to this same call. Two HOOKs
      // in a row run two hooks before any key is returned.
      return read_key();
    }
    // The zero goes out now and the scan code on the next call.
    stash_ = scan;
    return 0;
  }
  // A held-back scan code counts as a waiting key. A caller that polls before reading therefore
  // sees the second half of an extended key as pending.
  bool key_waiting() override { return stash_ >= 0 || ScriptedConsole::key_waiting(); }

 private:
  // -1 means nothing is held back; the comparison in read_key relies on scan codes never being
  // negative.
  int stash_ = -1;
};

// Fixture for every browser test. It installs a HookConsole, resets the keyboard, display, video
// and language state, and builds an empty disc in a fresh temporary directory mapped to drive D:.
// TearDown undoes all of it, so no test sees another test's screens, remembered global-index bar
// or files.
class IndexBrowser : public ::testing::Test {
 protected:
  HookConsole* con = nullptr;
  // The console that was installed before SetUp; TearDown hands it back to host::set_console.
  std::unique_ptr<host::Console> old;
  std::string disc;  // host directory of drive D:
  std::string top;   // temporary directory holding it
  // Running a disc program changes the process's working directory, so SetUp keeps it here and
  // TearDown puts it back.
  fs::path cwd_before;

  void SetUp() override {
    auto c = std::make_unique<HookConsole>();
    con = c.get();
    // set_console returns the console it replaces. con stays a plain pointer into the new console,
    // which the host now owns.
    old = host::set_console(std::move(c));
    kb_reset();
    display_reset();
    video_reset();
    language_reset();
    host::con_text_attr(0x07);
    char tmpl[] = "/tmp/browsertestXXXXXX";
    // A failed ASSERT inside SetUp stops the test before any later step runs against a missing
    // directory.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // The canonical form resolves any symbolic link in the temporary path. This keeps disc
    // identical to what a disc program prints with pwd, which several tests compare against disc
    // character for character.
    top = fs::canonical(tmpl).string();
    disc = top + "/disc";
    fs::create_directories(disc);
    cwd_before = fs::current_path();
    host::map_drive('D', disc);
    config_reset();
    // The browser and the path-resolution tests treat D: as the disc drive. The disc title appears
    // in the title row of the index screens, for instance "Test Disc Directories".
    config.cdrom_drive = 'D';
    snprintf(config.DISC_TITLE, sizeof config.DISC_TITLE, "Test Disc");
    // Clears the global index and its remembered bar, which would otherwise carry over from an
    // earlier test in the same process.
    browser_reset();
    // Video starts only after the scripted console is in place, so the first screen is drawn into
    // it.
    video_init();
  }

  void TearDown() override {
    file_reset();
    display_reset();
    video_done();
    kb_reset();
    language_reset();  // a test may leave a language loaded, even if off
    // The console goes back before the directory and drive mapping are undone. The working
    // directory is restored before remove_all, so the process does not stand inside the tree being
    // removed.
    host::set_console(std::move(old));
    fs::current_path(cwd_before);
    // An empty host directory removes the mapping of D:.
    host::map_drive('D', "");
    config_reset();
    browser_reset();
    language_reset();
    fs::remove_all(top);
  }

  // Writes a file of the disc (path relative to its root, with slashes).
  void write(const std::string& rel, const std::string& content, mode_t mode = 0644,
             const std::string& root = "") {
    // A non-empty root writes the same relative layout into another host directory, such as the
    // second disc of a set.
    fs::path p = fs::path(root.empty() ? disc : root) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    // The mode is applied after writing. A mode of 0 therefore still leaves a file with content
    // that the browser then cannot open, and 0755 makes a shell script runnable.
    chmod(p.c_str(), mode);
  }
  std::string read(const std::string& host_path) {
    // A file that does not exist yields an empty string. A test can then compare a program's
    // record without first checking that the program ran.
    std::ifstream f(host_path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  void keys(const std::vector<int>& k) { con->push_keys(k); }
  // Hooks run in the order they are queued, one per HOOK key of the script. The queue order must
  // follow the order of the HOOKs passed to keys().
  void hook(std::function<void()> f) { con->hooks.push_back(std::move(f)); }
  // A hook that keeps the screen as it is at that moment.
  void snap(std::string& out) {
    // out is captured by reference and filled only when the HOOK is reached, so it must outlive
    // the browse() call.
    hook([this, &out] { out = con->dump(); });
  }

  // r counts from 1, as the tests number screen rows; row_text counts from 0. For an all-blank
  // row, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is "".
  std::string row(int r) const {
    std::string s = con->row_text(r - 1);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  // Rows 2..23 under the cursor bar.
  std::vector<int> bar_rows() const {
    // Only the list area, rows 2 to 23, is searched. Row 1 is the title, and rows 24 and 25 carry
    // the command bars and messages.
    std::vector<int> rows;
    for (int r = 2; r <= 23; ++r)
      if (con->attr_at(r - 1, 0) == BAR) rows.push_back(r);
    return rows;
  }
  // A hook that records the title row and the bar rows.
  void snap_view(std::string& title, std::vector<int>& bar) {
    hook([this, &title, &bar] {
      title = row(1);
      bar = bar_rows();
    });
  }

  // view_index on an index file of the disc.
  void browse(const std::string& path = "D:\\dirs.txt", const std::string& title = "Test Disc Directories") {
    // view_index takes writable buffers, and the path buffer must hold at least 80 characters. A
    // size of 260 leaves room for long paths, and snprintf cuts anything longer instead of
    // overrunning.
    char p[260];
    char t[160];
    snprintf(p, sizeof p, "%s", path.c_str());
    snprintf(t, sizeof t, "%s", title.c_str());
    view_index(p, t);
    // Hooks the screens never reached would outlive what they write into.
    EXPECT_TRUE(con->hooks.empty()) << con->hooks.size() << " hooks not reached";
    // Leftover hooks would otherwise run inside the next browse() and write into variables of a
    // test that has already returned.
    con->hooks.clear();
  }

  // Opens a text file of the disc in the text layer.
  void open_text(const std::string& content) {
    // get_nextword and back_search_dirname read the file currently open in the text layer. Each
    // case therefore writes t.txt and opens it before calling them, then closes it with
    // close_file.
    write("t.txt", content);
    open_file("D:\\t.txt");
  }
};

// Row r of a screen dump ("NN|80 characters|" per row), without the blanks
// at its end.
std::string trimmed_line(const std::string& dump, int r) {
  // The dump holds one line per screen row, in the form "NN|80 characters|". The loop stops on row
  // r, or on the last line when the dump has fewer rows.
  std::istringstream in(dump);
  std::string l;
  for (int i = 1; i <= r && std::getline(in, l); ++i) {
  }
  size_t bar = l.find('|');
  // Takes the 80 characters after the first bar, which drops the closing bar. A line with no bar
  // gives "".
  l = bar == std::string::npos ? "" : l.substr(bar + 1, 80);
  l.erase(l.find_last_not_of(' ') + 1);
  return l;
}

// A title as the title row shows it (without the blanks after it).
std::string centred(const std::string& title) {
  // The title row starts a title of n characters at column 40 - n/2, with integer division: "abc"
  // at 39 and "abcd" at 38, as TitleAndCommandBar checks.
  return std::string(40 - title.size() / 2, ' ') + title;
}

bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

// --------------------------------------------------------- names and paths

TEST_F(IndexBrowser, NameIsTheFirstWordOfTheHeadLine) {
  // The cases pin down the name rules. Leading blanks, tabs and control bytes are skipped, and the
  // comma and other symbols of bytes 33-122 belong to the name. '{', '|', '~', DEL and a control
  // byte end it. Bytes 128-255 are kept, so code page 437 and UTF-8 names both survive. A quoted
  // name runs to the closing quote or the line end. 159 characters are kept; 160 name nothing.
  struct Case {
    std::string line;
    std::string name;
  } cases[] = {
      {"README.TXT    notes\n", "README.TXT"},
      {"\tTABBED.TXT after a tab\n", "TABBED.TXT"},
      {" \b DOC\n", "DOC"},
      {"README.TXT, with a comma\n", "README.TXT,"},
      {"a)b!#$%&'*+-.0:;<=>?@[]^_`z rest\n", "a)b!#$%&'*+-.0:;<=>?@[]^_`z"},
      {"pkg/sub/file.zip\n", "pkg\\sub\\file.zip"},
      {"name{x\n", "name"},
      {"a|b\n", "a"},
      {"abc~\n", "abc"},
      {"x\x7fy\n", "x"},
      {"caf\x82.txt code page 437\n", "caf\x82.txt"},
      {"caf\xc3\xa9.txt UTF-8\n", "caf\xc3\xa9.txt"},
      {"\"my notes.txt\"  quoted, with a blank\n", "my notes.txt"},
      {"  \"a dir/b {c}.txt\"x\n", "a dir\\b {c}.txt"},
      {"\"unclosed name\n", "unclosed name"},
      {"\"\" empty\n", ""},
      {"ctl\x01x\n", "ctl"},
      {"\n", ""},
      {"", ""},
      {std::string(159, 'n') + "\n", std::string(159, 'n')},
      {std::string(160, 'n') + "\n", ""},
  };
  for (const auto& c : cases) {
    open_text(c.line);
    EXPECT_EQ(get_nextword(0), c.name) << "line: " << c.line;
    close_file();
  }
  // "NAME\n" is five bytes long, so offset 6 lies past its end and -1 before its start; both give
  // "".
  open_text("NAME\n");
  EXPECT_EQ(get_nextword(-1), "");
  EXPECT_EQ(get_nextword(6), "");
}

TEST_F(IndexBrowser, FullPathOfTheThreeNameForms) {
  // One trailing backslash is dropped from both name and path: "DOOM\" gives E:\GAMES\DOOM. Of a
  // doubled one, a single backslash stays: "A\\" gives E:\GAMES\A\. A lone "\" or "/" means the
  // drive root. A bare drive "E:" used as the directory resolves at its root. An empty name gives
  // an empty path.
  struct Case {
    const char* dir;
    const char* name;
    const char* path;
    const char* name_after;
  } cases[] = {
      {"E:\\GAMES\\00_index.txt", "DOOM\\", "E:\\GAMES\\DOOM", "DOOM"},
      {"E:\\GAMES\\00_index.txt", "DOOM", "E:\\GAMES\\DOOM", "DOOM"},
      {"E:\\GAMES\\00_index.txt", "\\UTIL\\ZIP.EXE", "E:\\UTIL\\ZIP.EXE", "\\UTIL\\ZIP.EXE"},
      {"E:\\GAMES\\00_index.txt", "F:\\X.TXT", "F:\\X.TXT", "F:\\X.TXT"},
      {"E:\\GAMES\\00_index.txt", "pkg/sub/file.zip", "E:\\GAMES\\pkg\\sub\\file.zip",
       "pkg\\sub\\file.zip"},
      {"E:\\GAMES\\00_index.txt", "A\\\\", "E:\\GAMES\\A\\", "A\\"},
      {"E:\\GAMES\\00_index.txt", "\\", "E:\\", "\\"},
      {"E:\\GAMES\\00_index.txt", "/", "E:\\", "\\"},
      {"E:\\dirs.txt", "GAMES/", "E:\\GAMES", "GAMES"},
      {"E:\\DOS\\UTIL\\", "X.TXT", "E:\\DOS\\UTIL\\X.TXT", "X.TXT"},
      {"E:\\DOS\\UTIL\\", "\\Y.TXT", "E:\\Y.TXT", "\\Y.TXT"},
      {"E:", "X.TXT", "E:\\X.TXT", "X.TXT"},
      {"E:", "\\X\\Y.TXT", "E:\\X\\Y.TXT", "\\X\\Y.TXT"},
      {"E:\\GAMES\\00_index.txt", "", "", ""},
  };
  for (const auto& c : cases) {
    ResolvedName entry = construct_path(c.dir, c.name);
    EXPECT_EQ(entry.path, c.path) << c.dir << " + " << c.name;
    EXPECT_EQ(entry.name, c.name_after) << c.name;
  }
  // A path that does not fit a path buffer names nothing.
  EXPECT_EQ(construct_path("E:\\GAMES\\00_index.txt", std::string(155, 'x')).path, "");
  EXPECT_EQ(construct_path("E:\\GAMES\\00_index.txt", std::string(151, 'x')).path, "");
  EXPECT_EQ(construct_path("E:\\GAMES\\00_index.txt", std::string(150, 'x')).path,
            "E:\\GAMES\\" + std::string(150, 'x'));
}

TEST_F(IndexBrowser, HeaderDirectoryOfAGlobalIndexEntry) {
  // The entry is the line beginning with ENTRY.
  struct Case {
    // A header is a line starting with "path:", in any case, followed by exactly one blank. No
    // blank, two blanks or a prefix such as "xpath:" make it an ordinary line, and the search goes
    // on upward. The nearest header wins; slashes become backslashes, leading and trailing
    // backslashes are added, and "\r\n" ends are handled. The text after "path: " may be 77
    // characters long, with or without a leading backslash. At 78 the entries are too long, even
    // when a header further up would serve.
    std::string text;
    std::string dir;
    bool too_long = false;  // the entries below name nothing
  } cases[] = {
      {"path: \\DOS\\UTIL\nENTRY x\n", "\\DOS\\UTIL\\"},
      {"intro\npath: \\DOS\\UTIL\\\nA\nB\n | more\nENTRY\n", "\\DOS\\UTIL\\"},
      {"x\nPath: \\DOS\nENTRY\n", "\\DOS\\"},
      {"PATH: dos/util\nENTRY\n", "\\dos\\util\\"},
      {"path: \\A\nENTRY\n", "\\A\\"},
      {"path: \\\nENTRY\n", "\\"},
      {"path: \\ONE\npath: \\TWO\nENTRY\n", "\\TWO\\"},
      {"path: \\TOP\nx\npath:\\DOS\nENTRY\n", "\\TOP\\"},
      {"path: \\TOP\npath:  \\DOS\nENTRY\n", "\\TOP\\"},
      {"path: \\TOP\nxpath: \\NO\nENTRY\n", "\\TOP\\"},
      {"intro\nENTRY\n", ""},
      {"path:\\NO\nENTRY\n", ""},
      {"path: \\TOP\r\nx\r\nENTRY\r\n", "\\TOP\\"},
      {"path: " + std::string(77, 'd') + "\nENTRY\n", "\\" + std::string(77, 'd') + "\\"},
      {"path: \\TOP\npath: " + std::string(78, 'd') + "\nENTRY\n", "", true},
      {"path: \\" + std::string(77, 'd') + "\nENTRY\n", "", true},
  };
  for (const auto& c : cases) {
    open_text(c.text);
    // The offset of the entry's head line within the file, the kind of offset the browser passes
    // for the line under its bar.
    long at = static_cast<long>(c.text.find("ENTRY"));
    HeaderDir header = back_search_dirname(at);
    EXPECT_EQ(header.path, c.dir) << c.text;
    EXPECT_EQ(header.too_long, c.too_long) << c.text;
    close_file();
  }
  open_text("path: \\A\nENTRY\n");
  // Offsets before the start or beyond the end of the file give no header and no too_long mark.
  for (long outside : {-1L, 1000L}) {
    HeaderDir header = back_search_dirname(outside);
    EXPECT_EQ(header.path, "") << outside;
    EXPECT_FALSE(header.too_long) << outside;
  }
}

// ------------------------------------------------------ walking the disc

class IndexWalk : public IndexBrowser {
 protected:
  void SetUp() override {
    IndexBrowser::SetUp();
    // The directory list has nine entries. GAMES spans rows 3 and 4 because the line after it
    // starts with blanks and "|", which makes it part of the entry above, so the bar covers both
    // rows. The empty line is an entry of its own. UTIL, GAMES and GAMES\DOOM carry indexes;
    // EMPTYDIR has none, and EMPTYIDX has an empty one.
    write("dirs.txt",
          "UTIL          tools\n"
          "GAMES\\        games\n"
          "              | a second line\n"
          "MISSING       not on the disc\n"
          "README.TXT, with a comma after the name\n"
          "EMPTYDIR      a directory without an index\n"
          "\n"
          "*.TXT         a pattern\n"
          "EMPTYIDX      a directory whose index is empty\n");
    write("README.TXT", "readme\n");
    write("A.TXT", "a\n");
    write("UTIL/00_index.txt", "ZIP.EXE  the archiver\n");
    write("UTIL/ZIP.EXE", "MZ");
    write("GAMES/00_index.txt",
          "DOOM\\      shareware\n"
          "README.TXT notes\n"
          "           | more notes\n"
          "\\UTIL\\NOTES.TXT  elsewhere\n");
    write("UTIL/NOTES.TXT", "notes\n");
    write("GAMES/README.TXT", "hello games\n");
    write("GAMES/DOOM/00_index.txt", "DOOM.WAD data\n");
    write("GAMES/DOOM/DOOM.WAD", "wad\n");
    fs::create_directories(disc + "/EMPTYDIR");
    write("EMPTYIDX/00_index.txt", "");
  }
};

TEST_F(IndexWalk, InAndOutWithTheBarBackOnTheSameEntry) {
  std::string t1, t2, t3, t4, t5, t6;
  std::vector<int> b1, b3, b5, b6;
  // Down and Enter open GAMES with the bar on DOOM (row 2), and Enter opens DOOM. Esc returns with
  // the bar still on row 2. Down and Enter view README.TXT, and Esc returns with the bar on
  // README.TXT and its continuation line, rows 3 and 4. The last Esc returns to the list with the
  // bar on GAMES, rows 3 and 4.
  keys({KEY_DOWN, KEY_ENTER, HOOK, KEY_ENTER, HOOK, KEY_ESC, HOOK, KEY_DOWN, KEY_ENTER, HOOK,
        KEY_ESC, HOOK, KEY_ESC, HOOK, KEY_ESC});
  snap_view(t1, b1);
  std::vector<int> b2;
  snap_view(t2, b2);
  snap_view(t3, b3);
  std::vector<int> b4;
  snap_view(t4, b4);
  snap_view(t5, b5);
  snap_view(t6, b6);
  browse();
  // No keys left means every key of the script was read: no screen closed early and swallowed the
  // rest, and none stopped before the last Esc.
  EXPECT_EQ(con->keys_left(), 0u);
  EXPECT_EQ(t1, centred("Directory D:\\GAMES\\"));
  EXPECT_EQ(b1, (std::vector<int>{2}));
  EXPECT_TRUE(contains(t2, "Directory D:\\GAMES\\DOOM\\")) << t2;
  EXPECT_TRUE(contains(t3, "Directory D:\\GAMES\\")) << t3;
  EXPECT_EQ(b3, (std::vector<int>{2}));
  EXPECT_TRUE(contains(t4, "D:\\GAMES\\README.TXT")) << t4;
  EXPECT_TRUE(contains(t5, "Directory D:\\GAMES\\")) << t5;
  EXPECT_EQ(b5, (std::vector<int>{3, 4}));
  EXPECT_TRUE(contains(t6, "Test Disc Directories")) << t6;
  EXPECT_EQ(b6, (std::vector<int>{3, 4}));
}

TEST_F(IndexWalk, RootedNameLeadsToAnotherDirectory) {
  std::string t;
  std::vector<int> b;
  // Inside GAMES the bar moves by entries, not rows. From DOOM (row 2), one Down reaches
  // README.TXT (rows 3-4) and the next reaches \UTIL\NOTES.TXT (row 5). That rooted name resolves
  // at the root of D:.
  keys({KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER, HOOK, KEY_ESC, KEY_ESC, KEY_ESC});
  snap_view(t, b);
  browse();
  EXPECT_TRUE(contains(t, "Viewfile: D:\\UTIL\\NOTES.TXT")) << t;
  EXPECT_EQ(con->keys_left(), 0u);
}

TEST_F(IndexWalk, EntriesThatNameNothingChangeNothing) {
  // Rows of the entries in dirs.txt, counted in Down presses from the top.
  struct Case {
    // From the top, 2 Downs reach MISSING, 3 README.TXT with its comma, 4 EMPTYDIR, 5 the empty
    // line and 6 the pattern. None of Enter, line feed, C, c, V or v changes the screen on these
    // entries. GAMES takes two rows, so entry n (n ≥ 2) sits on row 3 + n; MISSING is on row 5.
    int downs;
    const char* what;
  } cases[] = {
      {2, "missing file"}, {3, "comma after the name"}, {4, "directory without index"},
      {5, "empty line"},   {6, "wildcard pattern"},
  };
  for (const auto& c : cases) {
    std::vector<int> k(c.downs, KEY_DOWN);
    for (int key : std::initializer_list<int>{KEY_ENTER, int('\n'), int('C'), int('c'), int('V'), int('v'), HOOK, KEY_ESC})
      k.push_back(key);
    keys(k);
    std::string title;
    std::vector<int> bar;
    std::string screen;
    hook([&] {
      title = row(1);
      bar = bar_rows();
      screen = con->dump();
    });
    browse();
    EXPECT_EQ(con->keys_left(), 0u) << c.what;
    EXPECT_TRUE(contains(title, "Test Disc Directories")) << c.what << "\n" << screen;
    ASSERT_FALSE(bar.empty()) << c.what;
    EXPECT_EQ(bar.front(), 3 + c.downs) << c.what << "\n" << screen;
  }
}

TEST_F(IndexWalk, EmptyIndexFile) {
  std::string title;
  std::vector<int> bar;
  // Seven Downs reach EMPTYIDX, and Enter opens its empty index. On that empty screen Enter, C, V
  // and space each do nothing, so the hook still finds its title; two Escs then leave both
  // screens.
  keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ENTER, 'C', 'V', ' ', HOOK, KEY_ESC, KEY_ESC});
  snap_view(title, bar);
  browse();
  EXPECT_EQ(con->keys_left(), 0u);
  EXPECT_TRUE(contains(title, "Directory D:\\EMPTYIDX\\")) << title;
}

TEST_F(IndexWalk, AltXAndCtrlCEndTheProgramFromAnyDepth) {
  struct Case {
    // Alt-X or Ctrl-C on any screen comes out of view_index as a ProgramExit with status 1 and the
    // console restored. In the third case two Enters lead through GAMES into DOOM; in the fourth,
    // Down and Enter reach the viewer of README.TXT.
    std::vector<int> keys;
    const char* where;
  } cases[] = {
      {{KEY_ALT_X}, "directory list"},
      {{KEY_CTRL_C}, "directory list, Ctrl-C"},
      {{KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_ALT_X}, "two screens deep"},
      {{KEY_DOWN, KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ALT_X}, "in the viewer"},
      {{KEY_ALT_G, KEY_ALT_X}, "global index"},
  };
  // Gives Alt-G a global index to open, so the last case ends inside it.
  write("00global.txt", "README.TXT\n");
  for (const auto& c : cases) {
    keys(c.keys);
    try {
      browse();
      ADD_FAILURE() << c.where << ": the program did not end";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1) << c.where;
      EXPECT_TRUE(e.console_restored) << c.where;
    }
    EXPECT_EQ(con->keys_left(), 0u) << c.where;
    // The exit restored the console, so video is started again before the next case draws.
    video_init();
  }
}

TEST_F(IndexWalk, SpaceIsPageDown) {
  std::string index;
  // Sixty one-row entries, F101 to F160, are more than the 22 rows of the list area, so a page
  // down moves the top row away from F101.
  for (int i = 1; i <= 60; ++i) index += "F" + std::to_string(100 + i) + "  entry\n";
  write("dirs.txt", index);
  std::string before, after;
  keys({HOOK, ' ', HOOK, KEY_ESC});
  hook([&] { before = row(2); });
  hook([&] { after = row(2); });
  browse();
  EXPECT_EQ(before.substr(0, 4), "F101");
  EXPECT_NE(after.substr(0, 4), "F101");
  EXPECT_EQ(con->keys_left(), 0u);
}

TEST_F(IndexWalk, ScrolledListComesBackAsItWasLeft) {
  // Sixty entries, every one a directory with its own index.
  std::string index;
  // Sixty directories, D101 to D160, each with an index, so Enter opens a screen on whichever
  // entry the bar ends on.
  for (int i = 1; i <= 60; ++i) {
    std::string name = "D" + std::to_string(100 + i);
    index += name + "  entry\n";
    write(name + "/00_index.txt", "INSIDE\n");
  }
  write("dirs.txt", index);
  std::string top_left, bar_left, top_back, bar_back, inside;
  std::vector<int> rows_left, rows_back, b;
  // Space pages down, three Downs move the bar, Enter opens the directory under it and Esc
  // returns. The first hook records the top row and the bar row; the last checks that both are
  // restored.
  keys({' ', KEY_DOWN, KEY_DOWN, KEY_DOWN, HOOK, KEY_ENTER, HOOK, KEY_ESC, HOOK, KEY_ESC});
  hook([&] {
    top_left = row(2);
    rows_left = bar_rows();
    // The first four characters of the bar's row are the directory name, which the next screen's
    // title is expected to contain.
    bar_left = rows_left.empty() ? "" : row(rows_left.front());
  });
  snap_view(inside, b);
  hook([&] {
    top_back = row(2);
    rows_back = bar_rows();
    bar_back = rows_back.empty() ? "" : row(rows_back.front());
  });
  browse();
  EXPECT_NE(top_left.substr(0, 4), "D101");
  ASSERT_EQ(rows_left.size(), 1u);
  EXPECT_TRUE(contains(inside, "Directory D:\\" + bar_left.substr(0, 4) + "\\")) << inside;
  EXPECT_EQ(top_back, top_left);
  EXPECT_EQ(rows_back, rows_left);
  EXPECT_EQ(bar_back, bar_left);
  EXPECT_EQ(con->keys_left(), 0u);
}

TEST_F(IndexWalk, HelpScreensListTheKeys) {
  struct Case {
    int key;
  } cases[] = {{'?'}, {'h'}, {'H'}};
  for (const auto& c : cases) {
    std::string help, after;
    // The help screen waits for any key: 'x' dismisses it and the index screen is redrawn, then
    // Esc leaves.
    keys({c.key, HOOK, 'x', HOOK, KEY_ESC});
    snap(help);
    snap(after);
    browse();
    for (const char* line : {"View, Version 2.32", "File Index Menu:", "Up Arrow    - Prev line.",
                             "End         - Jump to end of list.",
                             "Enter       - Select file, or enter directory.",
                             "Alt-G       - Toggle between directory and global indexing methods.",
                             "C           - Copy file.",
                             "F7          - Look up occurrences of a word on the entire CDROM.",
                             "Alt-X       - Exit the view program."})
      EXPECT_TRUE(contains(help, line)) << line << "\n" << help;
    EXPECT_EQ(trimmed_line(help, 25), "Press any key to continue...");
    EXPECT_TRUE(contains(trimmed_line(after, 1), "Test Disc Directories")) << after;
    EXPECT_EQ(con->keys_left(), 0u);
  }
  // The help of the index of uncompressed contents.
  std::string help;
  // help_scrn is called directly. The HOOK ahead of 'x' runs while it waits for its key, so the
  // dump shows the help screen.
  keys({HOOK, 'x'});
  snap(help);
  help_scrn(2);
  EXPECT_TRUE(contains(help, "Enter       - View a text file, or executes a program.")) << help;
  EXPECT_TRUE(contains(help, "Alt-R       - Remove the current directory.")) << help;
  EXPECT_TRUE(contains(help, "F7          - Look up occurrences")) << help;
  // The help for uncompressed contents has no global index, so it does not list Alt-G.
  EXPECT_FALSE(contains(help, "Alt-G")) << help;
}

TEST_F(IndexBrowser, TitleAndCommandBar) {
  struct Case {
    // Titles up to 80 characters are centred. A longer title shows "..." followed by its last 77
    // characters, 80 in all.
    std::string title;
    int col;
    std::string shown;
  } cases[] = {
      {"abc", 39, "abc"},
      {"abcd", 38, "abcd"},
      {"", 40, ""},
      {std::string(80, 't'), 0, std::string(80, 't')},
      // Longer than the row: its end.
      {std::string(30, 'h') + std::string(77, 't'), 0, "..." + std::string(77, 't')},
  };
  for (const auto& c : cases) {
    init_scrn(c.title.c_str(), FALSE);
    std::string r1 = con->row_text(0);
    // The expected row is the title after its blanks, padded and cut to exactly 80 columns.
    EXPECT_EQ(r1, (std::string(c.col, ' ') + c.shown + std::string(80, ' ')).substr(0, 80));
    EXPECT_EQ(con->attr_at(0, 0), 0x1A);
    EXPECT_EQ(con->attr_at(0, 79), 0x1A);
  }
  init_scrn("t", FALSE);
  EXPECT_EQ(row(25).substr(0, 66), " <Enter>-Select  <F7>-Word Lookup  <C>-Copy  <Alt-G>-Swtch Index  ");
  // Keys in their angle brackets light green, the rest bright white.
  EXPECT_EQ(con->attr_at(24, 1), 0x1A);  // <
  EXPECT_EQ(con->attr_at(24, 7), 0x1A);  // >
  EXPECT_EQ(con->attr_at(24, 8), 0x1F);  // -
  EXPECT_EQ(con->attr_at(24, 0), 0x1F);
  // Row 24 holds a second command bar.
  EXPECT_TRUE(contains(row(24), "<S>-Srch")) << row(24);
  // TRUE selects the command bar of the index of uncompressed contents.
  init_scrn("t", TRUE);
  EXPECT_EQ(row(25).substr(0, 66), " <Enter>-View File/Exec Program <Alt-R>-Remove Current Directory  ");
}

// ---------------------------------------------------------- file actions

class IndexAction : public IndexBrowser {
 protected:
  std::string marks;  // host directory the disc's programs write into

  void SetUp() override {
    IndexBrowser::SetUp();
    marks = top + "/marks";
    fs::create_directories(marks);
    // Each of the disc's two programs records its arguments in a file under marks. SHOW.SH records
    // its working directory, argument count and first argument. LISTER.SH records its count and
    // first two arguments, then prints a line. cdrom.cfg names LISTER.SH as the ZIP program and
    // SHOW.SH as the program for ".dat" files.
    write("TOOLS/SHOW.SH",
          "#!/bin/sh\nprintf '%s|%s|%s' \"$(pwd)\" \"$#\" \"$1\" > '" + marks + "/show'\n", 0755);
    write("TOOLS/LISTER.SH",
          "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > '" + marks + "/list'\n"
          "echo listed\n",
          0755);
    configure("UNZIP_PROG \"\\TOOLS\\LISTER.SH\"\n"
              "EXT \".dat\" \"\\TOOLS\\SHOW.SH\"\n");
    // Drive D: and its root are made current, so each test can check that the current directory is
    // the same after a program has run.
    host::set_current_drive('D');
    host::set_current_dir("D:\\");
  }

  // The disc's cdrom.cfg: its title and the given lines, read in.
  void configure(const std::string& lines) {
    // Each call writes a fresh cdrom.cfg, so only the last configured lines hold. load_config's
    // messages on stdout are captured and dropped.
    write("cdrom.cfg", "DISC_TITLE \"Test Disc\"\n" + lines);
    testing::internal::CaptureStdout();
    load_config('D', nullptr);
    testing::internal::GetCapturedStdout();
  }

  // A disc program that records its working directory and its run.
  std::string recorder(const std::string& mark, const char* extra = "") {
    // The script writes its working directory into marks/<mark>; extra adds commands after that.
    return "#!/bin/sh\npwd > '" + marks + "/" + mark + "'\n" + extra;
  }

  // Names of files anywhere below top whose name begins with "pwned".
  std::vector<std::string> pwned() {
    // A file named pwned* would show that a name or configured word reached a shell as a command.
    // The search covers the whole temporary tree and also the process's working directory, where
    // such a command would create the file too.
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(top))
      if (e.path().filename().string().rfind("pwned", 0) == 0) out.push_back(e.path());
    for (auto& e : fs::directory_iterator(fs::current_path()))
      if (e.path().filename().string().rfind("pwned", 0) == 0) out.push_back(e.path());
    return out;
  }
};

TEST_F(IndexAction, ProgramRunsInItsOwnDirectory) {
  write("dirs.txt", "BIN\\RUN.BAT  a program\n");
  // The sleep makes the program run for more than two seconds.
  write("BIN/RUN.BAT", recorder("run", "sleep 2.1\n"), 0755);
  keys({KEY_ENTER, KEY_ESC});
  auto start = std::chrono::steady_clock::now();
  browse();
  auto took = std::chrono::steady_clock::now() - start;
  // pwd shows that the program ran in the host directory of D:\BIN, yet afterwards the current DOS
  // directory is back at D:\.
  EXPECT_EQ(read(marks + "/run"), disc + "/BIN\n");
  EXPECT_EQ(host::current_dos_dir(), "D:\\");
  // It ran longer than two seconds: no pause, and the Esc after it was kept.
  EXPECT_LT(took, std::chrono::milliseconds(4800));
  EXPECT_EQ(con->keys_left(), 0u);
}

TEST_F(IndexAction, ProgramOnAnotherDriveRunsInItsDirectoryToo) {
  write("dirs.txt", "BIN\\RUN.BAT  a program\n");
  write("BIN/RUN.BAT", recorder("run", "sleep 2.1\n"), 0755);
  fs::create_directories(top + "/edrive/WORK");
  // E: becomes current with its own directory. After the run E:\WORK is current again, while drive
  // D: keeps BIN as its current directory from the run.
  host::map_drive('E', top + "/edrive");
  host::set_current_drive('E');
  host::set_current_dir("E:\\WORK");
  keys({KEY_ENTER, KEY_ESC});
  browse();
  EXPECT_EQ(read(marks + "/run"), disc + "/BIN\n");
  EXPECT_EQ(host::current_dos_dir(), "E:\\WORK");
  EXPECT_EQ(host::current_dir('D'), "BIN");
  // TearDown unmaps only D:, so this test restores the working directory and removes the E:
  // mapping itself.
  fs::current_path(cwd_before);
  host::map_drive('E', "");
}

TEST_F(IndexAction, ProgramThatEndsAtOnceGetsAPauseAndLosesTheKeysTyped) {
  // Two 512-byte executable images. Both start with "MZ" and hold 0x40 at 0x18 and 0x80 at 0x3C;
  // they differ only at 0x80-0x81, with "NE" in one and "NX" in the other. The browser reports the
  // first as a Windows program and not the second.
  std::string ne(512, '\0');
  ne[0] = 'M';
  ne[1] = 'Z';
  ne[0x18] = 0x40;
  ne[0x3C] = static_cast<char>(0x80);
  ne[0x80] = 'N';
  ne[0x81] = 'E';
  std::string mz = ne;
  mz[0x81] = 'X';
  struct Case {
    const char* name;
    std::string content;
    bool windows;
  } cases[] = {
      {"WIN.EXE", ne, true},
      {"DOS.EXE", mz, false},
  };
  for (const auto& c : cases) {
    write("dirs.txt", std::string(c.name) + "  a program\n");
    // Mode 0644 leaves the files without execute permission, so neither starts and each run ends
    // at once.
    write(c.name, c.content, 0644);
    // After a run that ends at once, the browser pauses and then discards the keys typed
    // meanwhile. 'q', 'q' and Esc are all lost, the script runs dry, and the scripted console
    // throws ScriptExhausted.
    keys({KEY_ENTER, 'q', 'q', KEY_ESC});
    testing::internal::CaptureStdout();
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(browse(), host::ScriptExhausted) << c.name;
    auto took = std::chrono::steady_clock::now() - start;
    std::string out = testing::internal::GetCapturedStdout();
    // The measured pause lasts at least 2.9 seconds.
    EXPECT_GE(took, std::chrono::milliseconds(2900)) << c.name;
    EXPECT_EQ(con->keys_left(), 0u) << c.name;
    EXPECT_EQ(contains(out, std::string("File D:\\") + c.name + " is a windows program.\n"), c.windows)
        << out;
    EXPECT_EQ(contains(out, "Please run this program through File Manager in Windows.\n"), c.windows)
        << out;
    EXPECT_EQ(host::current_dos_dir(), "D:\\");
    video_init();
  }
}

TEST_F(IndexAction, SelfExtractingArchiveIsNotRun) {
  // A shell script with "PKWARE" at offset 50: as ".exe" an archive, as
  // ".com" a program.
  std::string script = "#!/bin/sh\n";
  // "#!/bin/sh\n" is 10 bytes. A '#', 38 dashes and a newline bring the script to 50 bytes, so
  // "PKWARE" starts at offset 50, as the assertion checks.
  script += "#" + std::string(50 - script.size() - 2, '-') + "\n";
  script += "PKWARE=1\necho ran > '" + marks + "/sfx'\nsleep 2.1\n";
  ASSERT_EQ(script.substr(50, 6), "PKWARE");
  write("dirs.txt", "SFX.EXE  archive\nSFX.COM  program\n");
  write("SFX.EXE", script, 0755);
  write("SFX.COM", script, 0755);
  std::string dialogue;
  // Enter on SFX.EXE opens the unzip dialogue instead of running it. Esc there and Esc on the list
  // end the first browse; the second browse runs SFX.COM.
  keys({KEY_ENTER, HOOK, KEY_ESC, KEY_ESC});
  snap(dialogue);
  browse();
  EXPECT_TRUE(contains(dialogue, "Unzip: Destination Query")) << dialogue;
  EXPECT_FALSE(fs::exists(marks + "/sfx"));
  keys({KEY_DOWN, KEY_ENTER, KEY_ESC});
  browse();
  EXPECT_EQ(read(marks + "/sfx"), "ran\n");
}

TEST_F(IndexAction, ConfiguredProgramOpensTheFile) {
  write("dirs.txt", "DATA\\X.DAT  data\n");
  write("DATA/X.DAT", "data\n");
  // The current directory before the run is D:\DATA. The configured program still runs in its own
  // directory, TOOLS, and gets the file's host path as its only argument. 'k' answers the pause
  // after the program ends at once.
  host::set_current_dir("D:\\DATA");
  keys({KEY_ENTER, 'k', KEY_ESC});
  browse();
  EXPECT_EQ(read(marks + "/show"), disc + "/TOOLS|1|" + disc + "/DATA/X.DAT");
  EXPECT_EQ(host::current_dos_dir(), "D:\\DATA");
  EXPECT_EQ(con->keys_left(), 0u);
}

TEST_F(IndexAction, VListsAZipArchive) {
  write("dirs.txt", "ARC\\SAMPLE.ZIP  archive\nREADME.TXT  text\nARC  directory\n");
  write("ARC/SAMPLE.ZIP", "PK");
  write("README.TXT", "text\n");
  std::string listing, after;
  // V on the ZIP entry runs LISTER.SH with "-l" and the archive's host path. Its output stays on
  // screen under a heading until 'k', and then the index is redrawn.
  keys({'V', HOOK, 'k', HOOK, KEY_ESC});
  snap(listing);
  snap(after);
  testing::internal::CaptureStdout();
  browse();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(read(marks + "/list"), "2|-l|" + disc + "/ARC/SAMPLE.ZIP");
  EXPECT_TRUE(contains(listing, "Contents of zipped file D:\\ARC\\SAMPLE.ZIP:")) << listing;
  EXPECT_TRUE(contains(listing, "Press any key to continue...")) << listing;
  EXPECT_TRUE(contains(trimmed_line(after, 1), "Test Disc Directories")) << after;

  // V on a text file or a directory, C on a directory: nothing.
  fs::remove(marks + "/list");
  std::string t1;
  std::vector<int> b1;
  // Down to README.TXT and 'v', then Down to ARC and 'V', 'C' and 'c'. None of them opens
  // anything, and the bar stays on ARC, row 4.
  keys({KEY_DOWN, 'v', KEY_DOWN, 'V', 'C', 'c', HOOK, KEY_ESC});
  snap_view(t1, b1);
  browse();
  EXPECT_FALSE(fs::exists(marks + "/list"));
  EXPECT_TRUE(contains(t1, "Test Disc Directories")) << t1;
  EXPECT_EQ(b1, (std::vector<int>{4}));
  EXPECT_EQ(con->keys_left(), 0u);

  // C on a file opens the copy dialogue; Esc there returns to the index.
  std::string copy;
  // C on SAMPLE.ZIP opens the copy dialogue showing the file's path. Esc closes it, and the bar is
  // still on row 2.
  keys({'C', HOOK, KEY_ESC, HOOK, KEY_ESC});
  snap(copy);
  snap_view(t1, b1);
  browse();
  EXPECT_TRUE(contains(copy, "Copy: Destination Query")) << copy;
  EXPECT_TRUE(contains(copy, "D:\\ARC\\SAMPLE.ZIP")) << copy;
  EXPECT_TRUE(contains(t1, "Test Disc Directories")) << t1;
  EXPECT_EQ(b1, (std::vector<int>{2}));
}

TEST_F(IndexAction, NamesReachTheShellOnlyAsQuotedArguments) {
  struct Case {
    // Each name holds shell syntax that would create a pwned file if it were interpreted. The
    // program must receive the full host path as one argument, and no pwned file may appear
    // anywhere.
    std::string name;
    int key;
    std::string mark;  // the one program's record of its arguments
  } cases[] = {
      {"$(touch$IFS'pwned1').dat", KEY_ENTER, "show"},
      {"a;touch$IFS'pwned2';.dat", KEY_ENTER, "show"},
      {"`touch$IFS'pwned3'`.dat", KEY_ENTER, "show"},
      {"a&&touch$IFS'pwned4'&.dat", KEY_ENTER, "show"},
      {"$(touch$IFS'pwned5').zip", 'V', "list"},
      {"x>pwned6.zip", 'V', "list"},
  };
  for (const auto& c : cases) {
    fs::remove(marks + "/show");
    fs::remove(marks + "/list");
    write("dirs.txt", c.name + "   an entry\n");
    write(c.name, "x\n");
    // The key acts on the only entry, 'k' answers the pause after the program, and Esc leaves the
    // list.
    keys({c.key, 'k', KEY_ESC});
    testing::internal::CaptureStdout();
    browse();
    testing::internal::GetCapturedStdout();
    std::string got = read(marks + "/" + c.mark);
    std::string path = disc + "/" + c.name;
    if (c.mark == "show")
      EXPECT_EQ(got, disc + "/TOOLS|1|" + path) << c.name;
    else
      EXPECT_EQ(got, "2|-l|" + path) << c.name;
    EXPECT_EQ(pwned(), std::vector<std::string>{}) << c.name;
  }
  // A disc program with such a name runs itself and nothing else.
  std::string name = "x;touch$IFS'pwned7';.bat";
  write("dirs.txt", name + "  a program\n");
  write(name, recorder("prog", "sleep 2.1\n"), 0755);
  keys({KEY_ENTER, KEY_ESC});
  browse();
  EXPECT_EQ(read(marks + "/prog"), disc + "\n");
  EXPECT_EQ(pwned(), std::vector<std::string>{});
}

TEST_F(IndexAction, ConfiguredProgramWordsReachTheShellOnlyAsArguments) {
  // A configured command line is split at blanks into words that reach the program as arguments.
  // SHOW.SH gets its two words and the file's path: 3 arguments, the first being
  // "a;touch$IFS'pwned9'". LISTER.SH gets its word, then "-l", then the archive's path. The
  // backquoted word also arrives as one plain argument.
  configure("UNZIP_PROG \"\\TOOLS\\LISTER.SH $(touch$IFS'pwned8')\"\n"
            "EXT \".dat\" \"\\TOOLS\\SHOW.SH a;touch$IFS'pwned9' `touch$IFS'pwned10'`\"\n");
  write("dirs.txt", "X.DAT  data\nA.ZIP  archive\n");
  write("X.DAT", "x\n");
  write("A.ZIP", "PK");
  keys({KEY_ENTER, 'k', KEY_DOWN, 'V', 'k', KEY_ESC});
  testing::internal::CaptureStdout();
  browse();
  testing::internal::GetCapturedStdout();
  // SHOW.SH records its working directory, $# and $1; LISTER.SH $#, $1, $2.
  EXPECT_EQ(read(marks + "/show"), disc + "/TOOLS|3|a;touch$IFS'pwned9'");
  EXPECT_EQ(read(marks + "/list"), "3|$(touch$IFS'pwned8')|-l");
  EXPECT_EQ(pwned(), std::vector<std::string>{});
  EXPECT_EQ(con->keys_left(), 0u);
}

TEST_F(IndexAction, EnterActsByTheKindOfTheEntry) {
  // ".arj" gets a program for uncompressing, and the cases show Enter does not use it to open or
  // list the archive.
  configure("UNCOMPRESS \".arj\" \"\\TOOLS\\LISTER.SH x\"\n");
  write("dirs.txt",
        "DATA\\NOTES.XYZ  no rule knows it\n"
        ".hidden         a hidden file\n"
        "PACK.ZIP        a directory with an archive's ending\n"
        "ARC\\OLD.ARJ     an archive with a configured program\n"
        "DOCS            a directory\n"
        "ARC\\NEW.ZIP     a ZIP archive\n");
  write("DATA/NOTES.XYZ", "notes\n");
  write(".hidden", "secret\n");
  write("PACK.ZIP/00_index.txt", "INSIDE\n");
  write("ARC/OLD.ARJ", "arj\n");
  write("ARC/NEW.ZIP", "PK");
  write("DOCS/00_index.txt", "README\n");
  // An unknown ending and a hidden file open in the viewer. A name ending in ".ZIP" opens the
  // unzip dialogue even when it is a directory with its own index, and ".ARJ" and ".ZIP" files
  // open it too. DOCS opens as a directory. Every entry is one row, so the bar comes back on row 2
  // + downs.
  struct Case {
    int downs;
    const char* shows;  // on the screen after Enter
  } cases[] = {
      {0, "Viewfile: D:\\DATA\\NOTES.XYZ"},
      {1, "Viewfile: D:\\.hidden"},
      {2, "Unzip: Destination Query"},
      {3, "Unzip: Destination Query"},
      {4, "Directory D:\\DOCS\\"},
      {5, "Unzip: Destination Query"},
  };
  for (const auto& c : cases) {
    std::vector<int> k(c.downs, KEY_DOWN);
    for (int key : std::initializer_list<int>{KEY_ENTER, HOOK, KEY_ESC, HOOK, KEY_ESC}) k.push_back(key);
    keys(k);
    std::string shown, title;
    std::vector<int> bar;
    snap(shown);
    snap_view(title, bar);
    browse();
    EXPECT_TRUE(contains(shown, c.shows)) << c.downs << "\n" << shown;
    EXPECT_TRUE(contains(title, "Test Disc Directories")) << c.downs << ": " << title;
    EXPECT_EQ(bar, std::vector<int>{2 + c.downs}) << c.downs;
    EXPECT_EQ(con->keys_left(), 0u) << c.downs;
  }
  // The archive's program is for uncompressing only: nothing ran.
  EXPECT_FALSE(fs::exists(marks + "/list"));
}

// ---------------------------------------------------------- global index

class GlobalIndex : public IndexBrowser {
 protected:
  void SetUp() override {
    IndexBrowser::SetUp();
    write("dirs.txt", "UTIL  tools\nGAMES  games\n");
    // With no 00global.txt the root index serves as the global index, and its header line puts
    // ZIP.TXT under \UTIL.
    write("00_index.txt", "path: \\UTIL\nZIP.TXT  from the root index\n");
    write("UTIL/ZIP.TXT", "zip\n");
    write("UTIL/00_index.txt", "ZIP.TXT\n");
    write("B/X.TXT", "x\n");
    write("ROOT.TXT", "root\n");
    write("GAMES/00_index.txt", "X\n");
  }
  // From a fresh start: Alt-G, `downs` entries down, Enter; the title row
  // then.  `opens` tells whether Enter opened a screen to leave again.
  std::string title_after_enter(int downs, bool opens) {
    // Forgetting the global index and its bar first makes each call start from the top of a
    // freshly read global index.
    browser_reset();
    std::vector<int> k = {KEY_ALT_G};
    k.insert(k.end(), downs, KEY_DOWN);
    // After Enter, an Esc leaves the opened screen when there is one; then Esc leaves the global
    // index and Esc the directory list.
    k.insert(k.end(), {KEY_ENTER, HOOK, KEY_ESC, KEY_ESC});
    if (opens) k.push_back(KEY_ESC);
    keys(k);
    std::string title;
    std::vector<int> bar;
    snap_view(title, bar);
    browse();
    EXPECT_EQ(con->keys_left(), 0u) << downs;
    return title;
  }
  // Title of the screen after Alt-G, and after leaving it again.
  std::pair<std::string, std::string> alt_g_titles() {
    std::string in, out;
    // The hook adds keys only when Alt-G really opened a global index. Then the Esc still in the
    // script leaves it, the new HOOK reads the directory list's title, and the last Esc ends.
    // Otherwise the single Esc leaves the directory list, and out stays "".
    keys({KEY_ALT_G, HOOK, KEY_ESC});
    hook([&] {
      in = row(1);
      // Inside a global index: Esc leaves it, then look and leave.
      if (in.find("Global") != std::string::npos) {
        keys({HOOK, KEY_ESC});
        hook([&] { out = row(1); });
      }
    });
    browse();
    EXPECT_EQ(con->keys_left(), 0u);
    return {in, out};
  }
};

TEST_F(GlobalIndex, WhichFileIsTheGlobalIndex) {
  const std::string global = centred("Test Disc Global File Index");
  const std::string dirs = centred("Test Disc Directories");
  // The root index serves when there is no 00global.txt.
  auto t = alt_g_titles();
  EXPECT_EQ(t.first, global);
  EXPECT_EQ(t.second, dirs);

  // 00global.txt comes first.
  write("00global.txt", "ROOT.TXT\n");
  std::string seen;
  keys({KEY_ALT_G, HOOK, KEY_ESC, KEY_ESC});
  snap(seen);
  browse();
  EXPECT_TRUE(contains(seen, "ROOT.TXT")) << seen;
  EXPECT_FALSE(contains(seen, "from the root index")) << seen;

  // A configured global index that is missing: none at all.
  snprintf(config.GLB_INDX, sizeof config.GLB_INDX, "IDX\\G.TXT");
  t = alt_g_titles();
  EXPECT_EQ(t.first, dirs);

  // The configured one when it exists.
  write("IDX/G.TXT", "CONFIGURED\n");
  keys({KEY_ALT_G, HOOK, KEY_ESC, KEY_ESC});
  snap(seen);
  browse();
  EXPECT_TRUE(contains(seen, "CONFIGURED")) << seen;
  EXPECT_TRUE(contains(seen, global)) << seen;

  // Neither any global index nor a root index: Alt-G does nothing visible.
  config.GLB_INDX[0] = '\0';
  fs::remove(disc + "/00global.txt");
  fs::remove(disc + "/00_index.txt");
  t = alt_g_titles();
  EXPECT_EQ(t.first, dirs);
}

TEST_F(GlobalIndex, BarReturnsToTheSameEntryAndRow) {
  std::string g;
  for (int i = 1; i <= 60; ++i) g += "E" + std::to_string(100 + i) + "  entry\n";
  write("00global.txt", g);
  std::vector<int> k = {KEY_ALT_G};
  // 39 Downs put the bar on E140. Esc leaves, Alt-G reopens the global index with that entry back
  // on the same row, and a second Alt-G leaves it.
  for (int i = 0; i < 39; ++i) k.push_back(KEY_DOWN);
  for (int key : std::initializer_list<int>{HOOK, KEY_ESC, HOOK, KEY_ALT_G, HOOK, KEY_ALT_G, HOOK, KEY_ESC}) k.push_back(key);
  keys(k);
  std::vector<int> bar_left, bar_back;
  std::string row_left, row_back, t1, t2;
  std::vector<int> b1, b2;
  hook([&] {
    bar_left = bar_rows();
    row_left = bar_left.empty() ? "" : row(bar_left.front());
  });
  snap_view(t1, b1);
  hook([&] {
    bar_back = bar_rows();
    row_back = bar_back.empty() ? "" : row(bar_back.front());
  });
  snap_view(t2, b2);
  browse();
  EXPECT_EQ(row_left.substr(0, 4), "E140");
  EXPECT_EQ(row_back, row_left);
  EXPECT_EQ(bar_back, bar_left);
  EXPECT_TRUE(contains(t1, "Test Disc Directories"));
  // The second Alt-G in a row leaves the global index.
  EXPECT_TRUE(contains(t2, "Test Disc Directories"));
  EXPECT_EQ(con->keys_left(), 0u);

  // A global index that shrank below the remembered place starts at the top.
  write("00global.txt", "E101 one entry\n");
  std::vector<int> bar;
  std::string title;
  keys({KEY_ALT_G, HOOK, KEY_ESC, KEY_ESC});
  snap_view(title, bar);
  browse();
  EXPECT_EQ(bar, std::vector<int>{2});
}

TEST_F(GlobalIndex, EntriesResolveBelowTheirHeaderLine) {
  // Counted in Downs: 0 is ROOT.TXT, which lies above every header and resolves at the root. 1 is
  // a header line and opens nothing. 5 is X.TXT, which belongs to \B, the nearest header, not to
  // \A. 7 is rooted and ignores its header. 8 is GAMES under "path: games", which would be
  // D:\games\GAMES, a directory that does not exist.
  write("00global.txt",
        "ROOT.TXT  above every header: the root\n"
        "path: \\UTIL\n"
        "ZIP.TXT   in \\UTIL\n"
        "path: \\A\n"
        "path: \\B\n"
        "X.TXT     in \\B\n"
        "path: games\n"
        "\\UTIL\\ZIP.TXT  a rooted name\n"
        "GAMES     no such directory below \\games\n");
  struct Case {
    int downs;
    const char* opens;  // what row 1 shows after Enter; "" for nothing
  } cases[] = {
      {0, "D:\\ROOT.TXT"},
      {1, ""},  // the header line itself
      {2, "D:\\UTIL\\ZIP.TXT"},
      {5, "D:\\B\\X.TXT"},
      {7, "D:\\UTIL\\ZIP.TXT"},
      {8, ""},
  };
  for (const auto& c : cases) {
    // A case that opens something needs one more Esc to leave.
    std::string title = title_after_enter(c.downs, *c.opens != '\0');
    EXPECT_TRUE(contains(title, *c.opens ? c.opens : "Global File Index")) << c.downs << ": " << title;
  }
}

TEST_F(GlobalIndex, RootIndexServingAsGlobalIndexIsReadWithItsRules) {
  // Before any Alt-G the root index is an ordinary index: ZIP.TXT is
  // D:\ZIP.TXT, which does not exist.  After Alt-G it is the global index.
  std::string t1, t2;
  std::vector<int> b1, b2;
  // Down and Enter act on ZIP.TXT first. As an ordinary index it names D:\ZIP.TXT, which is
  // missing, so nothing opens and the first hook sees the list. Alt-G and Esc follow, and then
  // Enter on the same entry opens D:\UTIL\ZIP.TXT.
  keys({KEY_DOWN, KEY_ENTER, HOOK, KEY_ALT_G, KEY_ESC, KEY_ENTER, HOOK, KEY_ESC, KEY_ESC});
  snap_view(t1, b1);
  snap_view(t2, b2);
  browse("D:\\00_index.txt", "Test Disc Directories");
  EXPECT_TRUE(contains(t1, "Test Disc Directories")) << t1;
  EXPECT_TRUE(contains(t2, "D:\\UTIL\\ZIP.TXT")) << t2;
  EXPECT_EQ(con->keys_left(), 0u);
}

TEST_F(GlobalIndex, ConfiguredGlobalIndexIgnoresHeaderLines) {
  snprintf(config.GLB_INDX, sizeof config.GLB_INDX, "G.TXT");
  // In the configured file the "path:" line is an ordinary entry. One Down reaches the rooted
  // name; two reach the relative ROOT.TXT, which resolves at the root instead of under \UTIL.
  write("G.TXT", "path: \\UTIL\n\\UTIL\\ZIP.TXT  rooted\nROOT.TXT  relative: the root\n");
  struct Case {
    int downs;
    const char* opens;
  } cases[] = {{1, "D:\\UTIL\\ZIP.TXT"}, {2, "D:\\ROOT.TXT"}};
  for (const auto& c : cases) {
    std::string title = title_after_enter(c.downs, true);
    EXPECT_TRUE(contains(title, c.opens)) << title;
  }
}

TEST_F(GlobalIndex, WordLookupReturnsToTheGlobalIndexWithTheBarInPlace) {
  write("00global.txt", "A\nB\nC\n");
  std::string title;
  std::vector<int> bar;
  // F7 on a disc without a lookup database shows a message that 'x' dismisses. The global index
  // then comes back with the bar on B, row 3.
  keys({KEY_ALT_G, KEY_DOWN, KEY_F7, 'x', HOOK, KEY_ESC, KEY_ESC});
  snap_view(title, bar);
  browse();
  EXPECT_TRUE(contains(title, "Global File Index")) << title;
  EXPECT_EQ(bar, std::vector<int>{3});
}

TEST_F(GlobalIndex, DirectoryFromTheGlobalIndexNestsAboveIt) {
  write("00global.txt", "path: \\\nUTIL\\  tools\n");
  std::string t1, t2, t3;
  std::vector<int> b1, b2, b3;
  keys({KEY_ALT_G, KEY_DOWN, KEY_ENTER, HOOK, KEY_ESC, HOOK, KEY_ESC, HOOK, KEY_ESC});
  snap_view(t1, b1);
  snap_view(t2, b2);
  snap_view(t3, b3);
  browse();
  EXPECT_TRUE(contains(t1, "Directory D:\\UTIL\\")) << t1;
  EXPECT_TRUE(contains(t2, "Global File Index")) << t2;
  EXPECT_EQ(b2, std::vector<int>{3});
  EXPECT_TRUE(contains(t3, "Test Disc Directories")) << t3;
}

// ------------------------------------------------------- disc sets

class IndexDiscSet : public IndexBrowser {
 protected:
  std::string disc2;
  void SetUp() override {
    IndexBrowser::SetUp();
    disc2 = top + "/disc2";
    // Each disc gets a cdrom.cfg and the same dirs.txt, and \DISC2\MUSIC exists only on disc 2.
    // The set flag is put straight into config rather than read from cdrom.cfg.
    write("cdrom.cfg", "DISC_TITLE \"Test Disc\"\nDISC #1\nMULTIDISCS\n");
    write("dirs.txt", "HERE   on disc 1\n\\DISC2\\MUSIC   on disc 2\n");
    write("HERE/00_index.txt", "X\n");
    write("cdrom.cfg", "DISC_TITLE \"Test Disc\"\ndisc #2\nMULTIDISCS\n", 0644, disc2);
    write("dirs.txt", "HERE   on disc 1\n\\DISC2\\MUSIC   on disc 2\n", 0644, disc2);
    write("DISC2/MUSIC/00_index.txt", "SONG.TXT\n", 0644, disc2);
    config.multidiscs_set = TRUE;
  }
  // Puts disc 2 in the drive.
  void swap_in_disc2() {
    // Disc 1's files are moved aside and disc 2's take over the host directory of D:, as if the
    // disc in the drive had been swapped. Both stay under top, which TearDown removes.
    fs::rename(disc, top + "/disc1");
    fs::rename(disc2, disc);
  }
};

TEST_F(IndexDiscSet, EntryOnAnotherDiscAsksForIt) {
  std::string prompt, title;
  std::vector<int> bar;
  // Enter on the missing entry brings the insert prompt. 'x' is read without leaving it: only then
  // does the following Esc reach the prompt and the last HOOK come after it. Esc aborts, with the
  // bar still on row 3.
  keys({KEY_DOWN, KEY_ENTER, HOOK, 'x', KEY_ESC, HOOK, KEY_ESC});
  snap(prompt);
  snap_view(title, bar);
  browse();
  EXPECT_EQ(trimmed_line(prompt, 1), "Locating D:\\DISC2\\MUSIC....");
  EXPECT_EQ(trimmed_line(prompt, 2), "Please insert Test Disc disc #2.");
  EXPECT_TRUE(contains(prompt, "Press ENTER to continue, or ESC to abort....")) << prompt;
  EXPECT_EQ(con->bells(), 1);
  EXPECT_TRUE(contains(title, "Test Disc Directories")) << title;
  EXPECT_EQ(bar, (std::vector<int>{3}));
  EXPECT_EQ(con->keys_left(), 0u);
}

TEST_F(IndexDiscSet, WrongDiscSaysSoAndChangesNothing) {
  std::string msg, title;
  std::vector<int> bar;
  // Enter at the prompt with disc 1 still in the drive shows that disc #2 cannot be found and
  // waits for a key. After 'k' the list returns unchanged.
  keys({KEY_DOWN, KEY_ENTER, KEY_ENTER, HOOK, 'k', HOOK, KEY_ESC});
  snap(msg);
  snap_view(title, bar);
  browse();
  EXPECT_TRUE(contains(msg, "Can't find Test Disc disc #2.")) << msg;
  EXPECT_TRUE(contains(msg, "Press any key to return to file index...")) << msg;
  EXPECT_TRUE(contains(title, "Test Disc Directories")) << title;
  EXPECT_EQ(bar, (std::vector<int>{3}));
}

TEST_F(IndexDiscSet, RightDiscOpensTheEntry) {
  std::string t1, t2;
  std::vector<int> b1, b2;
  keys({KEY_DOWN, KEY_ENTER, HOOK, KEY_ENTER, HOOK, KEY_ESC, HOOK, KEY_ESC});
  // This hook runs while the prompt waits, so the Enter after it finds disc 2 in place and opens
  // D:\DISC2\MUSIC.
  hook([this] { swap_in_disc2(); });
  snap_view(t1, b1);
  snap_view(t2, b2);
  browse();
  EXPECT_TRUE(contains(t1, "Directory D:\\DISC2\\MUSIC\\")) << t1;
  EXPECT_TRUE(contains(t2, "Test Disc Directories")) << t2;
  EXPECT_EQ(b2, (std::vector<int>{3}));
  EXPECT_EQ(con->keys_left(), 0u);
}

TEST_F(IndexDiscSet, NoQuestionsOutsideADiscSet) {
  // Outside a disc set the missing entry acts like any other entry that names nothing: there is no
  // prompt, and the list stays.
  config.multidiscs_set = FALSE;
  std::string title;
  std::vector<int> bar;
  keys({KEY_DOWN, KEY_ENTER, HOOK, KEY_ESC});
  snap_view(title, bar);
  browse();
  EXPECT_TRUE(contains(title, "Test Disc Directories")) << title;
  EXPECT_EQ(con->keys_left(), 0u);
}

// ------------------------------------------------------------ long names

std::string tbl_line(char kind, const std::string& short_name, const std::string& long_name) {
  // A translation table line: the kind letter, a blank, the short name padded to 36 columns, a
  // tab, then the long name.
  std::string s(1, kind);
  s += ' ';
  s += short_name;
  s.resize(36, ' ');
  return s + "\t" + long_name + "\n";
}

class IndexLongNames : public IndexBrowser {
 protected:
  void SetUp() override {
    IndexBrowser::SetUp();
    // With rockridge_disc set, construct_path translates long names through each directory's
    // 00_trans.tbl. The root table maps one directory and marks LINKDIR with kind 'L'. PLAIN has
    // no table.
    config.rockridge_disc = TRUE;
    write("00_trans.tbl", tbl_line('D', "LONGNAME", "Long-Names-Collection") +
                              tbl_line('L', "LINKDIR", "Linked-Dir"));
    fs::create_directories(disc + "/LINKDIR");
    write("LONGNAME/00_trans.tbl", tbl_line('F', "READ_ME_.TXT", "Read-Me-First.txt") +
                                       tbl_line('D', "TEXT_TOO", "Text-Tools"));
    write("LONGNAME/00_index.txt", "read-me-first.txt\nText-Tools/\n");
    write("LONGNAME/READ_ME_.TXT", "long\n");
    write("LONGNAME/TEXT_TOO/00_trans.tbl", tbl_line('F', "CHANGE_L.TXT", "Change-Log.txt"));
    write("LONGNAME/TEXT_TOO/00_index.txt",
          "Change-Log.txt\n\\Long-Names-Collection\\Read-Me-First.txt\n");
    write("LONGNAME/TEXT_TOO/CHANGE_L.TXT", "log\n");
    write("PLAIN/00_index.txt", "X\n");
    write("dirs.txt", "long-names-collection  long names\nLinked-Dir  a link\nPLAIN  no table\n");
  }
};

TEST_F(IndexLongNames, NamesAreTranslatedComponentByComponent) {
  // Each component is looked up, case-insensitively, in the table of the directory reached so far.
  // The 'L' entry and names with no table, such as PLAIN, stay as written. A full path on another
  // drive is not translated.
  struct Case {
    const char* dir;
    const char* name;
    const char* path;
  } cases[] = {
      {"D:\\dirs.txt", "Long-Names-Collection\\Read-Me-First.txt", "D:\\LONGNAME\\READ_ME_.TXT"},
      {"D:\\dirs.txt", "LONG-NAMES-COLLECTION/text-tools/", "D:\\LONGNAME\\TEXT_TOO"},
      {"D:\\LONGNAME\\00_index.txt", "\\Long-Names-Collection\\Text-Tools\\Change-Log.txt",
       "D:\\LONGNAME\\TEXT_TOO\\CHANGE_L.TXT"},
      {"D:\\LONGNAME\\00_index.txt", "Read-Me-First.txt", "D:\\LONGNAME\\READ_ME_.TXT"},
      {"D:\\dirs.txt", "Linked-Dir", "D:\\Linked-Dir"},
      {"D:\\dirs.txt", "PLAIN", "D:\\PLAIN"},
      {"D:\\PLAIN\\00_index.txt", "\\PLAIN\\X", "D:\\PLAIN\\X"},
      {"D:\\dirs.txt", "F:\\Long-Names-Collection", "F:\\Long-Names-Collection"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(construct_path(c.dir, c.name).path, c.path) << c.dir << " + " << c.name;
}

TEST_F(IndexLongNames, WalkingALongNameDisc) {
  std::string t1, t2, t3, t4, t5, t6;
  std::vector<int> b;
  // Enter opens LONGNAME, Enter views Read-Me-First, Esc. Down and Enter open Text-Tools, Enter
  // views Change-Log, Esc. Down and Enter view the rooted long name, Esc. Two Escs climb back to
  // the list, then Down to Linked-Dir and Enter, which opens nothing.
  keys({KEY_ENTER, HOOK, KEY_ENTER, HOOK, KEY_ESC, KEY_DOWN, KEY_ENTER, HOOK, KEY_ENTER, HOOK,
        KEY_ESC, KEY_DOWN, KEY_ENTER, HOOK, KEY_ESC, KEY_ESC, KEY_ESC, KEY_DOWN, KEY_ENTER, HOOK,
        KEY_ESC});
  // All six hooks share the bar vector b; only the titles are checked.
  for (auto* t : {&t1, &t2, &t3, &t4, &t5, &t6}) snap_view(*t, b);
  browse();
  EXPECT_TRUE(contains(t1, "Directory D:\\LONGNAME\\")) << t1;
  EXPECT_TRUE(contains(t2, "D:\\LONGNAME\\READ_ME_.TXT")) << t2;
  EXPECT_TRUE(contains(t3, "Directory D:\\LONGNAME\\TEXT_TOO\\")) << t3;
  EXPECT_TRUE(contains(t4, "D:\\LONGNAME\\TEXT_TOO\\CHANGE_L.TXT")) << t4;
  EXPECT_TRUE(contains(t5, "D:\\LONGNAME\\READ_ME_.TXT")) << t5;
  // The link is not followed: the entry names nothing.
  EXPECT_TRUE(contains(t6, "Test Disc Directories")) << t6;
  EXPECT_EQ(con->keys_left(), 0u);
}

// ------------------------------------------------------------ languages

class IndexLanguage : public IndexWalk {
 protected:
  void SetUp() override {
    IndexWalk::SetUp();
    // de.trn pairs each English file name with a German one. dirs.ger and GAMES' German index list
    // their entries in a different order from the English files, and notes.ger translates one text
    // file. The language is selected, then toggled back, so each test starts in English.
    language_reset();
    snprintf(config.TRANS_DIR, sizeof config.TRANS_DIR, "D:\\LANG");
    write("LANG/de.trn",
          "LANGUAGE \"German\" \"Deutsch\"\n"
          "\"00_index.txt\"\n\"00_index.ger\"\n"
          "\"dirs.txt\"\n\"dirs.ger\"\n"
          "\"00global.txt\"\n\"00global.ger\"\n");
    write("dirs.ger",
          "ANDERES      ein anderes Verzeichnis\n"
          "UTIL         Werkzeuge\n"
          "GAMES\\       Spiele\n");
    write("GAMES/00_index.ger", "README.TXT  Notizen\nDOOM\\  Spiel\nnotes.txt  mehr\n");
    write("GAMES/notes.txt", "notes\n");
    write("GAMES/notes.ger", "Notizen\n");
    // Output that select_language writes to stdout is captured until SetUp ends.
    CapturedOutput captured(CapturedOutput::STDOUT);
    ASSERT_EQ(select_language("de.trn"), TRUE);
    toggle_language();  // start in English
  }
  void TearDown() override {
    language_reset();
    IndexWalk::TearDown();
  }
};

TEST_F(IndexLanguage, TranslatedFilesComeFirst) {
  toggle_language();
  ASSERT_STREQ(get_lang_type(), "German");
  std::string games, readme, util;
  // In German, two Downs reach GAMES in dirs.ger, and Enter shows GAMES' German index. Two Downs
  // there reach notes.txt, which is viewed as notes.ger. Two Escs return to the list, and Up
  // reaches UTIL, whose Enter shows the English index because UTIL has no German one.
  keys({KEY_DOWN, KEY_DOWN, KEY_ENTER, HOOK, KEY_DOWN, KEY_DOWN, KEY_ENTER, HOOK, KEY_ESC, KEY_ESC,
        KEY_UP, KEY_ENTER, HOOK, KEY_ESC, KEY_ESC});
  snap(games);
  snap(readme);
  snap(util);
  browse("D:\\dirs.ger");
  EXPECT_TRUE(contains(games, "README.TXT  Notizen")) << games;
  EXPECT_TRUE(contains(readme, "Viewfile: D:\\GAMES\\notes.ger")) << readme;
  // No translated index in UTIL: the English one.
  EXPECT_TRUE(contains(util, "ZIP.EXE  the archiver")) << util;
  EXPECT_EQ(con->keys_left(), 0u);
}

TEST_F(IndexLanguage, ToggleRetargetsEveryScreenWithTheBarOnTheSameEntry) {
  std::string top1, games, top2;
  std::vector<int> b1, b2, b3;
  // On the directory list (bar on GAMES): F6 shows dirs.ger with the bar on
  // GAMES; into GAMES (German); F6 there back to English; Esc: the list
  // below follows.
  keys({KEY_DOWN, KEY_F6, HOOK, KEY_ENTER, KEY_DOWN, KEY_F6, HOOK, KEY_ESC, HOOK, KEY_ESC});
  hook([&] {
    top1 = con->dump();
    b1 = bar_rows();
  });
  hook([&] {
    games = con->dump();
    b2 = bar_rows();
  });
  hook([&] {
    top2 = con->dump();
    b3 = bar_rows();
  });
  browse();
  EXPECT_TRUE(contains(top1, "GAMES\\       Spiele")) << top1;
  // dirs.ger lists ANDERES first, so GAMES is on row 4.
  EXPECT_EQ(b1, (std::vector<int>{4}));
  // The bar stood on DOOM in the German index; in English DOOM is first.
  EXPECT_TRUE(contains(games, "DOOM\\      shareware")) << games;
  EXPECT_EQ(b2, (std::vector<int>{2}));
  EXPECT_TRUE(contains(top2, "UTIL          tools")) << top2;
  EXPECT_EQ(b3, (std::vector<int>{3, 4}));
  EXPECT_EQ(con->keys_left(), 0u);
}

TEST_F(IndexLanguage, BarFindsTheEntryByItsNameInTheNewFile) {
  // In dirs.ger UTIL is on row 3 and GAMES on row 4. An entry missing from the German list puts
  // the bar on the top row.
  struct Case {
    int downs;
    std::vector<int> bar;  // in dirs.ger
  } cases[] = {
      {0, {3}},  // UTIL
      {1, {4}},  // GAMES
      {2, {2}},  // MISSING is not in the German list: the top
  };
  for (const auto& c : cases) {
    std::vector<int> k(c.downs, KEY_DOWN);
    // F6 shows the German list for the hook, and F6 again returns to English before Esc.
    for (int key : std::initializer_list<int>{KEY_F6, HOOK, KEY_F6, KEY_ESC}) k.push_back(key);
    keys(k);
    std::string title;
    std::vector<int> bar;
    snap_view(title, bar);
    browse();
    EXPECT_EQ(bar, c.bar) << c.downs;
  }
}

TEST_F(IndexLanguage, GlobalIndexFollowsTheLanguage) {
  write("00global.txt", "path: \\UTIL\nNOTES.TXT  notes\n");
  write("00global.ger", "path: \\UTIL\nNOTES.TXT  Notizen\n");
  std::string seen, opened;
  // Alt-G then F6 show the German global index. Down and Enter view D:\UTIL\NOTES.TXT, placed by
  // its header line.
  keys({KEY_ALT_G, KEY_F6, KEY_DOWN, HOOK, KEY_ENTER, HOOK, KEY_ESC, KEY_ESC, KEY_ESC});
  snap(seen);
  snap(opened);
  browse();
  EXPECT_TRUE(contains(seen, "NOTES.TXT  Notizen")) << seen;
  EXPECT_TRUE(contains(opened, "Viewfile: D:\\UTIL\\NOTES.TXT")) << opened;
}

// A language chosen inside the global index or the word lookup: the
// directory list below shows its translated file when it comes back, with
// the bar on the same entry.
TEST_F(IndexLanguage, ScreenBelowFollowsALanguageChosenAbove) {
  write("00global.txt", "path: \\\nGAMES\\  games\n");
  write("00global.ger", "path: \\\nGAMES\\  Spiele\n");
  // Run as a hook, the toggle changes the language while the word lookup waits for its key,
  // outside the key handling of any index screen.
  auto change = [] { toggle_language(); };
  struct Case {
    const char* how;
    std::vector<int> keys;  // from the list with the bar on GAMES
    bool hook_changes;      // the first hook changes the language
  } cases[] = {
      {"F6 in the global index", {KEY_ALT_G, KEY_F6, KEY_ESC, HOOK, KEY_ESC}, false},
      {"inside the lookup", {KEY_F7, HOOK, 'x', HOOK, KEY_ESC}, true},
      {"inside the lookup from the global index",
       {KEY_ALT_G, KEY_F7, HOOK, 'x', KEY_ALT_G, HOOK, KEY_ESC},
       true},
  };
  for (const auto& c : cases) {
    // Each case starts in English with no remembered global index.
    if (strcmp(get_lang_type(), "German") == 0) toggle_language();
    browser_reset();
    std::vector<int> k = {KEY_DOWN};
    k.insert(k.end(), c.keys.begin(), c.keys.end());
    keys(k);
    if (c.hook_changes) hook(change);
    std::string seen;
    std::vector<int> bar;
    hook([&] {
      seen = con->dump();
      bar = bar_rows();
    });
    browse();
    EXPECT_STREQ(get_lang_type(), "German") << c.how;
    EXPECT_TRUE(contains(seen, "GAMES\\       Spiele")) << c.how << "\n" << seen;
    EXPECT_TRUE(contains(seen, "Test Disc Directories")) << c.how << "\n" << seen;
    EXPECT_EQ(bar, std::vector<int>{4}) << c.how;
    EXPECT_EQ(con->keys_left(), 0u) << c.how;
  }
}

// F6 on the global index: the bar finds the entry under the same header
// line (not one whose directory merely begins alike), a header line finds
// the same header line, and an entry listed elsewhere is found from the top.
// F6 again brings it back to where it stood.
TEST_F(IndexLanguage, GlobalIndexBarFollowsItsHeaderLine) {
  write("00global.txt",
        "path: \\\n"             // row 2
        "README.TXT  about\n"    // 3
        "path: \\docs\n"         // 4
        "WELCOME.TXT  welcome\n" // 5
        "NOTES.LST  notes\n"     // 6
        "ART\\  pictures\n"      // 7
        "Path: \\docs\\art\n"    // 8
        "BOXES.TXT  frames\n"    // 9
        "path: \\programs\n"     // 10
        "NOTES.LST  more notes\n"// 11
        "HELLO.BAT  hello\n");   // 12
  write("00global.ger",
        "path: \\docs\n"                  // row 2
        "NOTES.LST  Notizen\n"            // 3
        "WELCOME.TXT  Willkommen\n"       // 4
        "ART\\  Bilder\n"                 // 5
        "Path: \\docs\\art\n"             // 6
        "BOXES.TXT  Rahmen\n"             // 7
        "path: \\\n"                      // 8
        "HELLO.BAT  hallo\n"              // 9
        "README.TXT  Beispiel-CD\n"       // 10
        "PATH: programs/\n"               // 11
        "NOTES.LST  weitere Notizen\n");  // 12
  struct Case {
    int downs;   // bar on row 2 + downs of the English index
    int german;  // bar row in the German one
  } cases[] = {
      {0, 8},    // the first line, a header line
      {2, 2},    // a header line; in German the file's first line
      {3, 4},
      {4, 3},    // NOTES.LST under \docs, not under \docs\art or \programs
      {6, 6},    // the header \docs\art
      {7, 7},
      {8, 11},   // the header \programs, written differently
      {9, 12},   // NOTES.LST under \programs
      {10, 9},   // listed above its header in German: from the top
  };
  for (const auto& c : cases) {
    if (strcmp(get_lang_type(), "German") == 0) toggle_language();
    browser_reset();
    std::vector<int> k = {KEY_ALT_G};
    k.insert(k.end(), c.downs, KEY_DOWN);
    // F6 switches to German, the hook records the bar, and F6 switches back to English for the
    // second hook. Esc then leaves the global index and Esc the list.
    for (int key : std::initializer_list<int>{KEY_F6, HOOK, KEY_F6, HOOK, KEY_ESC, KEY_ESC})
      k.push_back(key);
    keys(k);
    std::string t1, t2;
    std::vector<int> german, english;
    snap_view(t1, german);
    snap_view(t2, english);
    browse();
    EXPECT_EQ(german, std::vector<int>{c.german}) << c.downs;
    EXPECT_EQ(english, std::vector<int>{2 + c.downs}) << c.downs;
    EXPECT_TRUE(contains(t1, "Global File Index")) << t1;
    EXPECT_EQ(con->keys_left(), 0u) << c.downs;
  }
}

TEST_F(IndexWalk, LanguageKeysKeepTheBarOnItsEntry) {
  std::string title;
  std::vector<int> bar;
  std::string title2;
  std::vector<int> bar2;
  // F7 on a disc without a lookup database says so and waits for a key.
  keys({KEY_DOWN, KEY_F6, HOOK, KEY_F7, 'x', HOOK, KEY_ESC});
  snap_view(title, bar);
  snap_view(title2, bar2);
  browse();
  EXPECT_TRUE(contains(title, "Test Disc Directories")) << title;
  EXPECT_EQ(bar, (std::vector<int>{3, 4}));
  EXPECT_EQ(title2, title);
  EXPECT_EQ(bar2, bar);
  EXPECT_EQ(con->keys_left(), 0u);
}

// ------------------------------------------- files that cannot be opened

TEST_F(IndexBrowser, EntryThatCannotBeOpenedSaysSoAndReturnsToTheIndex) {
  write("dirs.txt",
        "FIFO.TXT     a named pipe\n"
        "DEV.TXT      a device\n"
        "LOCKED.TXT   no permission\n"
        "PIPEDIR      a directory whose index is a pipe\n"
        "SOCK.TXT     a socket\n");
  // A named pipe, a link to /dev/null, a socket and a pipe standing as PIPEDIR's index are all
  // files that are not regular. LOCKED.TXT has mode 0.
  ASSERT_EQ(mkfifo((disc + "/FIFO.TXT").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", disc + "/DEV.TXT");
  write("LOCKED.TXT", "secret\n", 0);
  fs::create_directories(disc + "/PIPEDIR");
  ASSERT_EQ(mkfifo((disc + "/PIPEDIR/00_index.txt").c_str(), 0644), 0);
  // Binding a Unix socket to the path creates the socket file, which stays after the descriptor is
  // closed.
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s/SOCK.TXT", disc.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(sock);
  struct {
    int downs;
    const char* message;  // row 24; nullptr: the file opened (root reads everything)
  } cases[] = {
      {0, "Cannot open `D:\\FIFO.TXT': Not a regular file"},
      {1, "Cannot open `D:\\DEV.TXT': Not a regular file"},
      {2, geteuid() == 0 ? nullptr : "Cannot open `D:\\LOCKED.TXT': Permission denied"},
      {3, "Cannot open `D:\\PIPEDIR\\00_index.txt': Not a regular file"},
      {4, "Cannot open `D:\\SOCK.TXT': Not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.downs);
    std::vector<int> k(c.downs, KEY_DOWN);
    k.insert(k.end(), {KEY_ENTER, HOOK});
    if (c.message) k.push_back('x');  // any key returns
    else k.push_back(KEY_ESC);
    k.insert(k.end(), {HOOK, KEY_ESC});
    keys(k);
    std::string msg, prompt, title;
    std::vector<int> bar;
    hook([&] {
      msg = row(24);
      prompt = row(25);
    });
    snap_view(title, bar);
    browse();
    if (c.message) {
      EXPECT_EQ(msg, c.message);
      EXPECT_EQ(prompt, "Press any key to continue...");
    }
    EXPECT_TRUE(contains(title, "Test Disc Directories")) << title;
    EXPECT_EQ(bar, std::vector<int>{2 + c.downs});
    EXPECT_EQ(con->keys_left(), 0u);
  }
}

TEST_F(IndexBrowser, LongPathThatCannotBeOpenedKeepsTheReasonInView) {
  // A 70-character directory makes the path in the message longer than the 80 columns of row 24.
  // The message keeps its start and its end, with "..." in between, and fills the row exactly.
  std::string dir = std::string(70, 'L');
  write("dirs.txt", dir + "\\PIPE.TXT\n");
  fs::create_directories(disc + "/" + dir);
  ASSERT_EQ(mkfifo((disc + "/" + dir + "/PIPE.TXT").c_str(), 0644), 0);
  keys({KEY_ENTER, HOOK, 'x', KEY_ESC});
  std::string msg;
  hook([&] { msg = row(24); });
  browse();
  EXPECT_EQ(msg.size(), 80u) << msg;
  EXPECT_EQ(msg.rfind("Cannot open `D:\\...LLL", 0), 0u) << msg;
  EXPECT_TRUE(contains(msg, "L\\PIPE.TXT': Not a regular file")) << msg;
}

TEST_F(IndexBrowser, AccentedQuotedAndLongNamesOpen) {
  struct {
    std::string head;  // the entry's head line
    std::string file;  // the file it names, below the disc's root
  } cases[] = {
      {"caf\xc3\xa9.txt  UTF-8 name", "caf\xc3\xa9.txt"},
      {"caf\x82.txt  code page 437 name", "caf\x82.txt"},
      {"\"my notes.txt\"  a blank in the name", "my notes.txt"},
      {"\"two words/inner.txt\"", "two words/inner.txt"},
      {"a_name_longer_than_the_name_column.txt", "a_name_longer_than_the_name_column.txt"},
  };
  std::string dirs;
  // Each file's content names its case number, so the viewer shows which file the entry opened.
  for (size_t i = 0; i < std::size(cases); ++i) {
    dirs += cases[i].head + "\n";
    write(cases[i].file, "inside entry " + std::to_string(i) + "\n");
  }
  write("dirs.txt", dirs);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    std::vector<int> k(i, KEY_DOWN);
    // Enter opens the file, the hook dumps the viewer, Esc leaves it and Esc leaves the list.
    k.insert(k.end(), {KEY_ENTER, HOOK, KEY_ESC, KEY_ESC});
    keys(k);
    std::string shown;
    snap(shown);
    browse();
    EXPECT_TRUE(contains(shown, "inside entry " + std::to_string(i))) << shown;
    EXPECT_EQ(con->keys_left(), 0u);
  }
}

TEST_F(IndexBrowser, ShortTranslatedLegendLeavesNothingOfTheWaitMessage) {
  // The translation replaces each English command bar with a much shorter one.
  write("short.trn",
        "LANGUAGE \"Short\" \"Kurz\"\n"
        "\" <Enter>-Select  <F7>-Word Lookup  <C>-Copy  <Alt-G>-Swtch Index\"\n"
        "\" <Enter>-Los\"\n"
        "\" <Enter>-View File/Exec Program <Alt-R>-Remove Current Directory\"\n"
        "\" <Alt-R>-Weg\"\n");
  ASSERT_TRUE(select_language((disc + "/short.trn").c_str()));
  for (int qx : {FALSE, TRUE}) {
    SCOPED_TRACE(qx);
    // The wait message fills row 25 with asterisks. init_scrn must then overwrite the whole row,
    // not just the length of the shorter legend.
    prnt_wait(WaitBackdrop::Screen);
    ASSERT_TRUE(contains(row(25), "*****"));
    init_scrn("Title", qx);
    EXPECT_FALSE(contains(row(25), "*")) << row(25);
    EXPECT_TRUE(contains(row(25), qx ? "<Alt-R>-Weg" : "<Enter>-Los")) << row(25);
  }
  select_language("");
}

}  // namespace
