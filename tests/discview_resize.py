#!/usr/bin/env python3
"""discview in a terminal of 80x24 (tmux, private socket), resized while it
runs: the sample disc opens filling the terminal, a directory is entered, a
text viewed and searched; the terminal grows to 120x40 and shrinks back, the
bar staying on its line each time; shrunk below 80x24 it shows a message and
ignores keys; at the end the terminal is as it was.  A terminal that cannot
place the cursor gets a message instead."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "discview_support"))
from run import command, copy_disc, exit_status, make_home, require  # noqa: E402
from terminal import Terminal  # noqa: E402

DISCVIEW, SOURCE_DIR = require("DISCVIEW", "SOURCE_DIR", tmux=True)

term = Terminal("dv-resize", 80, 24)
fail, keys, wait_for = term.fail, term.keys, term.wait_for


def resize(width, height):
    term.tmux("resize-window", "-t", "t", "-x", str(width), "-y", str(height), check=False)
    time.sleep(0.4)


def rows():
    return term.screen().split("\n")


def expect_size(width, height, what):
    """The screen fills the terminal: the cursor-key legend at the right end
    of the last row."""
    end = time.time() + 5
    while time.time() < end:
        r = rows()
        last = r[height - 1] if len(r) >= height else ""
        if last.rstrip().endswith("End  Down PgDn") and len(last.rstrip()) == width:
            return
        time.sleep(0.1)
    fail("%s: the bars are not on the last rows of %dx%d:\n%s" % (what, width, height, term.screen()))


def expect_bar_line(line, what):
    """Alt-P reports the bar on the line; a key takes the report away."""
    keys("M-p")
    wait_for("%d/33 line" % line, what)
    keys("x")
    time.sleep(0.3)


tmp = tempfile.mkdtemp(prefix="dv-resize.")
try:
    cd = copy_disc(os.path.join(tmp, "cd"))
    home = make_home(tmp)
    status_file = os.path.join(tmp, "status")
    stty_before = os.path.join(tmp, "stty.before")
    stty_after = os.path.join(tmp, "stty.after")
    term.start("stty -a > %s; " % stty_before
               + command(DISCVIEW, cd, cwd=home, status_file=status_file,
                         env=[("HOME", home), ("TERM", "xterm-256color"), ("LANG", "C.UTF-8"),
                              ("LC_ALL", "C.UTF-8")],
                         after="stty -a > %s" % stty_after))

    # 80x24: title on row 1, view on rows 2-22, bars on rows 23 and 24.
    term.expect_title("Sample Disc Directories", "start at 80x24")
    expect_size(80, 24, "the directory list at 80x24")
    r = rows()
    if "<S>-Srch" not in r[22]:
        fail("the command bar is not on row 23:\n" + term.screen())

    # Into docs, onto "\readme.txt" (the last entry but one), into the viewer.
    keys("Enter")
    wait_for("welcome.txt   The welcome letter", "the docs index")
    keys("End", "Up", "Enter")
    wait_for("Viewfile: D:\\readme.txt", "the viewer")
    expect_size(80, 24, "the viewer at 80x24")

    # A search: the match lies below the first page; Enter puts the bar on it.
    keys("s")
    term.text("exchange")
    wait_for("Search: exchange", "the search prompt")
    keys("Enter")
    time.sleep(0.3)
    expect_bar_line(24, "the bar on the match")

    # Larger, and back: the bar stays on its line.
    resize(120, 40)
    expect_size(120, 40, "the viewer at 120x40")
    wait_for("Viewfile: D:\\readme.txt", "the title at 120x40")
    expect_bar_line(24, "the bar after growing")
    resize(80, 24)
    expect_size(80, 24, "the viewer back at 80x24")
    expect_bar_line(24, "the bar after shrinking")

    # A resize during the search prompt keeps the prompt.
    keys("s")
    term.text("disc")
    resize(120, 40)
    wait_for("Search: disc", "the search prompt at 120x40")
    keys("Escape")
    time.sleep(0.3)
    expect_bar_line(24, "Esc from the search")

    # The end of the file at 120x40, then at 80x24 on the last view row.
    keys("G")
    resize(80, 24)
    expect_size(80, 24, "back at 80x24 after End")
    expect_bar_line(33, "the bar on the last line")
    if "found on the disc through" not in rows()[21]:
        fail("the last line is not on the last view row:\n" + term.screen())

    # Too small: a message, keys ignored; large enough again: as it was.
    resize(60, 20)
    wait_for("at least 80 columns", "the message of a small terminal")
    keys("Escape", "Escape", "Up")
    resize(80, 24)
    expect_size(80, 24, "after the small terminal")
    wait_for("Viewfile: D:\\readme.txt", "still the viewer")
    expect_bar_line(33, "the bar after the small terminal")

    # Out through the screens with q and Esc; the terminal is as before.
    keys("q")
    wait_for("welcome.txt   The welcome letter", "back in docs")
    keys("Escape")
    term.expect_title("Sample Disc Directories", "back in the list")
    keys("q")
    term.expect_exit(status_file, "0", "q")
    before = open(stty_before).read() if os.path.exists(stty_before) else "before"
    after = open(stty_after).read() if os.path.exists(stty_after) else "after"
    # The size is the terminal's own business; the modes must be the same.
    strip = lambda s: [l for l in s.splitlines() if not l.startswith("speed")]
    if strip(before) != strip(after):
        fail("terminal modes changed:\n%s\n---\n%s" % (before, after))
    if "Sample Disc" in term.screen():
        fail("the program's screen is still shown:\n" + term.screen())
    term.close()

    # A terminal that cannot place the cursor: a message and status 1, never
    # a blank screen that takes keys.
    for t in ("dumb", "no-such-terminal"):
        out = os.path.join(tmp, "err")
        plain = Terminal("dv-resize-" + t.replace("-", ""), 80, 24)
        plain.start(command(DISCVIEW, cd, cwd=home, env=[("HOME", home), ("TERM", t)],
                            status_file=status_file, stderr=out), status_file)
        status = exit_status(status_file)
        if status != "1":
            fail("TERM=%s: exit status %s, wanted 1\n%s" % (t, status, plain.screen()))
        err = open(out).read() if os.path.exists(out) else ""
        if "cannot place the cursor" not in err or ("TERM=" + t) not in err:
            fail("TERM=%s: no message on the error output: %r" % (t, err))
        plain.close()
finally:
    term.close()
    shutil.rmtree(tmp, ignore_errors=True)

sys.exit(term.report())
