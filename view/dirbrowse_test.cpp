// Tests of the destination directory browser of the copy and uncompress
// dialogues.

#include "dirbrowse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dosint.h"
#include "host.h"
#include "kb.h"
#include "unpack_test_util.h"
#include "view.h"

namespace {

using namespace unpack_test;

// ---------------------------------------------------------- the browser

class DestBrowserTest : public UnzipTest {
 protected:
  void SetUp() override {
    UnzipTest::SetUp();
    // Mixed-case names check that read_dir lower-cases them; notes.txt is 1234 bytes so that its
    // size shows as "1,234".
    fs::create_directories(home / "Alpha" / "sub");
    fs::create_directories(home / "beta");
    write_file(home / "notes.txt", std::string(1234, 'n'));
    write_file(home / "Alpha" / "in_alpha.txt", "a");
  }
  // Keys that open the browser at the root of drive C and choose a drive
  // there (after alpha and beta).
  std::vector<int> keys_to_drive(char letter) const {
    std::vector<std::string> drives = drive_lines();
    // The first TAB moves the keys from the edit line into the browser.
    std::vector<int> k = {KEY_TAB};
    // One Down for each drive listed before the wanted letter.
    for (size_t i = 0; i < drives.size() && drives[i][2] != letter; ++i) k.push_back(KEY_DOWN);
    // k.size() - 1 is the number of drives passed over; reaching drives.size() means the letter is
    // not among them.
    EXPECT_LT(k.size() - 1, drives.size()) << "no drive " << letter;
    // The two extra Downs step over alpha and beta, which come before the drives at the root.
    k.insert(k.end(), {KEY_DOWN, KEY_DOWN, KEY_ENTER});
    return k;
  }
  // The entry lines of the drives, in drive order.
  std::vector<std::string> drive_lines() const {
    std::vector<std::string> out;
    for (char d : host::mapped_drives())
      if (host::drive_exists(d)) {
        char buf[41];
        // The same layout as draw_dir_entries: 5 + 9 blanks + 7 for "<Drive>" + 19 blanks make 40
        // columns, and the buffer of 41 adds the NUL.
        snprintf(buf, sizeof buf, "[-%c-]         <Drive>%19s", d, "");
        out.push_back(buf);
      }
    return out;
  }
};

TEST_F(DestBrowserTest, RootListsDirectoriesDrivesAndGreyedFiles) {
  keys({KEY_TAB});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  std::vector<std::string> drives = drive_lines();
  ASSERT_GE(drives.size(), 3u);  // C, D, Z at least
  EXPECT_EQ(box_line(0).substr(0, 26), "alpha         <DIR>       ") << screen();
  EXPECT_EQ(box_line(1).substr(0, 26), "beta          <DIR>       ");
  // Column 26 is where the date starts after "%-13.13s <DIR>       " (13 + 1 + 5 + 7), so a date
  // of the form mm-dd-yy has its first '-' at offset 2.
  EXPECT_EQ(box_line(0).substr(26, 8).find('-'), 2u);  // a date mm-dd-yy
  for (size_t i = 0; i < drives.size() && i < 6; ++i) EXPECT_EQ(box_line(2 + i), drives[i]);
  // no "<Parent Dir>" at a root
  EXPECT_EQ(find_row("<Parent Dir>"), 0);
  // the bar on the first entry, white on blue
  EXPECT_EQ(attr(15, 20), 0x1F);
  // The line below the bar carries the plain dialogue attribute 0x0F.
  EXPECT_EQ(attr(16, 20), 0x0F);
  // scroll indicator: thumb at row 16 for the first entry
  EXPECT_EQ(ch(16, 60), 0xB2);
  // Rows 17 to 21 make up the rest of the six-row track.
  for (int r = 17; r <= 21; ++r) EXPECT_EQ(ch(r, 60), 0xB0) << r;

  keys({KEY_TAB, KEY_END});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  // the last entry is the file, greyed, on a shaded bar; the thumb at 21
  int ttl = 2 + static_cast<int>(drives.size()) + 1;
  int line = std::min(ttl, 8) - 1;
  // "%-12.12s%12.12s  " gives the name in 12 columns, the size right-aligned in 12 columns and two
  // blanks, 26 columns before the date.
  EXPECT_EQ(box_line(line), "notes.txt          1,234  " + box_line(line).substr(26, 14)) << screen();
  EXPECT_EQ(attr(15 + line, 20), 0x18);
  // For the last entry (ttl * 100 / ttl) * 5 / 100 = 5, so the thumb is on row 16 + 5 = 21.
  EXPECT_EQ(ch(21, 60), 0xB2);
  if (line > 0) {
    EXPECT_EQ(attr(15 + line - 1, 20), 0x0F);
  }

  // when the edit line has the keys, files are dark grey and no bar shows
  keys({KEY_TAB, KEY_END, KEY_ESC});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  // After Esc has_keys is false: no bar, the file stays dark grey at 0x08 and the first line at
  // 0x0F.
  EXPECT_EQ(attr(15 + line, 20), 0x08) << screen();
  EXPECT_EQ(attr(15, 20), 0x0F);
}

TEST_F(DestBrowserTest, EnterWalksDirectoriesAndTabYanksTheDirectory) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* dest;
  } cases[] = {
      {"TAB at once yanks the root", {KEY_TAB, KEY_TAB, KEY_ENTER}, "C:\\"},
      {"into alpha", {KEY_TAB, KEY_ENTER, KEY_TAB, KEY_ENTER}, "C:\\alpha"},
      {"alpha then sub", {KEY_TAB, KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_TAB, KEY_ENTER},
       "C:\\alpha\\sub"},
      {"sub then .. is alpha",
       {KEY_TAB, KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_TAB, KEY_ENTER}, "C:\\alpha"},
      {"alpha then .. is the root", {KEY_TAB, KEY_ENTER, KEY_ENTER, KEY_TAB, KEY_ENTER}, "C:\\"},
      {"Enter on a file does nothing",
       {KEY_TAB, KEY_ENTER, KEY_END, KEY_ENTER, KEY_TAB, KEY_ENTER}, "C:\\alpha"},
      {"Esc in the browser leaves the text",
       {KEY_TAB, KEY_ENTER, KEY_ESC, KEY_ENTER}, "C:\\samples\\PACMAN"},
      {"the yanked directory is edited like a suggestion",
       {KEY_TAB, KEY_ENTER, KEY_TAB, 'X', KEY_ENTER}, "X"},
  };
  for (const auto& c : cases) {
    keys(c.keys);
    std::string dest;
    EXPECT_EQ(query(0, "D:\\PACMAN.ZIP", dest), 1) << c.what;
    EXPECT_EQ(dest, c.dest) << c.what << "\n" << screen();
    // No keys left over means every key of the case was read before query returned.
    EXPECT_EQ(keys_left(), 0u) << c.what;
  }
}

