#!/usr/bin/env python3
"""Two zq32 runs at once never lose each other's work: a run that rewrites
an archive another run is rewriting waits for it and then works on the
archive that run left; runs on different archives of one directory use
temporary files of their own; a new archive appears only complete."""
import fcntl
import os
import select
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "zq32_support"))
from lzhtool import ZQ32, ScratchCase, members, read, text_bytes, write, zq  # noqa: E402


def names(path):
    return sorted(m["name"] for m in members(read(path)))


def strays(d):
    return sorted(n for n in os.listdir(d) if n.endswith(".tmp") or n.startswith("$zq"))


class Case(ScratchCase):
    prefix = "zqconc"

    def setUp(self):
        super().setUp()
        os.environ["DOS_DRIVES"] = ""

    def files(self, *names, size=3000):
        for n in names:
            write(os.path.join(self.dir, n), text_bytes(size, n))

    def archive(self, arc, *names):
        self.files(*names)
        zq(["a", arc] + list(names), self.dir, check=0)
        return os.path.join(self.dir, arc)

    def start(self, *args):
        return subprocess.Popen([ZQ32] + list(args), cwd=self.dir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def wait_for_line(self, p, prefix):
        """Reads p's output (unbuffered) up to a line starting with prefix."""
        seen = b""
        while not any(l.startswith(prefix.encode()) for l in seen.split(b"\n")[:-1]):
            ready, _, _ = select.select([p.stdout], [], [], 60)
            self.assertTrue(ready, "no %r line: %r" % (prefix, seen))
            chunk = os.read(p.stdout.fileno(), 4096)
            self.assertTrue(chunk, "ended without %r: %r" % (prefix, seen))
            seen += chunk
        return seen


class WaitingForTheLock(Case):
    def test_a_and_d_wait_and_then_work_on_the_new_archive(self):
        cases = [
            # command, its names, members expected afterwards
            (["a", "arc.lzh", "new.txt"], ["extra.txt", "new.txt", "old1.txt", "old2.txt"]),
            (["m", "arc.lzh", "new.txt"], ["extra.txt", "new.txt", "old1.txt", "old2.txt"]),
            (["d", "arc.lzh", "old1.txt"], ["extra.txt", "old2.txt"]),
        ]
        for args, want in cases:
            with self.subTest(command=args[0]):
                arc = self.archive("arc.lzh", "old1.txt", "old2.txt")
                self.files("new.txt")
                # What another run will have put in place when it is done.
                other = self.archive("other.lzh", "old1.txt", "old2.txt", "extra.txt")
                with open(arc, "rb") as held:
                    fcntl.flock(held, fcntl.LOCK_EX)
                    p = self.start(*args)
                    self.wait_for_line(p, "Waiting for arc.lzh")
                    os.rename(other, arc)
                out, _ = p.communicate(timeout=60)
                self.assertEqual(p.returncode, 0, out)
                self.assertEqual(names(arc), want)
                self.assertEqual(strays(self.dir), [])
                os.remove(arc)

    def test_a_and_d_together_lose_nothing(self):
        keep = ["k%d.txt" % i for i in range(6)]
        arc = self.archive("arc.lzh", *keep)
        expected = set(keep)
        for i in range(6):
            self.files("n%d.txt" % i, size=40000)
            adder = self.start("a", "arc.lzh", "n%d.txt" % i)
            deleter = self.start("d", "arc.lzh", "k%d.txt" % i)
            for p in (adder, deleter):
                out, _ = p.communicate(timeout=120)
                self.assertEqual(p.returncode, 0, out)
            expected = (expected - {"k%d.txt" % i}) | {"n%d.txt" % i}
            self.assertEqual(names(arc), sorted(expected), "round %d" % i)
        self.assertEqual(strays(self.dir), [])
        self.assertEqual(zq(["t", arc], self.dir)[0], 0)


class TwoArchivesOneDirectory(Case):
    def test_runs_on_two_archives_keep_to_their_own(self):
        members_of = {"a.lzh": ["a%d.txt" % i for i in range(5)],
                      "b.lzh": ["b%d.txt" % i for i in range(5)]}
        for arc, ms in members_of.items():
            self.archive(arc, *ms)
        self.files("x.txt", "y.txt", size=30000)
        rounds = [
            # (archive, arguments) of the two runs started together
            (("a.lzh", ["d", "a.lzh", "a0.txt"]), ("b.lzh", ["d", "b.lzh", "b0.txt"])),
            (("a.lzh", ["a", "a.lzh", "x.txt"]), ("b.lzh", ["a", "b.lzh", "y.txt"])),
            (("a.lzh", ["a", "a.lzh", "y.txt"]), ("b.lzh", ["d", "b.lzh", "b1.txt"])),
        ]
        want = {"a.lzh": set(members_of["a.lzh"]), "b.lzh": set(members_of["b.lzh"])}
        for pair in rounds:
            runs = [self.start(*args) for _, args in pair]
            for (arc, args), p in zip(pair, runs):
                out, _ = p.communicate(timeout=120)
                self.assertEqual(p.returncode, 0, out)
                if args[0] == "d":
                    want[arc].discard(args[2])
                else:
                    want[arc].add(args[2])
            for arc in want:
                self.assertEqual(names(os.path.join(self.dir, arc)), sorted(want[arc]), arc)
        self.assertEqual(strays(self.dir), [])


class NewArchiveOnlyWhenComplete(Case):
    def test_killed_create_leaves_no_archive(self):
        self.files("big1.txt", "big2.txt", "big3.txt", size=1500000)
        arc = os.path.join(self.dir, "new.lzh")
        for delay in (0.0, 0.05, 0.2, 0.5, 1.0, 2.0):
            if os.path.exists(arc):
                os.remove(arc)
            p = self.start("a", "new.lzh", "big1.txt", "big2.txt", "big3.txt")
            time.sleep(delay)
            p.send_signal(signal.SIGKILL)
            p.communicate()
            # Whenever it was killed: no archive, or the whole archive.
            if os.path.exists(arc):
                self.assertEqual(names(arc), ["big1.txt", "big2.txt", "big3.txt"], delay)
                self.assertEqual(zq(["t", arc], self.dir)[0], 0)
            self.assertEqual(strays(self.dir), [], delay)


if __name__ == "__main__":
    unittest.main(verbosity=2)
