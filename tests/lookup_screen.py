#!/usr/bin/env python3
"""The word lookup and the languages on the sample disc in a real terminal
(tmux), as a person would use them: F7 looks a word up through the disc's
database, Enter opens a match at its line, Esc comes back; Esc during a
search, the find-more question and F8; the temporary index is removed on
every way out.  F5 picks German, F6 toggles in nested screens and in the
viewer; /l chooses a language at start."""

import glob
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "discview_support"))
from run import command, copy_disc, make_home, require  # noqa: E402
from terminal import Terminal  # noqa: E402

DISCVIEW, SOURCE_DIR = require("DISCVIEW", "SOURCE_DIR", tmux=True)

work = tempfile.mkdtemp(prefix="dv-lookup-")
disc = os.path.join(work, "disc")
temp = os.path.join(work, "tmp")
status = os.path.join(work, "status")
# Each run names its report file itself: lk, six hex digits, ._qx.
def index_files():
    return glob.glob(os.path.join(temp, "lk[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]._qx"))
copy_disc(disc)
os.mkdir(temp)
home = make_home(work)
# What every run is given; the disc's directory is the working directory
# (its drive is then the current one, named in lower case).
RUN_ENV = [("HOME", home), ("TEMP", temp), ("TERM", "xterm-256color"), ("LANG", "C.UTF-8")]

term = Terminal("dv-lookup")
fail, keys, text, wait_for, expect_title = term.fail, term.keys, term.text, term.wait_for, term.expect_title


def start(*args):
    """discview on the disc in the terminal."""
    term.start(command(DISCVIEW, *args, cwd=disc, env=RUN_ENV, status_file=status), status)


def ended(what):
    """The program has ended with status 1 and left no temporary index."""
    term.expect_exit(status, "1", what, timeout=8)
    index_gone(what)
    term.close()


def index_gone(what):
    if index_files():
        fail("%s: temporary index left behind" % what)


def lookup(word, *then):
    """F7, the word and Enter with the keys then; the moment of the Enter."""
    return term.look_up(word, "lookup of " + word, *then)


try:
    start()
    expect_title("Sample Disc Directories", "start")

    # A word found in many texts: the list, opened in the temporary index.
    begun = lookup("change")
    wait_for("Word Lookup: change", "list of change")
    print("lookup of change over the sample disc: %.2f s from Enter to the list "
          "(the screen is read every 0.1 s)" % (time.time() - begun))
    wait_for("File: d:\\00global.ger", "first banners")
    if len(index_files()) != 1:
        fail("temporary index not in TEMP")

    # A second run sharing HOME and TEMP looks up a word while this list is
    # open: each run has a report of its own, and leaving the second one
    # removes only its own.
    other = Terminal("dv-lookup-other", failures=term.failures)
    other.start(command(DISCVIEW, cwd=disc, env=RUN_ENV, status_file=os.path.join(work, "status2")))
    other.wait_for("Sample Disc Directories", "second run")
    other.look_up("change", "second run")
    other.wait_for("Word Lookup: change", "second run's list")
    if len(index_files()) != 2:
        fail("two runs at once: %d report files in TEMP" % len(index_files()))
    other.keys("M-x")
    time.sleep(0.5)
    if len(index_files()) != 1:
        fail("the second run's end left %d report files" % len(index_files()))
    other.close()
    # The three global indexes come first (banner, group, empty line each);
    # then readme.txt's "Line #" group: Enter opens the file at its line.
    keys(*["Down"] * 10)
    keys("Enter")
    wait_for("Viewfile: d:\\readme.txt", "match opened")
    wait_for("(sample-disc2).  Choosing one asks for disc 2.  To change", "matched line shown")
    keys("Escape")
    wait_for("Word Lookup: change", "back on the list")
    # Further down, a Rock Ridge file under its name on the disc.
    keys("PageDown")
    wait_for("File: d:\\LONGNAME\\TEXT_TOO\\CHANGE_L.TXT", "long name")
    # Everything was listed: Esc leaves at once.
    keys("Escape")
    expect_title("Sample Disc Directories", "Esc leaves the list")
    index_gone("Esc")

    # A word that is nowhere.
    lookup("zebra")
    wait_for("No more occurrences found.", "zebra")
    keys("x")
    expect_title("Sample Disc Directories", "after zebra")
    index_gone("no match")

    # Esc typed with the word stops the search after the first file: the
    # title invites F8, Esc asks whether to give the rest up.
    lookup("the", "Escape")
    wait_for("Word Lookup: Press F8 For More Occur Of 'the'", "stopped search")
    keys("Escape")
    wait_for("discontinue your search (Y/N)? [Y]", "find-more question")
    keys("n")
    wait_for("You may press F8 at the word-lookup index menu to list", "stay")
    keys("x")
    wait_for("Word Lookup: Press F8 For More Occur Of 'the'", "list again")
    keys("F8")
    wait_for("Word Lookup: the", "the rest after F8")
    keys("Escape")
    expect_title("Sample Disc Directories", "leave after F8")
    index_gone("after F8")

    # F5: German.  The directory list follows at once; a nested index and
    # the viewer are German too, the viewer shows the translated copy.
    keys("F5")
    wait_for("1) Deutsch", "language menu")
    wait_for("2) Fran", "language menu")
    keys("1", "Enter")
    wait_for("Sprache gewechselt.", "German chosen")
    keys("x")
    wait_for("Dokumente: der Willkommensbrief", "German directory list")
    keys("Enter")
    wait_for("Der Willkommensbrief, in einem Rahmen aus Doppellinien.", "German docs index")
    keys("Enter")
    wait_for("\\docs\\welcome.ger", "translated copy")
    # F6 in the viewer: English; both index screens below follow.
    keys("F6")
    wait_for("<Alt-J>-Jump", "English viewer bar")
    keys("Escape")
    wait_for("The welcome letter, in a frame of double lines.", "docs index follows")
    keys("Escape")
    wait_for("Documents: the welcome letter", "directory list follows")
    # F6 on the global index: its German copy, and back.
    keys("M-g")
    wait_for("Sample Disc Global File Index", "global index")
    keys("F6")
    wait_for("Akzente: français, español", "German global index")
    keys("F6")
    wait_for("Accented letters: français, español", "English global index")
    keys("M-g")
    expect_title("Sample Disc Directories", "back from the global index")
    # F6 in the global index, then Esc: the directory list below follows.
    keys("M-g")
    wait_for("Accented letters: français, español", "global index again")
    keys("F6")
    wait_for("Akzente: français, español", "German global index again")
    keys("Escape")
    wait_for("Dokumente: der Willkommensbrief", "directory list follows the global index")
    keys("F6")
    wait_for("Documents: the welcome letter", "English directory list again")

    # Ctrl-C on the list ends the program without leaving the index behind.
    lookup("cat")
    wait_for("Word Lookup: cat", "list of cat")
    keys("C-c")
    ended("Ctrl-C on the list")

    # /l at start: French; the list speaks it; Alt-X on it ends the program.
    start("/l" + os.path.join(disc, "lang", "francais.trn"))
    wait_for("Documents : la lettre de bienvenue", "French at start")
    lookup("cat")
    wait_for("<F7>-Autre mot", "French list bar")
    keys("M-x")
    ended("Alt-X on the list")
finally:
    term.close()
    shutil.rmtree(work, ignore_errors=True)

sys.exit(term.report())