TEST_F(DestBrowserTest, SubdirectoryShowsParentAndCurrentDirectory) {
  keys({KEY_TAB, KEY_ENTER});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  // "<Parent Dir>" is padded with 14 blanks so the line fills 40 columns (13 + 1 + 12 + 14).
  EXPECT_EQ(box_line(0), "..            <Parent Dir>              ") << screen();
  EXPECT_EQ(box_line(1).substr(0, 19), "sub           <DIR>");
  // Row 13 from column 10 holds the directory drawn by dirfile_open, padded to 40 columns.
  EXPECT_EQ(text_at(13, 10, 40), "C:\\alpha" + std::string(32, ' '));
  // the directory shows in the edit line as a suggestion
  EXPECT_EQ(edit_text(), "C:\\alpha" + std::string(32, ' '));
  EXPECT_EQ(attr(8, 20), 0x1F);
  EXPECT_EQ(attr(8, 28), 0x3F);
}

TEST_F(DestBrowserTest, KeysMoveTheBarAndScroll) {
  // Twenty more directories make the list longer than a page, so PgDn, End and scrolling have room
  // to act.
  for (int i = 0; i < 20; ++i) fs::create_directories(home / ("d" + std::to_string(100 + i)));
  // entries: alpha, beta, d100..d119, the drives, notes.txt
  int drives = static_cast<int>(drive_lines().size());
  // 22 directories, the drives and one file.
  int ttl = 22 + drives + 1;
  struct Case {
    const char* what;
    std::vector<int> keys;
    int top;  // entry on the first line
    int bar;  // line of the bar
  } cases[] = {
      {"Down", {KEY_DOWN, KEY_DOWN}, 0, 2},
      {"Down to the eighth line scrolls", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN,
                                           KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN}, 2, 7},
      {"Up at the top line scrolls back", {KEY_PGDN, KEY_UP}, 7, 0},
      {"Up moves the bar first", {KEY_PGDN, KEY_DOWN, KEY_DOWN, KEY_UP}, 8, 1},
      {"Up at the first entry stays", {KEY_UP}, 0, 0},
      {"PgDn", {KEY_PGDN}, 8, 0},
      {"PgDn near the end: last page, bar on the last", {KEY_PGDN, KEY_PGDN, KEY_PGDN, KEY_PGDN},
       ttl - 8, 7},
      {"PgUp from the second page goes to the first entry", {KEY_PGDN, KEY_DOWN, KEY_PGUP}, 0, 0},
      {"PgUp from the third page", {KEY_PGDN, KEY_PGDN, KEY_PGUP}, 8, 0},
      {"End", {KEY_END}, ttl - 8, 7},
      {"Home", {KEY_END, KEY_HOME}, 0, 0},
      {"Down at the last entry stays", {KEY_END, KEY_DOWN}, ttl - 8, 7},
      {"other keys are ignored", {'x', KEY_F1}, 0, 0},
  };
  // Maps an entry index to the text its line starts with: 0 alpha, 1 beta, 2..21 d100..d119, then
  // the drives, and notes.txt last.
  auto name_of = [&](int idx) -> std::string {
    if (idx == 0) return "alpha";
    if (idx == 1) return "beta";
    if (idx < 22) return "d" + std::to_string(100 + idx - 2);
    if (idx < 22 + drives) return std::string("[-") + drive_lines()[idx - 22][2] + "-]";
    return "notes.txt";
  };
  for (const auto& c : cases) {
    std::vector<int> k = {KEY_TAB};
    k.insert(k.end(), c.keys.begin(), c.keys.end());
    keys(k);
    query_until_dry(0, "D:\\PACMAN.ZIP");
    std::string first = name_of(c.top);
    EXPECT_EQ(box_line(0).substr(0, first.size()), first) << c.what << "\n" << screen();
    for (int l = 0; l < 8; ++l) {
      // Only the last entry is a file: 0x18 under the bar, 0x08 otherwise.
      bool file = c.top + l == ttl - 1;
      uint8_t want = l == c.bar ? (file ? 0x18 : 0x1F) : (file ? 0x08 : 0x0F);
      EXPECT_EQ(attr(15 + l, 20), want) << c.what << " line " << l;
    }
    // the thumb follows the selected entry
    int sel = c.top + c.bar;
    // The formula of draw_scroll_indicator with 8 lines: a six-row track starting on row 16, so
    // the thumb moves over 5 steps.
    int thumb = 16 + (sel + 1) * 100 / ttl * 5 / 100;
    EXPECT_EQ(ch(thumb, 60), 0xB2) << c.what;
  }
}

