#!/usr/bin/env python3
"""zq32 as a tool of the Linux command line: --help, --version and "--";
absolute paths made of option letters; listings and help into pipes;
progress lines only on a terminal; closed pipes and file-size limits
reported instead of ending the program by a signal."""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "zq32_support"))
from lzhtool import ZQ32, members, read, text_bytes, write, zq  # noqa: E402

SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.join(os.path.dirname(__file__), ".."))


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(\S+ VERSION (\S+)", f.read()).group(1)


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zqcli")
        os.environ["DOS_DRIVES"] = ""

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
