#!/usr/bin/env python3
"""discview with real-world text and failures in a real terminal (tmux): a
UTF-8 text file under an accented name, opened from a disc index; an LZH
archive unpacked by the zq32 that lies beside discview (not on PATH); an
archive whose unpacker is missing, whose status shows before the index."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "discview_support"))
from run import command, exit_status, make_home, require  # noqa: E402
from terminal import Terminal  # noqa: E402

DISCVIEW, ZQ32 = require("DISCVIEW", "ZQ32", tmux=True)

term = Terminal("dv-realworld")
fail, keys, wait_for, expect_title = term.fail, term.keys, term.wait_for, term.expect_title

tmp = tempfile.mkdtemp(prefix="dv-realworld.")
try:
    disc = os.path.join(tmp, "disc")
    home = make_home(tmp)
    os.makedirs(disc)
    with open(os.path.join(disc, "cdrom.cfg"), "w") as f:
        f.write('DISC_TITLE "World"\nUNZIP_ROOT "samples"\n'
                'UNCOMPRESS ".lzh" "zq32.exe x"\nUNCOMPRESS ".xyz" "nosuchunpacker.exe x"\n')
    with open(os.path.join(disc, "dirs.txt"), "w", encoding="utf-8") as f:
        f.write("café.txt    a UTF-8 text under an accented name\n"
                "PKG.LZH     an archive for zq32\n"
                "BAD.XYZ     an archive nothing unpacks\n")
    with open(os.path.join(disc, "café.txt"), "w", encoding="utf-8") as f:
        f.write("Grüße aus Köln – “quoted” text\n")
    src = os.path.join(tmp, "src")
    os.makedirs(src)
    with open(os.path.join(src, "readme.txt"), "w") as f:
        f.write("unpacked readme\n")
    subprocess.run([ZQ32, "a", os.path.join(disc, "PKG.LZH"), "readme.txt"], cwd=src,
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(disc, "BAD.XYZ"), "w") as f:
        f.write("?")
    status_file = os.path.join(tmp, "status")
    # zq32 is not on PATH: discview finds the one beside its own executable.
    bindir = os.path.join(tmp, "bin")
    os.makedirs(bindir)
    shutil.copy(DISCVIEW, bindir)
    shutil.copy(ZQ32, bindir)
    term.start(command(os.path.join(bindir, os.path.basename(DISCVIEW)), disc, cwd=home,
                       env=[("HOME", home), ("PATH", "/usr/bin:/bin"), ("TERM", "xterm-256color"),
                            ("LANG", "C.UTF-8"), ("LC_ALL", "C.UTF-8")],
                       status_file=status_file))
    expect_title("World Directories", "start")

    # The accented entry opens; the UTF-8 text shows as UTF-8.
    keys("Enter")
    wait_for("Viewfile: D:\\café.txt", "accented entry opened")
    wait_for('Grüße aus Köln - "quoted" text', "UTF-8 text shown one cell per character")
    keys("Escape")
    expect_title("World Directories", "back from the viewer")

    # zq32 beside discview unpacks the archive.
    keys("Down", "Enter")
    wait_for("Unzip: Destination Query", "unpack dialogue")
    keys("Enter")
    wait_for("Unzipped Contents of PKG.LZH", "unpacked index")
    wait_for("readme.txt", "unpacked file listed")
    keys("Escape")
    expect_title("World Directories", "back from the unpacked index")

    # A missing unpacker: the shell's message and the status stay until a key.
    keys("Down", "Enter")
    wait_for("Unzip: Destination Query", "second unpack dialogue")
    keys("Enter")
    wait_for("The program ended with status 127.  Press any key to return", "status shown")
    wait_for("not found", "the shell's message stays in view")
    keys("x")
    wait_for("Unzipped Contents of BAD.XYZ", "the index after the key")
    keys("Escape", "Escape")
    if exit_status(status_file) is None:
        fail("discview did not end")
finally:
    term.close()
    shutil.rmtree(tmp, ignore_errors=True)
sys.exit(term.report())