TEST_F(DestBrowserTest, FewEntriesEndPutsTheBarOnTheLast) {
  // a root with one directory and no files: entries = 1 + drives
  fs::remove_all(home / "Alpha");
  fs::remove(home / "notes.txt");
  int ttl = 1 + static_cast<int>(drive_lines().size());
  // All entries fit on one page, so End and PgDn both put the bar on line ttl - 1.
  ASSERT_LE(ttl, 8);
  keys({KEY_TAB, KEY_END});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_EQ(attr(15 + ttl - 1, 20), 0x1F) << screen();
  EXPECT_EQ(attr(15, 20), 0x0F);
  keys({KEY_TAB, KEY_PGDN});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_EQ(attr(15 + ttl - 1, 20), 0x1F) << screen();
  // The line after the last entry is blanked by draw_dir_entries.
  EXPECT_EQ(box_line(ttl), std::string(40, ' '));  // unused line
}

TEST_F(DestBrowserTest, DriveChangeChangesSuggestionsAndFreeSpace) {
  // The file under disc gives the root of drive D the directory ONDISC, listed lower-cased as
  // ondisc.
  write_file(disc / "ONDISC" / "x.txt", "x");
  std::vector<int> k = keys_to_drive('D');
  keys(k);
  query_until_dry(0, "D:\\GAMES\\PACMAN.ZIP");
  EXPECT_EQ(text_at(13, 10, 3), "D:\\") << screen();
  EXPECT_EQ(box_line(0).substr(0, 6), "ondisc");
  EXPECT_EQ(unpack.browser.drive, 'D');
  // The free-space field at row 13, column 50 is redrawn when the drive changes to D.
  EXPECT_NE(text_at(13, 50, 20).find("Bytes"), std::string::npos);

  // back in the edit line, every suggestion names drive D
  stunzip_reset();
  // Esc returns the keys to the edit line, where Down and Enter take a suggestion; the expected
  // result on D shows the suggestions follow the browser's drive.
  k.push_back(KEY_ESC);
  k.push_back(KEY_DOWN);
  k.push_back(KEY_ENTER);
  keys(k);
  std::string dest;
  ASSERT_EQ(query(0, "D:\\GAMES\\PACMAN.ZIP", dest), 1);
  EXPECT_EQ(dest, "D:\\samples\\GAMES\\PACMAN");
}

