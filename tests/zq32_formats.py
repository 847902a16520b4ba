#!/usr/bin/env python3
"""End-to-end tests: zq32 reads the archives other programs write.

A table of kinds of archive (header levels 0 to 3, -lh5- to -lh7-, LArc,
UTF-16, Unix modes and links, code pages; fixtures from jlha and from
tests/fixtures/lzh/make_crafted.py) against the commands l, v, t and x; the
extracted bytes are compared with the sources (make_crafted's, or what lhasa
extracts from a jlha fixture).  Then damaged headers of the new kinds, and
names in other code pages.
"""
import os
import re
import stat
import struct
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.join(HERE, ".."))
FIXTURES = os.path.join(SOURCE_DIR, "tests", "fixtures", "lzh")
sys.path.insert(0, os.path.join(HERE, "zq32_support"))
sys.path.insert(0, FIXTURES)
from lzhwrite import archive, crc16, member, utf16  # noqa: E402
from make_crafted import SOURCES  # noqa: E402
from lzhtool import ScratchCase, tree, visible  # noqa: E402

ZQ32 = os.environ.get("ZQ32", "zq32")

# kind: (fixture, environment, {member: method} shown by v, exit code of x)
KINDS = {
    "level 2 (jlha)": ("lvl2.lzh", {}, {"nums.txt": "-lh5-", "a.txt": "-lh0-"}, 0),
    "-lh6- level 2": ("lh6.lzh", {}, {"text.txt": "-lh6-"}, 0),
    "-lh7- level 2": ("lh7.lzh", {}, {"text.txt": "-lh7-"}, 0),
    "-lh6- level 0": ("lh6lvl0.lzh", {}, {"text.txt": "-lh6-"}, 0),
    "-lh7- level 1": ("lh7lvl1.lzh", {}, {"text.txt": "-lh7-"}, 0),
    "level 3": ("lvl3.lzh", {}, {"text.txt": "-lh7-", "s.txt": "-lh0-"}, 0),
    "LArc": ("larc.lzh", {}, {"LZS.TXT": "-lzs-", "LZ5.TXT": "-lz5-", "LZ4.TXT": "-lz4-"}, 0),
    "UTF-16 names": ("utf16.lzh", {}, {}, 0),
    "Unix modes and links": ("unix.lzh", {}, {"run.sh": "-lh0-", "run": "-lhd-"}, 1),
    "code page 437": ("cp437.lzh", {}, {}, 0),
    "code page 932": ("cp932.lzh", {"ZQ32_CODEPAGE": "cp932"}, {}, 0),
    "latin1 (jlha)": ("latin1.lzh", {"ZQ32_CODEPAGE": "latin1"}, {}, 0),
    "UTF-8 names": ("utf8.lzh", {}, {}, 0),
    "64-bit sizes": ("big64.lzh", {}, {"big64.txt": "-lh0-"}, 0),
}
NAME_RE = r"\S.*"






