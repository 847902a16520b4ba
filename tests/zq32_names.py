#!/usr/bin/env python3
"""End-to-end tests: member names are paths inside the archive.

Crafted members whose names, directory headers (0x02) or attribute owners
(0x4F) carry drive prefixes, roots or parent components, and targets holding
symbolic links: extraction writes only inside the target, never through a
link, and says which members it did not restore.
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "zq32_support"))
from lzhtool import ScratchCase, tree  # noqa: E402
from lzhwrite import archive, member  # noqa: E402

ZQ32 = os.environ.get("ZQ32", "zq32")
DATA = b"written by the archive\n"


def fealist(name, value):
    entry = bytes([0, len(name), len(value), 0]) + name + b"\0" + value
    return (4 + len(entry)).to_bytes(4, "little") + entry


def xattrs_supported(path):
    try:
        os.setxattr(path, "user.zq32probe", b"1")
        os.removexattr(path, "user.zq32probe")
        return True
    except OSError:
        return False


class Names(ScratchCase):
    prefix = "zq32_names_"

    def setUp(self):
        super().setUp()
        self.home = os.path.join(self.dir, "home")
        self.work = os.path.join(self.home, "Downloads", "u")
        self.outside = os.path.join(self.dir, "outside")
        os.makedirs(self.work)
        os.makedirs(self.outside)
        with open(os.path.join(self.outside, "victim.txt"), "wb") as f:
            f.write(b"mine\n")
        self.env = dict(os.environ, HOME=self.home, TZ="UTC", LANG="C", LC_ALL="")
        self.env.pop("DOS_DRIVES", None)

    def zq(self, *args, cwd=None):
        p = subprocess.run([ZQ32, *args], cwd=cwd or self.work, capture_output=True,
                           env=self.env, timeout=60, stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")

    def tree(self, top, skip=None):
        """Every path under top (links as links) with its bytes."""
        return tree(top, dirs=True, skip=skip)

    def write_archive(self, *members_):
        path = os.path.join(self.dir, "e.lzh")
        with open(path, "wb") as f:
            f.write(archive(*members_))
        return path

    def test_drive_prefixes_and_roots_stay_inside_the_target(self):
        outside = self.outside.lstrip("/")
        victim_dos = "Z:Z:" + self.outside.replace("/", "\\") + "\\victim.txt"
        # (member, path it takes under the target with /s)
        cases = [
            (member("C:C:\\.profile", DATA), ".profile"),
            (member("c:C:/.bashrc", DATA), ".bashrc"),
            (member(victim_dos, DATA), outside + "/victim.txt"),
            (member("\\\\C:\\/D:x.txt", DATA), "x.txt"),
            (member("dir:with:colons.txt", DATA), "dir:with:colons.txt"),
            (member("n.txt", DATA, level=1, exts=[(0x02, b"Z:Z:\xff")]), "n.txt"),
            (member("m.txt", DATA, level=1,
                    exts=[(0x02, b"Z:Z:" + self.outside.encode().replace(b"/", b"\xff"))]),
             outside + "/m.txt"),
            (member("y.txt", DATA, level=1, exts=[(0x02, b"C:\xffC:\xffsub")]), "sub/y.txt"),
        ]
        arc = self.write_archive(*(m for m, _ in cases))
        before_home = self.tree(self.home, skip=self.work)
        before_out = self.tree(self.outside)
        for args in ((), ("tgt",)):
            with self.subTest(args=args):
                target = os.path.join(self.work, *args)
                os.makedirs(target, exist_ok=True)
                rc, out, err = self.zq("x", arc, *args, "/s", "/o")
                self.assertEqual(rc, 0, out + err)
                got = self.tree(target)
                for _, rel in cases:
                    self.assertEqual(got.get(rel), DATA, rel)
                self.assertEqual(self.tree(self.home, skip=self.work), before_home)
                self.assertEqual(self.tree(self.outside), before_out)
        # Without /s only the last name counts, cleaned the same way.
        flat = os.path.join(self.work, "flat")
        os.makedirs(flat)
        rc, out, err = self.zq("x", arc, "/o", cwd=flat)
        self.assertEqual(sorted(os.listdir(flat)),
                         sorted({os.path.basename(rel) for _, rel in cases}))

    def test_parent_components_are_refused(self):
        arc = self.write_archive(member("C:..\\..\\up.txt", DATA),
                                 member("ok.txt", DATA, level=1, exts=[(0x02, b"..\xff..")]),
                                 member("fine.txt", DATA))
        rc, out, _ = self.zq("x", arc, "/s", "/o")
        self.assertEqual(rc, 1, out)
        self.assertEqual(out.count("not restored: name leads outside the target directory\n"), 2)
        self.assertEqual(self.tree(self.work), {"fine.txt": DATA})
        self.assertEqual(sorted(os.listdir(os.path.join(self.home, "Downloads"))), ["u"])

    def test_directory_members_with_e(self):
        victim_dir = "Z:Z:" + self.outside + "/made"
        arc = self.write_archive(member(victim_dir + "/", b"", method=b"-lhd-", attr=0x10),
                                 member("C:C:\\d2\\", b"", method=b"-lhd-", attr=0x10),
                                 member("C:\\", b"", method=b"-lhd-", attr=0x10),
                                 member("C:C:\\d2\\f.txt", DATA))
        rc, out, _ = self.zq("x", arc, "/s", "/o", "/e")
        self.assertEqual(rc, 0, out)
        self.assertFalse(os.path.exists(os.path.join(self.outside, "made")))
        self.assertTrue(os.path.isdir(os.path.join(self.work, self.outside.lstrip("/"), "made")))
        self.assertEqual(self.read("d2", "f.txt"), DATA)
        self.assertFalse(os.path.exists(os.path.join(self.home, "d2")))

    def test_attribute_owners_stay_inside_the_target(self):
        if not xattrs_supported(os.path.join(self.outside, "victim.txt")):
            self.skipTest("no user extended attributes here")
        victim = os.path.join(self.outside, "victim.txt")
        owner = b"Z:Z:" + victim.encode()
        inside = os.path.join(self.work, victim.lstrip("/"))
        os.makedirs(os.path.dirname(inside))
        with open(inside, "wb") as f:
            f.write(b"inside\n")
        arc = self.write_archive(member("EAS\\victim.txt", fealist(b"TEST", b"v"), level=1,
                                        exts=[(0x4F, owner + b"\xff")]))
        rc, out, _ = self.zq("x", arc, "/s", "/o")
        self.assertEqual(os.listxattr(victim), [])
        self.assertEqual(os.getxattr(inside, "user.TEST"), b"v")
        # A link on the way is not followed either.
        os.remove(inside)
        os.symlink(victim, inside)
        rc, out, _ = self.zq("x", arc, "/s", "/o")
        self.assertIn("not applied: ", out)
        self.assertIn("is a symbolic link\n", out)
        self.assertEqual(os.listxattr(victim), [])

    def test_never_written_through_a_link_in_the_target(self):
        os.symlink(self.outside, os.path.join(self.work, "link"))
        os.symlink(os.path.join(self.outside, "victim.txt"), os.path.join(self.work, "f.txt"))
        arc = self.write_archive(member("link\\victim.txt", DATA), member("link\\new.txt", DATA),
                                 member("f.txt", DATA), member("good.txt", DATA))
        before = self.tree(self.outside)
        for args in (("/s", "/o"), ("/o",)):
            with self.subTest(args=args):
                rc, out, _ = self.zq("x", arc, *args)
                self.assertEqual(rc, 1, out)
                self.assertIn("f.txt not restored: f.txt is a symbolic link\n", out)
                if "/s" in args:
                    self.assertIn("link/new.txt not restored: link is a symbolic link\n", out)
                self.assertEqual(self.tree(self.outside), before)
                self.assertEqual(self.read("good.txt"), DATA)

        # The target itself may be a link.
        real = os.path.join(self.dir, "real")
        os.makedirs(real)
        os.symlink(real, os.path.join(self.work, "to_real"))
        rc, out, _ = self.zq("x", arc, "to_real", "good.txt", "/o")
        self.assertEqual(rc, 0, out)
        with open(os.path.join(real, "good.txt"), "rb") as f:
            self.assertEqual(f.read(), DATA)

    def read(self, *parts):
        with open(os.path.join(self.work, *parts), "rb") as f:
            return f.read()


if __name__ == "__main__":
    unittest.main()
