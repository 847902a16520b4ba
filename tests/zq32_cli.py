#!/usr/bin/env python3
"""zq32 as a tool of the Linux command line: --help, --version and "--";
absolute paths made of option letters; listings and help into pipes;
progress lines only on a terminal; closed pipes and file-size limits
reported instead of ending the program by a signal; whole trees with
hidden and empty directories; links, FIFOs and sockets; exit codes."""
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "zq32_support"))
from lzhtool import (ZQ32, ScratchCase, header_walk, members, read, run,  # noqa: E402
                     text_bytes, write, zq)
from lzhwrite import member  # noqa: E402

SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.join(os.path.dirname(__file__), ".."))


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(\S+ VERSION (\S+)", f.read()).group(1)


class Case(ScratchCase):
    prefix = "zqcli"

    def setUp(self):
        super().setUp()
        os.environ["DOS_DRIVES"] = ""

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def many(self, name, count):
        """An archive of `count` small text members f00.txt, f01.txt, ..."""
        src = self.path("src_" + name)
        for i in range(count):
            write(os.path.join(src, "f%02d.txt" % i), text_bytes(200 + i, i))
        zq(["a", self.path(name), "*"], src, check=0)
        return self.path(name)


class HelpVersionAndDoubleDash(Case):
    def test_help_and_version_exit_0_without_questions(self):
        rc, out, err = zq(["--version"], self.dir)
        self.assertEqual((rc, out, err), (0, "zq32 %s\n" % project_version(), ""))
        # --help prints every page without asking, on a terminal too.
        for terminal in (False, True):
            rc, out, err = zq(["--help"], self.dir, terminal=terminal)
            self.assertEqual((rc, err), (0, ""), terminal)
            self.assertIn("Examples:\n", out)
            self.assertIn("4) ZQ2 X PROG* e:\\home *.c /s\n", out)
            self.assertIn("Archive format:\n", out)
        # Anywhere among the arguments, before anything is touched.
        rc, out, _ = zq(["a", "new.lzh", "--version", "*"], self.dir)
        self.assertEqual(rc, 0)
        self.assertFalse(os.path.exists(self.path("new.lzh")))

    def test_double_dash_ends_the_options(self):
        write(self.path("-dash.txt"), b"dash\n")
        write(self.path("--help"), b"help\n")
        rc, out, _ = zq(["a", "t.lzh", "/o", "--", "-dash.txt", "--help"], self.dir)
        self.assertEqual(rc, 0, out)
        self.assertEqual(sorted(m["name"] for m in members(read(self.path("t.lzh")))),
                         ["--help", "-dash.txt"])
        # Without "--" the same name is an option group.
        rc, out, _ = zq(["a", "t.lzh", "-dash.txt"], self.dir)
        self.assertEqual((rc, out), (1, "Unknown option '-dash.txt'\n"))
        # The options before "--" still count; names after it are extracted.
        out_dir = self.path("out")
        os.makedirs(out_dir)
        rc, out, _ = zq(["x", "/o", "../t.lzh", "--", "-dash.txt"], out_dir)
        self.assertEqual(rc, 0, out)
        self.assertEqual(os.listdir(out_dir), ["-dash.txt"])
        # An archive name after "--" that begins with "-".
        shutil.copy(self.path("t.lzh"), self.path("-arc.lzh"))
        rc, out, _ = zq(["l", "--", "-arc.lzh"], self.dir)
        self.assertEqual(rc, 0, out)
        self.assertIn("2 files.", out)


class AbsolutePathsOfOptionLetters(Case):
    @unittest.skipUnless(os.path.isdir("/home"), "needs /home")
    def test_home_is_a_path(self):
        # "/home" is made of the option letters h, o, m, e only, yet names a
        # directory: it is the archive here, not a request for help.
        rc, out, err = zq(["l", "/home"], self.dir)
        self.assertEqual((rc, out, err), (1, "/home.Lzh not found.\n", ""))
        rc, out, _ = zq(["d", "x.lzh", "/home"], self.dir)
        self.assertNotIn("Examples:", out)
        # A group of the same letters that names nothing stays options.
        rc, out, _ = zq(["l", "x.lzh", "/oe"], self.dir)
        self.assertEqual((rc, out), (1, "x.lzh not found.\n"))


class PipesAndTerminals(Case):
    def test_listing_into_a_pipe_never_asks(self):
        arc = self.many("many.lzh", 45)
        # The standard input stays open and silent: a question would hang.
        p = subprocess.Popen([ZQ32, "l", arc], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, cwd=self.dir)
        try:
            out, err = p.communicate(timeout=60)
        finally:
            if p.poll() is None:
                p.kill()
        self.assertEqual((p.returncode, err), (0, b""))
        self.assertEqual(out.count(b"  Original Date      Name\n"), 1)
        self.assertEqual(len(re.findall(rb" f\d\d\.txt\n", out)), 45)
        # The help into a pipe: every page, no question.
        rc, out, err = zq(["/h"], self.dir)
        self.assertEqual((rc, err), (0, ""))
        self.assertIn("Archive format:\n", out)

    def test_progress_lines_only_on_a_terminal(self):
        src = self.path("src")
        write(os.path.join(src, "text.txt"), text_bytes(60000, 1))
        write(os.path.join(src, "random.bin"), os.urandom(9000))
        for terminal in (True, False):
            arc = self.path("p%d.lzh" % terminal)
            out_dir = self.path("o%d" % terminal)
            os.makedirs(out_dir)
            runs = [zq(["a", arc, "*"], src, terminal=terminal),
                    zq(["x", arc], out_dir, terminal=terminal),
                    zq(["t", arc], out_dir, terminal=terminal)]
            for rc, out, err in runs:
                self.assertEqual((rc, err), (0, ""), out)
                self.assertEqual("\r" in out, terminal, out)
                self.assertIn(" text.txt", out)
                if not terminal:  # the member's line whole, once
                    self.assertEqual(len(re.findall(r"(?m)^ .* text\.txt\n", out)), 1, out)
            self.assertEqual(read(os.path.join(out_dir, "text.txt")),
                             read(os.path.join(src, "text.txt")))

    def test_more_questions_on_a_terminal(self):
        arc = self.many("many.lzh", 30)
        rc, out, err = zq(["l", arc], self.dir, terminal=True, stdin=b"n\n")
        self.assertEqual(rc, 0)
        self.assertTrue(err.startswith("More  [Y/n]? "), err)
        self.assertEqual(len(re.findall(r" f\d\d\.txt\n", out)), 21)


def closed_pipe():
    """The write end of a pipe whose read end is already closed."""
    r, w = os.pipe()
    os.close(r)
    return w


def default_signals(limit=None):
    def setup():
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return setup


class SignalsOfFailedWrites(Case):
    def test_closed_output_pipe_is_no_signal_death(self):
        arc = self.many("many.lzh", 5)
        out_dir = self.path("out")
        os.makedirs(out_dir)
        for args in (["l", arc], ["v", arc], ["t", arc], ["x", "/o", arc], ["a", "n.lzh", arc],
                     ["d", "n.lzh", "f01.txt"]):
            w = closed_pipe()
            try:
                p = subprocess.run([ZQ32] + args, cwd=out_dir, stdout=w, stderr=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL, preexec_fn=default_signals(),
                                   timeout=60)
            finally:
                os.close(w)
            self.assertGreaterEqual(p.returncode, 0, "%s ended by signal %d" % (args, -p.returncode))

    def test_file_size_limit_during_extract(self):
        src = self.path("src")
        big = os.urandom(200000)
        write(os.path.join(src, "a_big.bin"), big)
        write(os.path.join(src, "b_small.txt"), b"small\n")
        zq(["a", self.path("s.lzh"), "*"], src, check=0)
        out_dir = self.path("out")
        os.makedirs(out_dir)
        p = subprocess.run([ZQ32, "x", "/o", "../s.lzh"], cwd=out_dir, capture_output=True,
                           stdin=subprocess.DEVNULL, preexec_fn=default_signals(100000),
                           timeout=60)
        out = p.stdout.decode("latin-1")
        self.assertEqual(p.returncode, 1, out)
        self.assertIn("a_big.bin not restored: File too large\n", out)


def tree(root):
    """{relative path: contents or "<dir>"} of everything under root."""
    out = {}
    for d, dirs, files in os.walk(root):
        for n in dirs:
            p = os.path.join(d, n)
            if not os.listdir(p):
                out[os.path.relpath(p, root)] = "<dir>"
        for n in files:
            p = os.path.join(d, n)
            out[os.path.relpath(p, root)] = read(p)
    return out


class WholeTrees(Case):
    def test_hidden_and_empty_directories_round_trip(self):
        proj = self.path("proj")
        contents = {
            ".git/HEAD": b"ref: refs/heads/main\n",
            ".git/objects/ab/cdef": os.urandom(3000),
            ".hidden": b"dot file\n",
            ".config/tool/settings": text_bytes(5000, 3),
            "src/main.c": text_bytes(20000, 4),
        }
        for name, data in contents.items():
            write(os.path.join(proj, name), data)
        for d in ("empty", ".config/emptydot", ".git/refs/tags"):
            os.makedirs(os.path.join(proj, d))
        want = {"proj/" + n: d for n, d in contents.items()}
        for d in ("empty", ".config/emptydot", ".git/refs/tags"):
            want["proj/" + d] = "<dir>"
        rc, out, _ = zq(["a", "t.lzh", "proj", "/s", "/e"], self.dir)
        self.assertEqual(rc, 0, out)
        ms = {m["name"].rstrip("/"): m for m in members(read(self.path("t.lzh")))}
        self.assertEqual(sorted(ms), sorted(want))
        for name, m in ms.items():
            if want[name] == "<dir>":
                self.assertEqual((m["method"], m["orig"], m["packed"]), ("-lhd-", 0, 0), name)
            else:
                self.assertEqual(m["attr"], 0x20, name + ": a plain file without /a")
        # zq32, lhasa and bsdtar all give the tree back, empty directories
        # as directories.
        readers = [("zq32", [ZQ32, "x", "/s", "/e", "/o", "../t.lzh"]),
                   ("lhasa", ["lhasa", "xq", "../t.lzh"]),
                   ("bsdtar", ["bsdtar", "-xf", "../t.lzh"])]
        for reader, args in readers:
            out_dir = self.path("out_" + reader)
            os.makedirs(out_dir)
            rc, out, err = run(args, out_dir)
            self.assertEqual(rc, 0, reader + out + err)
            self.assertEqual(tree(out_dir), want, reader)


class LinksFifosAndExitCodes(Case):
    def test_links_to_directories_are_not_followed(self):
        write(self.path("tree", "sub", "a.txt"), b"inside\n")
        write(self.path("outside", "secret"), b"only copy\n")
        write(self.path("outside", "file"), b"linked file\n")
        os.symlink("..", self.path("tree", "sub", "loop"))
        os.symlink("../outside", self.path("tree", "out"))
        os.symlink("../outside/file", self.path("tree", "filelink"))
        rc, out, _ = zq(["m", "t.lzh", "tree", "/s"], self.dir)
        self.assertEqual(rc, 0, out)
        ms = {m["name"]: m for m in members(read(self.path("t.lzh")))}
        self.assertEqual(sorted(ms), ["tree/filelink", "tree/sub/a.txt"])
        self.assertEqual(ms["tree/filelink"]["orig"], len(b"linked file\n"))
        # M erased what it stored inside the tree: the link, not its target.
        self.assertEqual(read(self.path("outside", "secret")), b"only copy\n")
        self.assertEqual(read(self.path("outside", "file")), b"linked file\n")
        self.assertFalse(os.path.lexists(self.path("tree", "filelink")))
        self.assertFalse(os.path.exists(self.path("tree", "sub", "a.txt")))
        self.assertTrue(os.path.islink(self.path("tree", "out")))

    def test_what_is_not_stored_fails_the_add(self):
        def fifo(p):
            os.mkfifo(p)

        def sock(p):
            s = socket.socket(socket.AF_UNIX)
            s.bind(p)
            self.addCleanup(s.close)

        def dangling(p):
            os.symlink("nowhere", p)

        cases = [
            # what, maker, words on the line of the file not stored
            ("fifo", fifo, "not stored: not a regular file"),
            ("socket", sock, "not stored: not a regular file"),
            ("dangling link", dangling, "Could not open"),
        ]
        for what, make, words in cases:
            for cmd in ("a", "m"):
                with self.subTest(what=what, cmd=cmd):
                    d = self.path(what.replace(" ", "_") + cmd)
                    write(os.path.join(d, "good.txt"), b"good\n")
                    make(os.path.join(d, "odd"))
                    for args in ([cmd, "t.lzh", "*"], [cmd, "n.lzh", "odd", "good.txt"]):
                        if not os.path.exists(os.path.join(d, "good.txt")):
                            write(os.path.join(d, "good.txt"), b"good\n")
                        p = subprocess.run([ZQ32] + args, cwd=d, capture_output=True,
                                           stdin=subprocess.DEVNULL, timeout=60)
                        out = p.stdout.decode("latin-1")
                        self.assertEqual(p.returncode, 1, out)
                        self.assertRegex(out, r"(?m)^(?=.*odd).*" + re.escape(words))
                        self.assertEqual([m["name"] for m in members(read(os.path.join(d, args[1])))],
                                         ["good.txt"])
                        self.assertTrue(os.path.lexists(os.path.join(d, "odd")))
                        self.assertEqual(os.path.exists(os.path.join(d, "good.txt")), cmd == "a")

    def test_c_upper_cases_the_whole_path(self):
        deep = "Src/" + "Long_Directory_Name/" * 4 + "Lib"
        write(self.path(deep, "Unit.c"), b"int x;\n" * 40)
        write(self.path("src2", "a.c"), b"int a;\n")
        rc, out, _ = zq(["a", "/c", "t.lzh", "Src", "src2/a.c", "/s"], self.dir)
        self.assertEqual(rc, 0, out)
        self.assertEqual(sorted(m["name"] for m in members(read(self.path("t.lzh")))),
                         sorted([(deep + "/Unit.c").upper(), "SRC2/A.C"]))


class ArchivesAndTheirTemporaryFiles(Case):
    def test_archive_of_only_the_end_marker_takes_new_members(self):
        write(self.path("a.txt"), b"a\n")
        write(self.path("b.txt"), b"b\n")
        for cmd in ("a", "m"):
            zq(["a", "e.lzh", "a.txt"], self.dir, check=0)
            zq(["d", "e.lzh", "a.txt"], self.dir, check=0)
            self.assertEqual(read(self.path("e.lzh")), b"\0")
            self.assertEqual(zq(["l", "e.lzh"], self.dir)[1].splitlines()[-1], "e.lzh not found.")
            rc, out, _ = zq([cmd, "e.lzh", "b.txt"], self.dir)
            self.assertEqual(rc, 0, out)
            self.assertEqual([m["name"] for m in members(read(self.path("e.lzh")))], ["b.txt"])
            self.assertEqual(os.path.exists(self.path("b.txt")), cmd == "a")
            os.remove(self.path("e.lzh"))
            write(self.path("b.txt"), b"b\n")

    def test_temporary_file_beside_the_archive(self):
        write(self.path("arcs", "x.txt"), b"x\n")
        zq(["a", "arcs/t.lzh", "arcs/x.txt"], self.dir, check=0)
        write(self.path("y.txt"), b"y\n")
        for args, prefix in ((["a", "arcs/t.lzh", "y.txt"], "arcs/zq"),
                             (["d", "arcs/t.lzh", "x.txt"], "arcs/$zq")):
            rc, out, _ = zq(args, self.dir)
            self.assertEqual(rc, 0, out)
            self.assertIn("Creating temp file " + prefix, out)
        self.assertEqual([m["name"] for m in members(read(self.path("arcs", "t.lzh")))],
                         ["y.txt"])
        self.assertEqual(sorted(os.listdir(self.path("arcs"))), ["t.lzh", "x.txt"])



class LargeArchives(Case):
    def test_members_past_2_gib(self):
        # A 3 GiB member of zeros, kept sparse: its data is a hole, so the
        # archive takes almost no disk space and copying it is quick.
        big = 3 << 30
        arc = self.path("big.lzh")
        small = b"small\n"
        with open(arc, "wb") as f:
            f.write(member("zeros.bin", b"", orig=big, crc=0, packed_size=big))  # CRC of zeros: 0
            f.seek(big, os.SEEK_CUR)
            f.write(member("small.txt", small))
            f.write(b"\0")
        new = text_bytes(5000, 9)
        write(self.path("new.txt"), new)
        steps = [
            (["a", "big.lzh", "new.txt"], ["zeros.bin", "small.txt", "new.txt"]),
            (["d", "big.lzh", "small.txt"], ["zeros.bin", "new.txt"]),
            (["a", "big.lzh", "new.txt"], ["zeros.bin", "new.txt"]),
        ]
        for args, want in steps:
            rc, out, _ = zq(args, self.dir)
            self.assertEqual(rc, 0, out)
            walked = header_walk(arc)
            self.assertEqual([n for n, _ in walked], want, args)
            self.assertGreater(walked[1][1], big, "second member past 3 GiB")
            self.assertLess(os.stat(arc).st_blocks * 512, 64 << 20, "still sparse")
        os.makedirs(self.path("out"))
        rc, out, _ = zq(["x", "../big.lzh", "new.txt"], self.path("out"))
        self.assertEqual(rc, 0, out)
        self.assertEqual(read(self.path("out", "new.txt")), new)
        rc, out, _ = zq(["l", "big.lzh"], self.dir)
        self.assertIn("3221225472", out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