class Case(ScratchCase):
    prefix = "zq32_formats_"

    def setUp(self):
        super().setUp()
        self.env = dict(os.environ, TZ="UTC", LANG="C.UTF-8", LC_ALL="",
                        HOME=os.path.join(self.dir, "home"))
        self.env.pop("ZQ32_CODEPAGE", None)
        self.env.pop("DOS_DRIVES", None)

    def zq(self, *args, cwd=None, env=None):
        e = dict(self.env, **(env or {}))
        p = subprocess.run([ZQ32, *args], cwd=cwd or self.dir, capture_output=True, env=e,
                           timeout=120, stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode()

    def sources(self, fixture):
        """What extracting the fixture must give."""
        if fixture in SOURCES:
            return SOURCES[fixture]
        ref = os.path.join(self.dir, "lhasa_" + fixture)
        os.makedirs(ref)
        subprocess.run(["lhasa", "xq", os.path.join(FIXTURES, fixture)], cwd=ref, check=True)
        got = tree(ref)
        if fixture == "latin1.lzh":  # lhasa keeps the name's bytes
            got = {k.encode("utf-8", "surrogateescape").decode("latin-1"): v for k, v in got.items()}
        return got


class Kinds(Case):
    def test_kind_by_command(self):
        for kind, (fixture, env, methods, x_code) in KINDS.items():
            want = self.sources(fixture)
            files = {k: v for k, v in want.items() if isinstance(v, bytes)}
            arc = os.path.join(FIXTURES, fixture)
            for cmd in ("l", "v", "t", "x"):
                with self.subTest(kind=kind, command=cmd):
                    out_dir = os.path.join(self.dir, "x_" + fixture + cmd)
                    os.makedirs(out_dir)
                    args = [cmd, arc, "/o"] + (["/s", "/e"] if cmd == "x" else [])
                    rc, out, err = self.zq(*args, cwd=out_dir, env=env)
                    shown = visible(out)
                    self.assertEqual(rc, x_code if cmd == "x" else 0, out + err)
                    self.assertNotIn("CRC Error", out)
                    self.assertNotIn("grunged", out)
                    if cmd == "l":
                        for name, data in files.items():
                            self.assertRegex(shown, r"\n%10d 101-02-03  %s\n" % (
                                len(data), re.escape(name)))
                    if cmd == "v":
                        for name, method in methods.items():
                            self.assertRegex(shown, r"\n.* %s [0-9A-F]{4}  ?\+?%s\n" % (
                                method, re.escape(name)))
                    if cmd in ("l", "v", "t", "x"):
                        self.assertRegex(shown, r"\n\s*%d\s.*\d+ files\.\n" % sum(
                            len(d) for d in files.values()))
                    if cmd == "x":
                        self.assertEqual(tree(out_dir), want)
                    else:
                        self.assertEqual(os.listdir(out_dir), [])

    def test_unix_modes_times_and_links(self):
        out_dir = os.path.join(self.dir, "u")
        os.makedirs(out_dir)
        outside = os.path.join(self.dir, "outside.txt")
        rc, out, _ = self.zq("x", os.path.join(FIXTURES, "unix.lzh"), "/s", "/o", cwd=out_dir)
        self.assertEqual(rc, 1, out)
        self.assertIn("up not restored: the link to ../../outside.txt leads outside the target"
                      " directory\n", out)
        self.assertIn("abs not restored: the link to /etc/passwd leads outside the target"
                      " directory\n", out)
        self.assertFalse(os.path.lexists(outside))
        umask = os.umask(0)
        os.umask(umask)
        modes = {"bin/run.sh": 0o755, "ro.txt": 0o444, "suid": 0o755}
        for name, mode in modes.items():
            st = os.stat(os.path.join(out_dir, name))
            self.assertEqual(stat.S_IMODE(st.st_mode), mode & ~umask, name)
        # The Unix time (0x54) to the second, the Windows one (0x41) to 100 ns.
        self.assertEqual(os.stat(os.path.join(out_dir, "bin/run.sh")).st_mtime_ns,
                         981173106 * 10 ** 9)
        self.assertEqual(os.stat(os.path.join(out_dir, "ro.txt")).st_mtime_ns,
                         981173106 * 10 ** 9 + 123456700)
        # Extracting again over the link replaces the link, never writes through it.
        rc, out, _ = self.zq("x", os.path.join(FIXTURES, "unix.lzh"), "/s", "/o", cwd=out_dir)
        self.assertEqual(os.readlink(os.path.join(out_dir, "run")), "bin/run.sh")


class Names(Case):
    def test_names_outside_a_utf8_locale_stay_as_stored(self):
        out_dir = os.path.join(self.dir, "c")
        os.makedirs(out_dir)
        rc, out, _ = self.zq("x", os.path.join(FIXTURES, "cp437.lzh"), cwd=out_dir,
                             env={"LANG": "C"})
        self.assertEqual(rc, 0, out)
        self.assertEqual(os.listdir(out_dir.encode()), [b"caf\x82.txt"])

    def test_a_code_page_iconv_does_not_know(self):
        rc, out, _ = self.zq("l", os.path.join(FIXTURES, "cp437.lzh"),
                             env={"ZQ32_CODEPAGE": "no-such-page"})
        self.assertEqual(rc, 1)
        self.assertIn("ZQ32_CODEPAGE=no-such-page names a code page", out)
        # UTF-8 names need no code page.
        rc, out, _ = self.zq("l", os.path.join(FIXTURES, "utf8.lzh"),
                             env={"ZQ32_CODEPAGE": "no-such-page"})
        self.assertEqual(rc, 0, out)

    def test_members_match_by_their_readable_names(self):
        rc, out, _ = self.zq("l", os.path.join(FIXTURES, "cp932.lzh"), "日本*",
                             env={"ZQ32_CODEPAGE": "cp932"})
        self.assertEqual(rc, 0, out)
        self.assertIn("日本.txt", out)


def past_header():
    m = bytearray(member("a.txt", b"x", level=2))
    m[24:26] = struct.pack("<H", 0x1000)
    return bytes(m)


class Damaged(Case):
    def test_damaged_headers_of_levels_2_and_3(self):
        good = member("good.txt", b"good\n", level=2)
        cases = {
            "header CRC off": member("a.txt", b"x", level=2, header_crc=0x1234),
            "UTF-16 name of odd length": member("", b"x", level=2, exts=[(0x44, b"abc")]),
            "extended header past the header": past_header(),
            "level 3 with size width 2": b"\x02" + member("a.txt", b"x", level=3)[1:],
            "level 3 header of 1 GiB": member("a.txt", b"x", level=3)[:24] +
            struct.pack("<I", 1 << 30) + member("a.txt", b"x", level=3)[28:],
            "unknown level 9": member("a.txt", b"x", level=2)[:20] + b"\x09" +
            member("a.txt", b"x", level=2)[21:],
            "0x40 attribute of 1 byte": member("a.txt", b"x", level=2, exts=[(0x40, b"\x01")]),
        }
        for what, bad in cases.items():
            with self.subTest(what=what):
                path = os.path.join(self.dir, "d.lzh")
                with open(path, "wb") as f:
                    f.write(good + bad + b"\0")
                rc, out, err = self.zq("t", path, "/o")
                self.assertEqual(rc, 1, out)
                self.assertIn("**** WARNING: grunged header **** : ", out)
                self.assertIn(" good.txt\n", visible(out))
                self.assertEqual(err, "Unknown error 255\n")

    def test_sizes_beyond_the_archive(self):
        big = member("big.txt", b"tiny", level=2, packed_size=0, orig=0,
                     exts=[(0x42, struct.pack("<QQ", 5 << 32, 5 << 32))])
        path = os.path.join(self.dir, "b.lzh")
        with open(path, "wb") as f:
            f.write(big + b"\0")
        out_dir = os.path.join(self.dir, "o")
        os.makedirs(out_dir)
        rc, out, _ = self.zq("x", path, "/o", cwd=out_dir)
        self.assertEqual(rc, 1, out)
        self.assertIn("big.txt not restored: data runs past the end of the archive\n", out)
        rc, out, _ = self.zq("l", path)
        self.assertIn("21474836480 101-02-03  big.txt\n", out)

    def test_larc_archive_is_no_self_extracting_stub(self):
        # The first member's method does not begin with "-lh"; a later
        # "-lh" inside its data must not be taken for the first header.
        data = b"look: -lh5- inside"
        path = os.path.join(self.dir, "l.lzh")
        with open(path, "wb") as f:
            f.write(archive(member("A.TXT", data, method=b"-lz4-"), member("B.TXT", b"b")))
        rc, out, _ = self.zq("l", path)
        self.assertEqual(rc, 0, out)
        self.assertIn("A.TXT\n", out)
        self.assertIn("2 files.", out)


if __name__ == "__main__":
    unittest.main()
