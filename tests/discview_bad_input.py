#!/usr/bin/env python3
"""discview on a disc whose files are garbage: a table of what is spoiled
(cdrom.cfg, the index files, the translation files, the lookup database,
the Rock Ridge tables) times a few seeds (random bytes of random length, or
the disc's own file with a share of its bytes overwritten).  In a real
terminal (tmux on a private socket) each run must reach its first screen,
or end at once with a clear message and a non-zero status; keys that read
the spoiled file are pressed; Esc (repeated) ends the program with status
0; the terminal's modes are restored; and no sanitizer report appears."""

import os
import random
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "discview_support"))
from run import copy_disc, make_home, require  # noqa: E402
from terminal import Terminal  # noqa: E402

DISCVIEW, SOURCE_DIR = require("DISCVIEW", "SOURCE_DIR")

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "AddressSanitizer:DEADLYSIGNAL")


def spoil(data, seed):
    """Seeds 0 and 1: random bytes; seed 2: the file with a tenth of its
    bytes overwritten (it still looks like what it was)."""
    rnd = random.Random(seed * 7919 + len(data))
    if seed < 2 or not data:
        return bytes(rnd.randrange(256) for _ in range(rnd.randrange(1, 3000)))
    out = bytearray(data)
    for _ in range(max(1, len(out) // 10)):
        out[rnd.randrange(len(out))] = rnd.randrange(256)
    return bytes(out)


def files_named(disc, names):
    for dirpath, _, files in os.walk(disc):
        for f in files:
            if f.lower() in names or any(f.lower().endswith(n) for n in names if n[0] == "."):
                yield os.path.join(dirpath, f)


# What is spoiled, which files those are, the command-line options and the
# keys that make the program read them once the first screen is up (none
# of them leaves the first screen: Esc comes after them).
CASES = [
    ("cdrom.cfg", ["cdrom.cfg"], [], ["Down", "Enter", "M-g"]),
    ("index files", ["dirs.txt", "00_index.txt", "00global.txt", ".ger", ".fra"], [],
     ["Down", "Down", "Enter", "Down", "Enter", "M-g", "End", "Enter"]),
    ("translation files", [".trn"], ["/l%(disc)s/lang/deutsch.trn"],
     ["F6", "Down", "Enter", "F5", "1", "Enter", "x", "F6"]),
    ("lookup database", ["lookup.db"], [], ["F7", "TEXT:disc", "Enter", "Enter"]),
    ("Rock Ridge tables", ["00_trans.tbl"], [],
     ["Down", "Enter", "Down", "Enter", "M-g", "Down", "Enter"]),
]
SEEDS = [0, 1, 2]

base = tempfile.mkdtemp(prefix="dv-badinput.")
failures = 0
try:
    for what, names, options, keys in CASES:
        for seed in SEEDS:
            label = "%s, seed %d" % (what, seed)
            work = os.path.join(base, "%s-%d" % (what.replace(" ", "_"), seed))
            disc = copy_disc(os.path.join(work, "cd"))
            home = make_home(work)
            spoiled = list(files_named(disc, names))
            if not spoiled:
                print("FAIL: %s: nothing to spoil" % label)
                failures += 1
                continue
            for path in spoiled:
                with open(path, "rb") as f:
                    data = f.read()
                with open(path, "wb") as f:
                    f.write(spoil(data, seed))
            errfile = os.path.join(work, "stderr")
            args = " ".join(o % {"disc": disc} for o in options)

            # A fresh tmux server per run: one just killed may still be going.
            term = Terminal("dv-bad-%d-%d" % (CASES.index((what, names, options, keys)), seed))
            try:
                term.start("cd %s && PS1='$ ' TERM=xterm-256color LANG=C.UTF-8 HOME=%s "
                           "env -u DOS_DRIVES bash --norc --noprofile" % (home, home))
                term.wait_for("$", label + ": shell")
                term.text("%s %s %s 2>%s; echo EXIT=$?" % (DISCVIEW, args, disc, errfile))
                term.keys("Enter")

                def exit_status(timeout):
                    end = time.time() + timeout
                    while time.time() < end:
                        for line in term.screen().splitlines():
                            if line.startswith("EXIT="):
                                return line[5:].strip()
                        time.sleep(0.1)
                    return None

                status = exit_status(4)
                if status is None:
                    # The first screen is up: the command line is gone from
                    # the terminal and the command bar is drawn.
                    s = term.screen()
                    rows = s.splitlines()
                    if DISCVIEW in s or not rows or not rows[-1].strip():
                        term.fail("%s: neither a first screen nor a message:\n%s" % (label, s))
                    for k in keys:
                        if k.startswith("TEXT:"):
                            term.text(k[5:])
                        else:
                            term.keys(k)
                    for _ in range(12):
                        term.keys("Escape")
                        status = exit_status(1.5)
                        if status is not None:
                            break
                    if status != "0":
                        term.fail("%s: Esc did not end the program (status %s):\n%s"
                                  % (label, status, term.screen()))
                else:
                    with open(errfile, errors="replace") as f:
                        message = f.read().strip()
                    if status == "0" or not message:
                        term.fail("%s: ended at start with status %s and message %r"
                                  % (label, status, message))
                with open(errfile, errors="replace") as f:
                    err = f.read()
                if any(m in err for m in SANITIZER_MARKS):
                    term.fail("%s: sanitizer report:\n%s" % (label, err[:3000]))
                # The terminal is usable again: line editing, echo, signals.
                term.text('stty -a | tr " " "\\n" | grep -cxE "icanon|echo|isig"')
                term.keys("Enter")
                term.wait_for("\n3\n", label + ": terminal modes restored")
            finally:
                term.close()
            if term.failures:
                failures += len(term.failures)
            else:
                print("ok: %s" % label, flush=True)
finally:
    shutil.rmtree(base, ignore_errors=True)

print("%d failures" % failures)
sys.exit(1 if failures else 0)