TEST_F(DestBrowserTest, FreeSpaceFollowsTheChosenDrive) {
  // drive E on another file system where there is one (a RAM disk)
  fs::path other = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : dir / "e";
  fs::create_directories(other);
  host::map_drive('E', other.string());
  // Other tests write files meanwhile: free space is compared to within
  // 256 MiB, which still tells two file systems apart.
  auto bytes = [](const std::string& text) {
    long long n = 0;
    // Reads the digits before the first blank and skips the commas of the number.
    for (char c : text.substr(0, text.find(' ')))
      if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    return n;
  };
  // 1 << 28 bytes is the 256 MiB tolerance.
  auto near = [](long long a, long long b) { return std::llabs(a - b) <= (1LL << 28); };
  query_until_dry(0, "D:\\PACMAN.ZIP");
  long long c_space = bytes(get_avail_dspace('C'));
  EXPECT_TRUE(near(bytes(text_at(13, 50, 20)), c_space)) << screen();

  keys(keys_to_drive('E'));
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_EQ(text_at(13, 10, 3), "E:\\") << screen();
  long long e_space = bytes(get_avail_dspace('E'));
  long long on_screen = bytes(text_at(13, 50, 20));
  EXPECT_TRUE(near(on_screen, e_space)) << screen();
  // Only when C and E differ by more than the tolerance can the screen be shown not to still hold
  // the figure for C.
  if (!near(e_space, c_space)) {
    EXPECT_FALSE(near(on_screen, c_space));
  }
}

TEST_F(DestBrowserTest, HelpAndAltX) {
  keys({KEY_TAB, 'h'});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  EXPECT_GT(find_row("Unzip Menu: Directory Browswer."), 0) << screen();
  EXPECT_GT(find_row("TAB         - Yank current directory to edit window."), 0);

  // 'H' too, the help line by line
  keys({KEY_TAB, 'H'});
  query_until_dry(0, "D:\\PACMAN.ZIP");
  const char* lines[] = {
      "Unzip Menu: Directory Browswer.",
      "",
      "Up Arrow    - Prev file.",
      "Down Arrow  - Next file.",
      "PgUp        - Prev Page.",
      "PgDn        - Next Page.",
      "Home        - Jump to beginning of file list.",
      "End         - Jump to end of file list.",
      "",
      "ESC         - Abort back to dir edit window.",
      "Alt-X       - Exit the view program.",
      "TAB         - Yank current directory to edit window.",
      "Enter       - Enter directory, or change drive.",
  };
  EXPECT_EQ(row_trim(1), "View, Version 2.32") << screen();
  for (int i = 0; i < static_cast<int>(std::size(lines)); ++i)
    EXPECT_EQ(row_trim(4 + i), lines[i]) << screen();
  EXPECT_EQ(row_trim(25), "Press any key to continue...");
  EXPECT_EQ(attr(25, 0), 0x0F) << "bright white, as on the other help screens";

  // '?' opens the help and ' ' closes it; then TAB yanks the root and Enter accepts it, giving
  // "C:\".
  keys({KEY_TAB, '?', ' ', KEY_TAB, KEY_ENTER});
  std::string dest;
  EXPECT_EQ(query(0, "D:\\PACMAN.ZIP", dest), 1);
  EXPECT_EQ(dest, "C:\\");

  keys({KEY_TAB, KEY_ALT_X});
  // Alt-X reaches exit_prog, which here shows up as a ProgramExit with status 0; a normal return
  // from query counts as a failure.
  try {
    query(0, "D:\\PACMAN.ZIP", dest);
    ADD_FAILURE() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
  video_init();
}

}  // namespace
