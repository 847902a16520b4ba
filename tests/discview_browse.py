#!/usr/bin/env python3
"""Walks the sample disc in a real terminal (tmux) as a person would: into
directories and back, texts in the viewer, the disc's programs and viewer,
a ZIP listing, long names, the global index, and the second disc of the set
asked for, refused and inserted; then the disc opened the two other ways
(from inside its directory, and as a drive letter of DOS_DRIVES)."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "discview_support"))
from run import command, copy_disc, make_home, require, zq32_on_path  # noqa: E402
from terminal import Terminal  # noqa: E402

DISCVIEW, SOURCE_DIR = require("DISCVIEW", "SOURCE_DIR")

term = Terminal("dv-browse")
fail, keys, screen, wait_for, expect_title = (
    term.fail, term.keys, term.screen, term.wait_for, term.expect_title)


def expect_status(want, what):
    """The program has ended with the status want."""
    term.expect_exit(status_file, want, what)


tmp = tempfile.mkdtemp(prefix="dv-browse.")
try:
    cd = copy_disc(os.path.join(tmp, "cd"))
    cd2 = copy_disc(os.path.join(tmp, "cd2"), "sample-disc2")
    home = make_home(tmp)
    status_file = os.path.join(tmp, "status")

    # The disc's configuration names zq32 for ".lzh" archives: on PATH.
    path = os.environ.get("PATH", "/usr/bin:/bin")
    zq32 = os.environ.get("ZQ32")
    if zq32:
        path = zq32_on_path(zq32)
    run_env = [("HOME", home), ("PATH", path), ("LANG", "C.UTF-8"), ("LC_ALL", "C.UTF-8")]
    term.start(command(DISCVIEW, cd, cwd=home, env=run_env, status_file=status_file))

    # The directory list of disc 1 (the disc directory became drive D:).
    expect_title("Sample Disc Directories", "start")
    wait_for("docs\\        Documents", "directory list")

    # Help, then back.
    keys("?")
    wait_for("File Index Menu:", "help")
    wait_for("Alt-G       - Toggle between directory and global indexing methods.", "help")
    keys("x")
    expect_title("Sample Disc Directories", "after help")

    # F6 with no language loaded, C on a directory: nothing changes.
    keys("F6", "c")
    expect_title("Sample Disc Directories", "after F6, C")

    # Into docs; a text with accented letters in the viewer; back.
    keys("Enter")
    expect_title("Directory D:\\docs\\", "docs")
    keys("Down", "Enter")
    wait_for("Viewfile: D:\\docs\\accents.txt", "viewer")
    wait_for("Français : à â ç é è", "code page 437 letters")
    keys("Escape")
    expect_title("Directory D:\\docs\\", "back in docs")

    # The disc's own viewer for .doc files, run in its directory.
    keys("Down", "Enter")
    s = wait_for("=== showdoc: ", "configured viewer")
    wait_for("=== running in: " + os.path.realpath(cd) + "/tools", "viewer's directory")
    wait_for("SAMPLE MANUAL", "viewer output")
    keys("x")
    expect_title("Directory D:\\docs\\", "after the viewer")

    # A relative name that leads to another directory: the program there.
    keys("End", "Up", "Up", "Enter")
    wait_for("Hello from the sample disc.", "program")
    wait_for("Running in: " + os.path.realpath(cd) + "/programs", "program's directory")
    keys("Enter")
    expect_title("Directory D:\\docs\\", "after the program")
    keys("Escape")
    expect_title("Sample Disc Directories", "back at the top")

    # Code page 437 art two levels down through "docs/art".
    keys("Down", "Enter")
    expect_title("Directory D:\\docs\\art\\", "art")
    keys("Enter")
    wait_for("┌──────┬──────┐   ╔══════╦══════╗", "box drawing")
    keys("Escape", "Escape")
    expect_title("Sample Disc Directories", "back from art")

    # Programs: one that ends at once (a pause, keys swallowed), a Windows
    # program (refused with a message).
    keys("Down", "Enter")
    expect_title("Directory D:\\programs\\", "programs")
    keys("Down", "Enter")
    wait_for("quick.bat has ended.", "quick program")
    keys("Escape")  # typed during the pause: thrown away
    time.sleep(3.5)
    expect_title("Directory D:\\programs\\", "after the pause")
    keys("Down", "Enter")
    wait_for("File D:\\programs\\winprog.exe is a windows program.", "windows program")
    wait_for("Please run this program through File Manager in Windows.", "windows program")
    time.sleep(3.5)
    expect_title("Directory D:\\programs\\", "after the windows program")
    keys("Escape")

    # V lists the ZIP archive.
    keys("Down", "Enter")
    expect_title("Directory D:\\archives\\", "archives")
    keys("v")
    wait_for("1051  1996-06-01 12:00   data.dat", "zip listing")
    time.sleep(0.5)
    if "Press any key to continue..." not in screen():
        keys("q")  # the pager waits at the end of the listing
    wait_for("Press any key to continue...", "zip listing")
    keys("x")
    expect_title("Directory D:\\archives\\", "after the listing")

    # Enter on the LZH archive: the configured program (zq32) unpacks it into
    # the suggested directory of drive C: (the home directory); its contents
    # are browsed, then removed again with Alt-R.
    keys("Down", "Enter")
    wait_for("D:\\archives\\sample.lzh", "uncompress dialogue")
    wait_for("C:\\samples\\sample", "suggested destination")
    keys("Enter")
    expect_title("Unzipped Contents of sample.lzh", "uncompressed contents", timeout=15)
    unpacked = os.path.join(home, "samples", "sample")
    for name in ("welcome.txt", "accents.txt", "data.dat"):
        if not os.path.exists(os.path.join(unpacked, name)):
            fail("uncompress: %s not unpacked" % name)
    wait_for("welcome.txt", "uncompressed contents")
    keys("M-r")
    wait_for("You're about to delete the directory:", "Alt-R")
    keys("y")
    wait_for("has been removed.", "Alt-R")
    keys("x")
    expect_title("Directory D:\\archives\\", "after the removal")
    if os.path.exists(unpacked):
        fail("Alt-R: %s still there" % unpacked)
    keys("Escape")

    # Long names through the tables.
    keys("Down", "Enter")
    expect_title("Directory D:\\LONGNAME\\", "long names")
    keys("Enter")
    wait_for("Viewfile: D:\\LONGNAME\\READ_ME_.TXT", "long name")
    keys("Escape", "Down", "Enter")
    expect_title("Directory D:\\LONGNAME\\TEXT_TOO\\", "long directory name")
    keys("Down", "Enter")
    wait_for("Viewfile: D:\\LONGNAME\\READ_ME_.TXT", "rooted long name")
    keys("Escape", "Escape", "Escape")
    expect_title("Sample Disc Directories", "back from long names")

    # The global index: entries below their header lines; the bar is kept.
    keys("M-g")
    expect_title("Sample Disc Global File Index", "global index")
    keys("Down", "Down", "Down", "Enter")
    wait_for("Viewfile: D:\\docs\\welcome.txt", "entry below path: \\docs")
    keys("Escape")
    expect_title("Sample Disc Global File Index", "back in the global index")
    keys("M-g")
    expect_title("Sample Disc Directories", "Alt-G leaves the global index")
    keys("M-g", "Enter")
    wait_for("Viewfile: D:\\docs\\welcome.txt", "bar kept on the same entry")
    keys("Escape", "Escape")
    expect_title("Sample Disc Directories", "after the global index")

    # The second disc of the set: asked for, given up, refused, inserted.
    keys("End", "Up", "Enter")
    wait_for("Locating D:\\disc2....", "disc request")
    wait_for("Please insert Sample Disc disc #2.", "disc request")
    keys("Escape")
    expect_title("Sample Disc Directories", "request given up")
    keys("Enter")
    wait_for("Please insert Sample Disc disc #2.", "disc request again")
    keys("Enter")
    wait_for("Can't find Sample Disc disc #2.", "wrong disc")
    keys("x")
    expect_title("Sample Disc Directories", "after the wrong disc")
    keys("Enter")
    wait_for("Please insert Sample Disc disc #2.", "disc request, third")
    os.rename(cd, os.path.join(tmp, "cd1"))
    os.rename(cd2, cd)
    keys("Enter")
    expect_title("Directory D:\\disc2\\", "disc 2 inserted")
    keys("Enter")
    wait_for("Music notes from disc 2", "a text on disc 2")
    keys("Escape", "Escape")
    wait_for("Music notes (this disc).", "disc 2's directory list")

    # Alt-X ends the program from a nested screen with status 1.
    keys("Enter")
    expect_title("Directory D:\\disc2\\", "disc 2 again")
    keys("M-x")
    expect_status("1", "Alt-X")

    # The other two ways to start on a disc: inside its directory (the
    # current drive, whose letter the browser keeps in lower case), and a
    # drive letter mapped by DOS_DRIVES.
    os.rename(cd, cd2)
    os.rename(os.path.join(tmp, "cd1"), cd)
    term.close()
    for n, (how, where, drives, args, drive) in enumerate((
            ("inside the disc directory", cd, [], (), "d"),
            ("DOS_DRIVES and d:", home, [("DOS_DRIVES", "D=%s" % cd)], ("d:",), "D"))):
        other = Terminal("dv-browse-mode%d" % n, failures=term.failures)
        try:
            other.start(command(DISCVIEW, *args, cwd=where, env=drives + run_env,
                                status_file=status_file), status_file)
            other.expect_title("Sample Disc Directories", how)
            other.keys("Enter")
            other.expect_title("Directory %s:\\docs\\" % drive, how)
            other.keys("Escape", "Escape")
            expect_status("0", how)
        finally:
            other.close()
finally:
    term.close()
    shutil.rmtree(tmp, ignore_errors=True)

sys.exit(term.report())
