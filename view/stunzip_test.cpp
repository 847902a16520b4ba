// Tests of the copy and uncompress commands: the copy, the archive
// programs run on the destination, their failures.

#include "stunzip.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "display.h"
#include "exit_test_util.h"
#include "host.h"
#include "kb.h"
#include "unpack_test_util.h"
#include "view.h"

namespace {

using namespace unpack_test;

// ------------------------------------------------------------- the copy

TEST_F(UnzipTest, CopyIntoNewDirectoriesAndFailures) {
  write_file(disc / "DOCS" / "READ ME.TXT", "copied text\n");
  write_file(home / "plainfile", "x");
  char src[] = "D:\\DOCS\\READ ME.TXT";

  type("  C:\\new\\deep\\dir  \r");
  keys({'k'});
  copyfile(src);
  EXPECT_EQ(read_file(home / "new" / "deep" / "dir" / "READ ME.TXT"), "copied text\n");
  EXPECT_EQ(row_trim(1), std::string(31, ' ') + "Copy: Copying File") << screen();
  EXPECT_EQ(find(3, "Copying file...."), 0) << screen();
  EXPECT_GT(find_row("Press any key to continue..."), 0);
  EXPECT_EQ(keys_left(), 0u);

  struct Case {
    const char* typed;
    std::vector<int> more_keys;  // after Enter
    const char* message;
  } cases[] = {
      {"nodrive", {KEY_ENTER, 'k'}, "Invalid pathname nodrive"},
      {"Q:\\x", {KEY_ENTER, 'k'}, "'Q' is not a valid drive."},
      {"C:\\plainfile\\sub", {'k'}, "Cannot create the directory C:\\plainfile\\sub."},
  };
  for (const auto& c : cases) {
    host::map_drive('Q', "");
    type(c.typed);
    keys({KEY_ENTER});
    keys(c.more_keys);
    copyfile(src);
    EXPECT_GT(find_row(c.message), 0) << c.typed << "\n" << screen();
    EXPECT_EQ(keys_left(), 0u) << c.typed;
  }
  EXPECT_FALSE(fs::exists(home / "plainfile" / "sub"));

  // onto itself: refused, the file keeps its contents
  type("D:\\DOCS\r");
  keys({'k'});
  copyfile(src);
  EXPECT_GT(find_row("The file cannot be copied onto itself."), 0) << screen();
  EXPECT_EQ(read_file(disc / "DOCS" / "READ ME.TXT"), "copied text\n");
}

// ------------------------------------------------------ uncompress

TEST_F(UncompressTest, TarAndZipUnpackIntoTheSuggestionAndShowTheIndex) {
  struct Case {
    const char* archive;
    const char* title;
  } cases[] = {
      {"D:\\ARC\\PKG.TAR", "Unzipped Contents of PKG.TAR"},
      {"D:\\ARC\\PKG.ZIP", "Unzipped Contents of PKG.ZIP"},
  };
  for (const auto& c : cases) {
    keys({KEY_ENTER, KEY_ESC});
    run_unzip(c.archive);
    EXPECT_EQ(keys_left(), 0u) << c.archive;
    EXPECT_EQ(read_file(dest() / "README.TXT"), "read me first\n") << c.archive;
    EXPECT_TRUE(fs::exists(dest() / "sub" / "code.c")) << c.archive;
    EXPECT_FALSE(fs::exists(dest() / "fdindex._qx")) << c.archive;  // deleted afterwards
    // the tar archive's link named like the index was not written through
    EXPECT_EQ(read_file(outside / "keep.txt"), "outside the destination\n") << c.archive;
    EXPECT_EQ(unpack.dest.last_destination, "C:\\samples\\PKG");
    int title_col = 40 - static_cast<int>(strlen(c.title)) / 2;
    EXPECT_EQ(find(1, c.title), title_col) << screen();
    EXPECT_EQ(row_trim(2), std::string(80, '='));
    char line4[81];
    snprintf(line4, sizeof line4, "|  %-76s|", "C:\\samples\\PKG");
    EXPECT_EQ(row(4), line4);
    EXPECT_EQ(row(8).substr(0, 11), "readme.txt ") << screen();
    EXPECT_GT(find_row("<Alt-R>-Remove Current Directory"), 0);
    fs::remove_all(home / "samples");
  }
}

// The program runs on the screen of its phase, in the destination, whose
// drive becomes the browser's drive.
TEST_F(UncompressTest, UncompressScreenAndDestinationDrive) {
  host::map_drive('E', (dir / "e").string());
  fs::create_directories(dir / "e");
  char src[] = "D:\\ARC\\PKG.TAR";
  char dest[80] = "e:\\unpacked";
  EXPECT_EQ(uncompress(src, dest), 1);
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_EQ(row_trim(1), std::string(27, ' ') + "Unzip: Uncompressing File") << screen();
  EXPECT_EQ(attr(1, 30), 0x1A);
  EXPECT_EQ(find(3, "Please wait while files are being uncompressed..."), 0) << screen();
  EXPECT_EQ(row_trim(24), "");  // no command bar in this phase
  EXPECT_TRUE(fs::exists(dir / "e" / "unpacked" / "README.TXT"));
  EXPECT_EQ(unpack.browser.drive, 'E');
  EXPECT_EQ(unpack.dest.last_destination, "e:\\unpacked");
}

TEST_F(UncompressTest, SelfExtractingArchiveRunsAsItself) {
  // a program that unpacks into the directory it runs in
  fs::path sfx = disc / "ARC" / "SELF'X.EXE";
  write_file(sfx, "#!/bin/sh\necho \"$@\" > made_by_sfx.txt\n");
  fs::permissions(sfx, fs::perms::owner_all, fs::perm_options::add);
  keys({KEY_ENTER, KEY_ESC});
  run_unzip("D:\\ARC\\SELF'X.EXE");
  EXPECT_EQ(keys_left(), 0u);
  // run with no arguments, in the destination
  EXPECT_EQ(read_file(home / "samples" / "SELF'X" / "made_by_sfx.txt"), "\n");
  EXPECT_GT(find(1, "Unzipped Contents of SELF'X.EXE"), 0) << screen();
  EXPECT_EQ(row(8).substr(0, 16), "made_by_sfx.txt ") << screen();
}

TEST_F(UncompressTest, DestinationTypedWithBlanksAround) {
  type("  C:\\spaced\\  \r");
  keys({KEY_ESC});
  run_unzip("D:\\ARC\\PKG.TAR");
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_TRUE(fs::exists(home / "spaced" / "README.TXT"));
  EXPECT_FALSE(fs::exists(home / "spaced" / "fdindex._qx"));
  char line4[81];
  snprintf(line4, sizeof line4, "|  %-76s|", "C:\\spaced");
  EXPECT_EQ(row(4), line4) << screen();
  EXPECT_EQ(unpack.dest.last_destination, "C:\\spaced");
}

TEST_F(UncompressTest, ArchiveNameReachesTheShellOnlyQuoted) {
  const char* name = "it's $(touch PWNED);touch PWNED2 `touch PWNED3`.tar";
  fs::copy_file(disc / "ARC" / "PKG.TAR", disc / "ARC" / name);
  std::string src = std::string("D:\\ARC\\") + name;
  // a destination of its own, typed
  type("C:\\q;touch${IFS}PWNED4\r");
  keys({KEY_ESC});
  run_unzip(src.c_str());
  EXPECT_TRUE(fs::exists(home / "q;touch${IFS}PWNED4" / "README.TXT"));
  // the arguments a disc configures for its program are quoted one by one
  fs::copy_file(disc / "ARC" / "PKG.TAR", disc / "ARC" / "PKG.PWN");
  keys({KEY_ENTER, 'k', KEY_ESC});  // tar refuses the option: a key after its status
  run_unzip("D:\\ARC\\PKG.PWN");
  EXPECT_EQ(keys_left(), 0u);
  for (const fs::path& where : {home, home / "q;touch${IFS}PWNED4", dest(), disc / "ARC",
                                fs::path(old_cwd)})
    for (const char* p : {"PWNED", "PWNED2", "PWNED3", "PWNED4", "PWNED5"})
      EXPECT_FALSE(fs::exists(where / p)) << where / p;
}

TEST_F(UncompressTest, FailuresOfTheDestinationAndOfTheProgram) {
  write_file(home / "plainfile", "x");
  // a directory that cannot be created: the message, then one key
  type("C:\\plainfile\\x\r");
  keys({KEY_ENTER});
  run_unzip("D:\\ARC\\PKG.TAR");
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_GT(find_row("Cannot create the directory C:\\plainfile\\x."), 0) << screen();
  EXPECT_GT(find_row("Press the ENTER key to return to File Index Menu."), 0);
  EXPECT_EQ(unpack.dest.last_destination, "");

  // an invalid path: validate's message only
  type("C:\\a b\r");
  keys({KEY_ENTER});
  run_unzip("D:\\ARC\\PKG.TAR");
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_GT(find_row("C:\\a b is not a valid pathname."), 0) << screen();

  // a program that cannot be found: its status waits for a key, then the
  // (empty) destination is indexed and shown
  write_file(disc / "ARC" / "X.XYZ", "?");
  keys({KEY_ENTER, 'k', KEY_ESC});
  run_unzip("D:\\ARC\\X.XYZ");
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_GT(find(1, "Unzipped Contents of X.XYZ"), 0) << screen();
  EXPECT_TRUE(fs::is_directory(home / "samples" / "X"));
}

TEST_F(UncompressTest, ProgramThatFailsShowsItsStatusAndWaitsForAKey) {
  write_file(disc / "tools" / "fail.sh", "#!/bin/sh\necho unpacking \"$1\" >&2\nexit 3\n");
  fs::permissions(disc / "tools" / "fail.sh", fs::perms::owner_all, fs::perm_options::add);
  for (const char* name : {"X.XYZ", "X.BAD", "PKG.TAR"}) write_file(disc / "ARC" / name, "?");
  fs::copy_file(disc / "ARC" / "PKG.ZIP", disc / "ARC" / "OK.ZIP");
  struct {
    const char* archive;
    const char* notice;  // on the last row; nullptr: the index follows at once
  } cases[] = {
      {"D:\\ARC\\X.XYZ", "The program ended with status 127.  Press any key to return"},
      {"D:\\ARC\\X.BAD", "The program ended with status 3.  Press any key to return"},
      {"D:\\ARC\\PKG.TAR", "The program ended with status 2.  Press any key to return"},
      {"D:\\ARC\\OK.ZIP", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    keys({KEY_ENTER});  // the suggested destination; then the keys run out
    EXPECT_THROW(run_unzip(c.archive), host::ScriptExhausted);
    scrollview_done();
    if (c.notice) {
      EXPECT_EQ(row_trim(25), c.notice) << screen();
      EXPECT_EQ(attr(25, 79), 0x70);
      EXPECT_EQ(find(1, "Unzipped Contents"), -1) << "the index waits for the key";
    } else {
      EXPECT_GT(find(1, "Unzipped Contents of OK.ZIP"), 0) << screen();
    }
    fs::remove_all(home / "samples");
  }
}

// Makes every later fork of this process fail (EAGAIN), so the command
// processor cannot be started; false when the system refuses the filter.
// Clones that share the address space (threads, and the sanitizers' helper
// at exit) still work.
bool forbid_fork() {
  std::vector<sock_filter> f = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_VM, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
  };
  auto refuse = [&f](unsigned nr, unsigned err) {
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1));
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | err));
  };
#ifdef SYS_clone3
  refuse(SYS_clone3, ENOSYS);  // the C library falls back to clone
#endif
#ifdef SYS_fork
  refuse(SYS_fork, EAGAIN);
#endif
#ifdef SYS_vfork
  refuse(SYS_vfork, EAGAIN);
#endif
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog prog{static_cast<unsigned short>(f.size()), f.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

TEST_F(UncompressTest, CommandProcessorThatCannotStartEndsTheProgram) {
  // can this system take the filter?
  pid_t probe = fork();
  if (probe == 0) _exit(forbid_fork() && fork() < 0 ? 0 : 1);
  int st = 0;
  waitpid(probe, &st, 0);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) GTEST_SKIP() << "no seccomp filters here";

  GTEST_FLAG_SET(death_test_style, "fast");
  keys({KEY_ENTER});
  EXPECT_EXIT(
      run_as_main([&] {
        forbid_fork();
        run_unzip("D:\\ARC\\PKG.TAR");
      }),
      ::testing::ExitedWithCode(255),
      "Cannot execute program .*tar.* xf '?/.*PKG\\.TAR'?\\.\nExiting program\\.\\.\\.\\.\\.");
}

}  // namespace
