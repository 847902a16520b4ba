#!/usr/bin/env python3
"""A directory tree without index files in a real terminal (tmux): the
generated index with descriptions from a FILE_ID.DIZ inside a ZIP archive
and inside an LZH archive (made by zq32), a word looked up with F7 straight
from the files; then tools/mkindex turns
the tree into a disc, browsed with its directory list, Alt-G and the lookup
database."""

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "discview_support"))
from run import command, make_home, require  # noqa: E402
from terminal import Terminal  # noqa: E402

DISCVIEW, TOOLS_DIR = require("DISCVIEW", "TOOLS_DIR")
MKINDEX = os.path.join(TOOLS_DIR, "mkindex")
ZQ32 = os.environ.get("ZQ32") or os.path.join(TOOLS_DIR, "zq32")

term = Terminal("dv-tree")
fail, keys, wait_for, expect_title = term.fail, term.keys, term.wait_for, term.expect_title

tmp = tempfile.mkdtemp(prefix="dv-tree.")
status = os.path.join(tmp, "status")


def start(name):
    """discview on the tree, its exit status into a file."""
    t = Terminal(name, failures=term.failures)
    t.start(command(DISCVIEW, tree, cwd=home, status_file=status,
                    env=[("HOME", home), ("TEMP", temp), ("LANG", "C.UTF-8"),
                         ("LC_ALL", "C.UTF-8")]), status)
    return t


def expect_status(want, what):
    term.expect_exit(status, want, what)


try:
    tree = os.path.join(tmp, "tree")
    home = make_home(tmp)
    temp = os.path.join(tmp, "temp")
    for d in (tree, temp, os.path.join(tree, "docs")):
        os.makedirs(d, exist_ok=True)
    with open(os.path.join(tree, "docs", "guide.txt"), "w") as f:
        f.write("Introduction\nthe needle is in this line\nthe end\n")
    with open(os.path.join(tree, "my notes.txt"), "w") as f:
        f.write("notes without the word\n")
    with open(os.path.join(tree, "DESCRIPT.ION"), "w") as f:
        f.write('docs The documents\n"my notes.txt" Notes with a blank in the name\n')
    with zipfile.ZipFile(os.path.join(tree, "tool.zip"), "w") as z:
        z.writestr("FILE_ID.DIZ", "TOOL 1.0 - described inside the archive\r\n")
        z.writestr("tool.txt", "tool\n")
    # An LZH archive whose FILE_ID.DIZ is packed (-lh5-).
    packing = os.path.join(tmp, "packing")
    os.makedirs(packing)
    with open(os.path.join(packing, "FILE_ID.DIZ"), "w", newline="") as f:
        f.write("ZPACK 2.0 - described inside the lzh\r\n"
                "zpack packs, zpack unpacks, zpack packs again\r\n")
    r = subprocess.run([ZQ32, "a", os.path.join(tree, "zpack.lzh"), "FILE_ID.DIZ"],
                       cwd=packing, capture_output=True, text=True)
    if r.returncode != 0 or "-lh5-" not in subprocess.run(
            [ZQ32, "v", os.path.join(tree, "zpack.lzh")], capture_output=True, text=True).stdout:
        fail("zq32 could not make the LZH archive: %s %s" % (r.stdout, r.stderr))

    # The tree as it is: a generated index.
    t = start("dv-tree-plain")
    try:
        t.expect_title("Directory D:\\", "generated index")
        t.wait_for("docs\\                            <DIR>", "directory entry")
        t.wait_for("The documents", "description from DESCRIPT.ION")
        t.wait_for('"my notes.txt"', "quoted name")
        t.wait_for("TOOL 1.0 - described inside", "FILE_ID.DIZ in the zip")
        t.wait_for("ZPACK 2.0 - described inside", "FILE_ID.DIZ in the lzh")
        # The quoted name opens.
        t.keys("Down", "Down", "Enter")
        t.wait_for("Viewfile: D:\\my notes.txt", "file with a blank opens")
        t.keys("Escape")
        t.expect_title("Directory D:\\", "back from the viewer")
        # Into docs and back.
        t.keys("Up", "Enter")
        t.expect_title("Directory D:\\docs\\", "generated index of docs")
        t.wait_for("guide.txt", "file in docs")
        t.keys("Escape")
        t.expect_title("Directory D:\\", "back from docs")
        # F7 without a database searches the files.
        t.look_up("needle", "lookup in the files")
        t.wait_for("Word Lookup: needle", "lookup list")
        t.wait_for("File: D:\\docs\\guide.txt", "banner of the match")
        t.wait_for(" the needle is in this line", "matching line")
        t.keys("Escape")
        t.expect_title("Directory D:\\", "back from the lookup")
        t.keys("Escape")
        expect_status("0", "plain tree")
    finally:
        t.close()
    if os.listdir(temp):
        fail("the lookup report was left behind: %s" % os.listdir(temp))

    # mkindex makes it a disc.
    r = subprocess.run([MKINDEX, "--title", "Tree Disc", "--lookup", tree],
                       capture_output=True, text=True)
    if r.returncode != 0:
        fail("mkindex: status %d: %s %s" % (r.returncode, r.stdout, r.stderr))
    for name in ("cdrom.cfg", "dirs.txt", "00global.txt", "00_index.txt", "lookup.db",
                 os.path.join("docs", "00_index.txt")):
        if not os.path.isfile(os.path.join(tree, name)):
            fail("mkindex did not write %s" % name)
    with open(os.path.join(tree, "00_index.txt"), errors="replace") as f:
        if "ZPACK 2.0 - described inside" not in f.read():
            fail("mkindex did not describe the LZH archive by its FILE_ID.DIZ")
    again = subprocess.run([MKINDEX, tree], capture_output=True, text=True)
    if "kept" not in again.stdout:
        fail("a second run replaced the index files: %s" % again.stdout)

    t = start("dv-tree-disc")
    try:
        t.expect_title("Tree Disc Directories", "the directory list")
        t.wait_for("docs\\", "directory in the list")
        t.keys("Down", "Enter")
        t.expect_title("Directory D:\\docs\\", "docs from the list")
        t.keys("Escape")
        t.keys("M-g")
        t.expect_title("Tree Disc Global File Index", "global index")
        t.wait_for("path: \\docs\\", "header line")
        t.look_up("needle", "lookup on the disc")
        t.wait_for("Word Lookup: needle", "database lookup")
        t.wait_for("File: D:\\docs\\guide.txt", "banner from the database")
        t.keys("Escape")
        t.expect_title("Tree Disc Global File Index", "back in the global index")
        t.keys("Escape", "Escape")
        expect_status("0", "the disc")
    finally:
        t.close()
finally:
    term.close()
    shutil.rmtree(tmp, ignore_errors=True)

sys.exit(term.report())
