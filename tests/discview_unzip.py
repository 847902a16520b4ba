#!/usr/bin/env python3
"""Takes things home from the sample disc in a real terminal (tmux), as a
person would: copies the ZIP archive, has the LZH archive unpacked by zq32
into a suggested directory under a temporary home directory, looks at the
unpacked files, views one, and removes them again with Alt-R."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "discview_support"))
from run import command, copy_disc, make_home, require, zq32_on_path  # noqa: E402
from terminal import Terminal  # noqa: E402

DISCVIEW, ZQ32, SOURCE_DIR = require("DISCVIEW", "ZQ32", "SOURCE_DIR")

term = Terminal("dv-unzip")
fail, screen, keys, text, wait_for = term.fail, term.screen, term.keys, term.text, term.wait_for
expect_title = term.expect_title


def expect_edit_line(txt, what):
    """The destination's edit line (row 8) shows exactly txt."""
    term.expect_row(8, txt, what)


def expect_current_dir(txt, what):
    """The browser's directory under "Current Directory:" (row 13)."""
    term.expect_row(13, txt, what, prefix=True)


tmp = tempfile.mkdtemp(prefix="dv-unzip.")
try:
    cd = copy_disc(os.path.join(tmp, "cd"))
    home = make_home(tmp)
    status_file = os.path.join(tmp, "status")
    # The disc's configuration names ZQ32.EXE for ".lzh": the built zq32 on
    # PATH runs in its place.
    term.start(command(DISCVIEW, cd, cwd=home, status_file=status_file,
                       env=[("HOME", home), ("PATH", zq32_on_path(ZQ32)), ("LANG", "C.UTF-8"),
                            ("LC_ALL", "C.UTF-8")]))

    expect_title("Sample Disc Directories", "start")
    wait_for("archives     A ZIP and an LZH archive", "directory list")
    keys("Down", "Down", "Down", "Enter")
    expect_title("Directory D:\\archives\\", "archives")

    # C on the ZIP archive: the copy dialogue, a typed destination.
    keys("c")
    expect_title("Copy: Destination Query", "copy dialogue")
    wait_for("D:\\archives\\sample.zip", "copy source")
    expect_edit_line("C:\\samples\\sample", "copy suggestion")
    text("C:\\copies\\zip")
    keys("Enter")
    wait_for("Copying file....", "copying")
    wait_for("Press any key to continue...", "copy done")
    if not os.path.isfile(os.path.join(home, "copies", "zip", "sample.zip")):
        fail("the copy is not in the home directory: %s" % os.listdir(home))
    keys("x")
    expect_title("Directory D:\\archives\\", "after the copy")

    # Enter on the LZH archive: the unzip dialogue with its suggestions.
    keys("Down", "Enter")
    expect_title("Unzip: Destination Query", "unzip dialogue")
    wait_for("D:\\archives\\sample.lzh", "unzip source")
    wait_for("Avail Diskspace", "free space label")
    wait_for(" Bytes", "free space")
    expect_edit_line("C:\\samples\\sample", "first suggestion")
    keys("Down")
    expect_edit_line("C:\\samples\\archives\\sample", "second suggestion")
    keys("Down")
    expect_edit_line("C:\\copies\\zip", "the last directory used")
    keys("Down")
    expect_edit_line("C:\\samples\\sample", "Down wraps to the first")
    keys("Up")
    expect_edit_line("C:\\copies\\zip", "Up wraps to the last")
    keys("Up", "Up")
    expect_edit_line("C:\\samples\\sample", "back to the first suggestion")
    # '?' on the untouched suggestion: the help, then the dialogue again.
    keys("?")
    wait_for("Unzip Menu: Directory name edit.", "dialogue help")
    wait_for("Press any key to continue...", "dialogue help")
    keys("Space")
    expect_title("Unzip: Destination Query", "after the help")
    expect_edit_line("C:\\samples\\sample", "suggestion after the help")
    # The browser: into a directory and back up, to drive D, whose root
    # then is the text and the drive of every suggestion, and back to C.
    keys("Tab", "Enter")
    expect_current_dir("C:\\copies", "into copies")
    wait_for("..            <Parent Dir>", "parent entry")
    keys("Enter")
    expect_current_dir("C:\\ ", "up to the root")
    keys("Down", "Down", "Enter")
    expect_current_dir("D:\\ ", "drive D")
    wait_for("archives      <DIR>", "the disc's directories")
    keys("Tab")
    expect_edit_line("D:\\", "drive D's root yanked")
    keys("Down")
    expect_edit_line("D:\\samples\\archives\\sample", "suggestion on drive D")
    keys("Tab", "Down", "Down", "Down", "Down", "Down", "Down", "Enter")
    expect_current_dir("C:\\ ", "back on drive C")
    keys("Tab", "Up")
    expect_edit_line("C:\\samples\\sample", "suggestion on drive C again")
    # The browser over the home drive, and back.
    keys("Tab")
    wait_for("[-C-]         <Drive>", "browser drives")
    wait_for("[-D-]         <Drive>", "browser drives")
    wait_for("copies        <DIR>", "browser directories")
    keys("Escape")
    expect_edit_line("C:\\samples\\sample", "suggestion after the browser")
    keys("Enter")

    # zq32 unpacks the archive; the index of what came out is shown.
    expect_title("Unzipped Contents of sample.lzh", "unzipped contents")
    s = wait_for("welcome.txt", "unpacked entries")
    for name in ("accents.txt", "data.dat"):
        if name not in s:
            fail("%s not in the index:\n%s" % (name, s))
    wait_for("<Alt-R>-Remove Current Directory", "command bar")
    dest = os.path.join(home, "samples", "sample")
    for name in ("welcome.txt", "accents.txt", "data.dat"):
        found = [n for n in (os.listdir(dest) if os.path.isdir(dest) else [])
                 if n.lower() == name]
        if not found:
            fail("%s not unpacked into %s" % (name, dest))
    if os.path.exists(os.path.join(dest, "fdindex._qx")) is False:
        fail("the index file is not in the destination while it is shown")

    # View one of the unpacked files: the bar starts on the header lines,
    # then come accents.txt, welcome.txt (texts in name order) and data.dat.
    keys("Down", "Down", "Enter")
    wait_for("Viewfile: C:\\samples\\sample\\welcome.txt", "viewer")
    wait_for("Welcome!", "unpacked text")
    keys("Escape")
    expect_title("Unzipped Contents of sample.lzh", "back from the viewer")

    # Alt-R: asks, removes the tree and the emptied parent, comes back.
    keys("M-r")
    wait_for("You're about to delete the directory:", "removal question")
    wait_for("Are you sure you want to do this (Y/N)?", "removal question")
    keys("n")
    expect_title("Unzipped Contents of sample.lzh", "after No")
    if not os.path.isdir(dest):
        fail("N removed the directory")
    keys("M-r")
    wait_for("Are you sure you want to do this (Y/N)?", "removal question again")
    keys("y")
    wait_for("has been removed.", "removal done")
    keys("x")
    expect_title("Directory D:\\archives\\", "back below the unzipped contents")
    if os.path.exists(os.path.join(home, "samples")):
        fail("the unpacked directory or its emptied parent is still there")
    if not os.path.isdir(home) or not os.path.isdir(os.path.join(home, "copies")):
        fail("the removal took more than the unpacked directory")

    # Enter on the ZIP archive: the host's unzip, then Esc keeps the files
    # and drops only the index.
    keys("Up", "Enter")
    expect_title("Unzip: Destination Query", "zip dialogue")
    wait_for("D:\\archives\\sample.zip", "zip source")
    keys("Enter")
    expect_title("Unzipped Contents of sample.zip", "zip contents")
    wait_for("welcome.txt", "unzipped entries")
    keys("Escape")
    expect_title("Directory D:\\archives\\", "after the zip contents")
    if not os.path.isfile(os.path.join(dest, "welcome.txt")):
        fail("the ZIP archive was not unpacked into %s" % dest)
    if os.path.exists(os.path.join(dest, "fdindex._qx")):
        fail("the index of the ZIP archive's contents was not deleted")

    keys("Escape", "Escape")
    term.expect_exit(status_file, "0", "Esc at the top")
finally:
    term.close()
    shutil.rmtree(tmp, ignore_errors=True)

sys.exit(term.report())
