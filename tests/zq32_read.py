#!/usr/bin/env python3
"""End-to-end tests of zq32's command line, list, extract and test commands.

Runs the built program (ZQ32) on temporary directories, on the fixtures in
tests/fixtures/lzh (made with jlha) and on archives built here byte by byte.
lhasa serves as an independent reference for extracted contents.
"""
import os
import shutil
import stat
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "zq32_support"))
from lzhtool import ScratchCase, run_on_terminal, visible  # noqa: E402
from lzhwrite import crc16  # noqa: E402

ZQ32 = os.environ.get("ZQ32", "zq32")
SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.join(os.path.dirname(__file__), ".."))
FIXTURES = os.path.join(SOURCE_DIR, "tests", "fixtures", "lzh")
WIPE = "\r" + " " * 79 + "\r"


def header0(name, data, method=b"-lh0-", attr=0x20, stamp=(2001, 2, 3, 4, 5, 6), crc=None,
            orig=None, packed=None):
    """A level-0 member: base header and data."""
    y, mo, d, h, mi, s = stamp
    dos_date = ((y - 1980) << 9) | (mo << 5) | d
    dos_time = (h << 11) | (mi << 5) | (s // 2)
    name = name.encode() if isinstance(name, str) else name
    body = method + struct.pack("<IIHHBBB", len(data) if packed is None else packed,
                                len(data) if orig is None else orig, dos_time, dos_date,
                                attr, 0, len(name))
    body += name + struct.pack("<H", crc16(data) if crc is None else crc)
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def header1(name, data, exts):
    """A level-1 member written by this kind of program: system byte "M",
    extended headers (type, bytes) and the closing header CRC block."""
    blocks = [bytes([t]) + d for t, d in exts] + [b"\0\0\0"]
    sizes = [len(b) + 2 for b in blocks]
    base = header0(name, data)[:-len(data)] if data else header0(name, data)
    base = bytearray(base)
    base[20 - 0] = 1  # level
    ext_total = sum(sizes)
    base[7:11] = struct.pack("<I", len(data) + ext_total)
    base += b"M" + struct.pack("<H", sizes[0])
    base[0] = len(base) - 2
    base[1] = sum(base[2:]) & 0xFF
    tail = b""
    for i, b in enumerate(blocks):
        tail += b + struct.pack("<H", sizes[i + 1] if i + 1 < len(blocks) else 0)
    crc = crc16(bytes(base) + tail)
    tail = tail[:-5] + b"\0" + struct.pack("<H", crc) + b"\0\0"
    return bytes(base) + tail + data




class Zq32Case(ScratchCase):
    prefix = "zq32_read_"

    def setUp(self):
        super().setUp()
        self.env = dict(os.environ)
        self.env.update({"TZ": "UTC", "LANG": "C", "LC_ALL": "", "LC_CTYPE": "",
                         "HOME": os.path.join(self.dir, "home-not-here")})

    def run_zq(self, *args, stdin=b"", cwd=None, terminal=False):
        if terminal:
            return run_on_terminal([ZQ32, *args], cwd or self.dir, stdin, self.env, 60)
        p = subprocess.run([ZQ32, *args], cwd=cwd or self.dir, input=stdin,
                           capture_output=True, env=self.env, timeout=60)
        return (p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"))

    def fixture(self, name, as_name=None):
        dest = os.path.join(self.dir, as_name or name)
        shutil.copy(os.path.join(FIXTURES, name), dest)
        return dest

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, *parts):
        with open(os.path.join(*parts), "rb") as f:
            return f.read()

    def files_under(self, top):
        found = {}
        for root, _, files in os.walk(top):
            for n in files:
                p = os.path.join(root, n)
                with open(p, "rb") as f:
                    found[os.path.relpath(p, top)] = f.read()
        return found


BANNER_TOP = "\xdb" + "\xdf" * 58 + "\xdb"
BANNER_BOTTOM = "\xdb" + "\xdc" * 58 + "\xdb"
BANNER_TEXT = [
    " Zq2       (Compress files)",
    None,  # the version line, checked on its own
    " Usage:    ZQ <cmd> <archive> [file1 file2 ...] [options] ",
    " Purpose:  Collect and compress files.                    ",
    " Commands: A - Add files to archive.                      ",
    "           M - Move files to archive (erases files).      ",
    "           L - List files in archive.                     ",
    "           X - Extract files from archive.                ",
    "           T - Test - Extract files to NUL.               ",
    "           D - Delete files from archive.                 ",
    " Options (may appear anywhere on the command line):       ",
    "          /v - verbose                       (L command)  ",
    "          /a - maintain file attributes.     (A, M or X)  ",
    "          /s - collect/extract subdirs.      (A, M or X)  ",
    "          /o - no prompts.                   (L or X)     ",
    "               (When used with X, /o will overwrite       ",
    "               existing files without prompting)          ",
    "          /i - ignore EAs.                   (A, M or X)  ",
    " |        /e - save/rest empty dirs & dir EAs(A, M or X)  ",
    "          /m - store modified files only     (A or M)     ",
    "          /h - additional information.                    ",
]

HELP_PAGE1 = r"""Examples:

1)  ZQ2 A PROGRAMS \usr\*.c D:\*.h /s

    Collect all *.c files from \usr (and children of \usr), as well
    as all of the *.h files from every directory on drive D:.

2)  ZQ2 X PROG*

    Extract all archives matching prog*.lzh into the current dir.
    Any path information in the archives will be ignored.

3) ZQ2 X PROG* e:\home *.c

    As in 2, but extract files into E:\HOME (dir must exist). Only
    extract files matching *.c.

"""

HELP_PAGE2 = r"""4) ZQ2 X PROG* e:\home *.c /s

    As in 3, but path information WILL be kept. Directories will be
    created off of e:\home as needed.

5) ZQ2 X PROG* e:\home src\*.c /s

   As in 4, but only files that were collected from a src\
   subdirectory will be extracted.
   ie:

   In LZH file             Extracted to
   -----------             -------------
   read.c                  NOT extracted.
   work\test.c             NOT extracted.
   work\src\swell.c        e:\home\work\src\swell.c
   buggy\work\src\turbo.c  e:\home\buggy\work\src\turbo.c

"""


class CommandLine(Zq32Case):
    def test_banner_without_arguments_or_with_question_mark(self):
        for args in ([], ["?"], ["?x", "arc"]):
            rc, out, err = self.run_zq(*args)
            self.assertEqual(rc, 1, args)
            lines = out.split("\n")
            self.assertEqual(len(lines), 23)
            self.assertEqual(lines[0], BANNER_TOP)
            self.assertEqual(lines[-1], BANNER_BOTTOM)
            self.assertEqual(lines[3], "\xdb Usage:    ZQ <cmd> <archive> [file1 file2 ...] [options] \xdb")
        # In a UTF-8 locale the frame is written as Unicode characters.
        self.env["LANG"] = "C.UTF-8"
        rc, out, _ = self.run_zq()
        p = subprocess.run([ZQ32], capture_output=True, env=self.env)
        text = p.stdout.decode("utf-8")
        self.assertEqual(text.split("\n")[0], "\u2588" + "\u2580" * 58 + "\u2588")

    def test_banner_text_line_by_line(self):
        rc, out, _ = self.run_zq()
        self.assertEqual(rc, 1)
        self.assertFalse(out.endswith("\n"))  # the last line has no line end
        lines = out.split("\n")
        self.assertEqual(len(lines), 23)
        for i, text in enumerate(BANNER_TEXT):
            line = lines[i + 1]
            self.assertEqual((line[0], line[-1], len(line)), ("\xdb", "\xdb", 60), line)
            if text is not None:
                self.assertEqual(line[1:-1], text.ljust(58), i + 1)
        version = lines[2][1:-1]
        self.assertTrue(version.startswith(" " * 33 + "Version 2.22 ("), version)
        self.assertEqual(version.rstrip()[-1], ")")

    def test_help_pages_exactly(self):
        rc, out, err = self.run_zq("/?", stdin=b"\n\n\n", terminal=True)
        self.assertEqual(rc, 0)
        banner = self.run_zq()[1]
        self.assertTrue(out.startswith(banner + HELP_PAGE1 + HELP_PAGE2), out)
        page3 = out[len(banner + HELP_PAGE1 + HELP_PAGE2):]
        self.assertIn("LZH", page3)
        self.assertIn(".lzh", page3)
        # "n" at the second question: the first page only.
        rc, out, err = self.run_zq("-H", stdin=b"y\nn\n", terminal=True)
        self.assertEqual((rc, out), (0, banner + HELP_PAGE1))
        self.assertEqual(err, ("More  [Y/n]? " + WIPE) * 2)

    def test_help_pages_and_more_questions(self):
        # On a terminal: a question before each page.
        for args in (["/?"], ["-h"], ["x", "arc", "/H"]):
            rc, out, err = self.run_zq(*args, stdin=b"\n\n\n", terminal=True)
            self.assertEqual(rc, 0)
            self.assertEqual(err, ("More  [Y/n]? " + WIPE) * 3)
            self.assertIn("Examples:\n\n1)  ZQ2 A PROGRAMS \\usr\\*.c D:\\*.h /s\n", out)
            self.assertIn("   buggy\\work\\src\\turbo.c  e:\\home\\buggy\\work\\src\\turbo.c\n\n", out)
            self.assertIn("LZH", out.split("turbo.c")[-1])
        # "n" at the first question ends the help; still exit code 0.
        rc, out, err = self.run_zq("-h", stdin=b"n\n", terminal=True)
        self.assertEqual(rc, 0)
        self.assertEqual(out.split("\n")[-1], BANNER_BOTTOM)
        self.assertEqual(err, "More  [Y/n]? " + WIPE)
        # End of input answers with the default (yes).
        rc, out, err = self.run_zq("-h", stdin=b"", terminal=True)
        self.assertEqual(rc, 0)
        self.assertEqual(err.count("More"), 3)

    def test_argument_errors_touch_nothing(self):
        cases = [
            (["q", "arc"], "Unknown command 'q'\n"),
            (["x"], "Too few arguments. Enter NO arguments to get help\n"),
            (["/v"], "Too few arguments. Enter NO arguments to get help\n"),
            (["x", "arc", "/z"], "Unknown option '/z'\n"),
            (["/vz", "a", "new"], "Unknown option '/vz'\n"),
        ]
        for args, message in cases:
            rc, out, err = self.run_zq(*args)
            self.assertEqual((rc, out), (1, message), args)
            self.assertEqual(os.listdir(self.dir), [], args)

    def test_options_anywhere_give_the_same_command(self):
        self.fixture("lvl0.lzh", "arc.lzh")
        results = set()
        for args in (["l", "/v", "arc"], ["/v", "l", "arc"], ["l", "arc", "/V"], ["v", "arc"],
                     ["arc", "-v"]):
            rc, out, _ = self.run_zq(*args)
            self.assertEqual(rc, 0, args)
            results.add(out)
        self.assertEqual(len(results), 1)

    def test_absolute_host_paths_are_not_options(self):
        self.fixture("lvl0.lzh", "arc.lzh")
        rc, out, _ = self.run_zq("l", os.path.join(self.dir, "arc"), cwd="/")
        self.assertEqual(rc, 0)
        self.assertIn("Listing archive: %s/arc.lzh\n" % self.dir, out)
        # A single-level absolute path that exists is a path, too.
        rc, out, _ = self.run_zq(self.dir + "/arc.lzh", cwd="/")
        self.assertEqual(rc, 0)


LIST_SHORT = """Listing archive: ./lvl0.lzh
  Original Date      Name
  -------- --------  -----------------------------------------
         6 101-02-03  a.txt
      8893 101-02-03  sub/nums.txt
         2 101-02-03  sub/deep/z.c
  --------          -----------------------------------------
      8901           3 files.
"""

LIST_VERBOSE = """Listing archive: ./lvl0.lzh
START POS = 0

  Original  Packed    Rat Date     Time     Attr   Type  CRC   Name
  --------  --------  --- -------  -------- ------ ----- ----  ----------------
         6         6 100% 101-02-03  4:05:06 A..... -lh0- 5A34  a.txt
      8893      4319  49% 101-02-03  4:05:06 A..... -lh5- BB31 +nums.txt
         2         2 100% 101-02-03  4:05:06 A..... -lh0- 07A2 +z.c
  --------  --------  ---                                      ----------------
      8901      4327  49%                                      3 files.
"""


class List(Zq32Case):
    def test_short_and_verbose_layouts(self):
        self.fixture("lvl0.lzh")
        self.assertEqual(self.run_zq("l", "lvl0"), (0, LIST_SHORT, ""))
        self.assertEqual(self.run_zq("lvl0"), (0, LIST_SHORT, ""))
        self.assertEqual(self.run_zq("v", "lvl0"), (0, LIST_VERBOSE, ""))

    def test_directories_long_names_and_selection(self):
        self.fixture("lvl1.lzh")
        rc, out, _ = self.run_zq("l", "lvl1", "*", "tree/*.txt")
        self.assertEqual(rc, 0)
        lines = out.split("\n")
        self.assertIn("         0 101-02-03 *tree/emptydir/", lines)
        self.assertEqual(lines.count("        12 101-02-03  tree/long_file_name_" + "0" * 51 + ".txt"), 2)
        self.assertIn("     16897           12 files.", lines)  # 10, and 2 of tree/ again
        rc, out, _ = self.run_zq("v", "lvl1", "long*")
        self.assertIn(" 4DA6 +long_file_name_\x10\n", out)
        rc, out, _ = self.run_zq("v", "lvl1")
        self.assertIn(" -lhd- 0000 +emptydir\n", out)

    def test_self_extracting_archive(self):
        # The program part holds "-lh5-" itself; the first real header follows it.
        self.fixture("sfx.exe")
        self.fixture("lvl1.lzh")
        rc, out, _ = self.run_zq("v", "sfx.exe")
        self.assertEqual(rc, 0)
        stub = len(b"MZ\x90\x00fake self-extracting stub -lh5- -lh0- -lhd-\r\n") + 600
        self.assertTrue(out.startswith("Listing archive: ./sfx.exe\nSTART POS = %d\n\n" % stub))
        rc, plain, _ = self.run_zq("v", "lvl1")
        self.assertEqual(out.split("\n")[3:], plain.split("\n")[3:])

    def test_totals_over_a_wildcard_and_not_found(self):
        self.fixture("lvl0.lzh", "one.lzh")
        self.fixture("stored1.lzh", "two.lzh")
        rc, out, _ = self.run_zq("l", "*")
        self.assertEqual(rc, 0)
        self.assertIn("Listing archive: ./one.lzh\n", out)
        self.assertIn("Listing archive: ./two.lzh\n", out)
        self.assertTrue(out.endswith("     17800           5 files.\n"), out)
        self.assertEqual(self.run_zq("l", "nothing"), (1, "nothing.Lzh not found.\n", ""))
        # An archive whose members were all deleted holds only its end marker.
        self.write("empty.lzh", b"\0")
        rc, out, _ = self.run_zq("l", "empty")
        self.assertEqual((rc, out.split("\n")[-2]), (1, "empty.Lzh not found."))
        rc, out, _ = self.run_zq("l", "one", "*.none")
        self.assertEqual(rc, 1)
        self.assertTrue(out.endswith("  -----------------------------------------\none.Lzh not found.\n"))

    def make_many(self, name, count):
        src = os.path.join(self.dir, "src_" + name)
        os.makedirs(src)
        files = []
        for i in range(count):
            files.append("f%02d.txt" % i)
            with open(os.path.join(src, files[-1]), "w") as f:
                f.write("x" * i)
        subprocess.run(["jlha", "c0q", os.path.join(self.dir, name)] + files, cwd=src, check=True,
                       capture_output=True)
        shutil.rmtree(src)

    def test_more_every_22_lines(self):
        # The questions are asked on a terminal only.
        self.make_many("many.lzh", 45)
        rc, out, err = self.run_zq("l", "many", stdin=b"\n\n", terminal=True)
        self.assertEqual(rc, 0)
        self.assertEqual(err, ("More  [Y/n]? " + WIPE) * 2)
        self.assertEqual(out.count("  Original Date      Name\n"), 3)
        lines = out.split("\n")
        # The heading comes again just before the 22nd and the 44th member.
        first = lines.index("         0 101-02-03  f00.txt") if False else None
        members = [l for l in lines if l.endswith(".txt")]
        self.assertEqual(len(members), 45)
        idx = lines.index(members[21])
        self.assertEqual(lines[idx - 2], "  Original Date      Name")
        idx = lines.index(members[43])
        self.assertEqual(lines[idx - 2:idx], ["  Original Date      Name",
                                              "  -------- --------  " + "-" * 41])
        self.assertEqual(lines[lines.index(members[20]) + 1], "  Original Date      Name")
        # /o: no question, one heading.
        rc, out, err = self.run_zq("l", "many", "/o")
        self.assertEqual(err, "")
        self.assertEqual(out.count("  Original Date      Name\n"), 1)
        # "n" stops that archive only; the next archive is still listed.
        self.make_many("more.lzh", 3)
        rc, out, err = self.run_zq("l", "m*", stdin=b"n\n", terminal=True)
        self.assertEqual(rc, 0)
        self.assertTrue(out.endswith("        24           24 files.\n") or
                        out.endswith("         3           24 files.\n") or "24 files." in out, out)
        self.assertIn("Listing archive: ./more.lzh", out)
        # f00..f20 of many.lzh (0+1+...+20 bytes) and the three of more.lzh.
        self.assertTrue(out.endswith("       213           24 files.\n"), out)
        self.assertEqual(err, "More  [Y/n]? " + WIPE)


class Extract(Zq32Case):
    def reference(self, archive):
        """Files lhasa extracts from the archive."""
        ref = os.path.join(self.dir, "lhasa_ref")
        shutil.rmtree(ref, ignore_errors=True)
        os.makedirs(ref)
        subprocess.run(["lhasa", "xq", archive], cwd=ref, check=True, capture_output=True)
        return self.files_under(ref)

    def test_extract_matches_lhasa_byte_for_byte(self):
        for fixture in ("lvl0.lzh", "lvl1.lzh", "stored1.lzh", "sfx.exe", "dirs0.lzh"):
            with self.subTest(fixture=fixture):
                arc = self.fixture(fixture)
                ref = self.reference(os.path.join(FIXTURES, "lvl1.lzh" if fixture == "sfx.exe"
                                                  else fixture))
                out_dir = os.path.join(self.dir, "out_" + fixture)
                os.makedirs(out_dir)
                rc, out, err = self.run_zq("x", arc, "/s", "/o", cwd=out_dir)
                self.assertEqual(rc, 0, out)
                self.assertEqual(self.files_under(out_dir), ref)
                self.assertNotIn("CRC Error", out)

    def test_level0_directories_made_elsewhere(self):
        self.fixture("dirs0.lzh")
        p = "d0/with blanks/" + "p" * 40
        rc, out, _ = self.run_zq("l", "dirs0")
        self.assertEqual(rc, 0)
        self.assertEqual(out, "Listing archive: ./dirs0.lzh\n"
                              "  Original Date      Name\n"
                              "  -------- --------  -----------------------------------------\n"
                              "         0 101-02-03 *d0/\n"
                              "         0 101-02-03  d0/empty.dat\n"
                              "         0 101-02-03 *d0/with blanks/\n"
                              "        11 101-02-03  d0/with blanks/a b.txt\n"
                              "         0 101-02-03 *%s/\n"
                              "      1892 101-02-03  %s/n.txt\n"
                              "  --------          -----------------------------------------\n"
                              "      1903           6 files.\n" % (p, p))
        out_dir = os.path.join(self.dir, "o")
        os.makedirs(out_dir)
        rc, out, _ = self.run_zq("x", "../dirs0", "/s", "/o", "/e", cwd=out_dir)
        self.assertEqual(rc, 0, out)
        self.assertEqual([l for l in visible(out).split("\n") if l.startswith("md ")],
                         ["md d0", "md d0/with blanks", "md " + p])
        self.assertEqual(self.files_under(out_dir),
                         {"d0/empty.dat": b"", "d0/with blanks/a b.txt": b"blank name\n",
                          p + "/n.txt": "".join("%d\n" % i for i in range(1, 501)).encode()})
        mtime = os.stat(os.path.join(out_dir, "d0", "with blanks", "a b.txt")).st_mtime
        self.assertEqual(time.gmtime(mtime)[:6], (2001, 2, 3, 4, 5, 6))
        # Directories keep their stored dates although files were written into them.
        for d in ("d0", "d0/with blanks", p):
            mtime = os.stat(os.path.join(out_dir, d)).st_mtime
            self.assertEqual(time.gmtime(mtime)[:6], (2001, 2, 3, 4, 5, 6), d)

    def test_target_directory_paths_dates_and_lines(self):
        self.fixture("lvl0.lzh")
        target = os.path.join(self.dir, "home")
        os.makedirs(target)
        rc, out, err = self.run_zq("x", "lvl0", target, "*.txt", "/s", "/o")
        self.assertEqual(rc, 0, out)
        dos_target = "Z:" + target.replace("/", "\\") + "\\"
        expect = ("Extracting to %s\n"
                  "Extracting archive: ./lvl0.lzh\n"
                  "  Original Date      Name\n"
                  "  -------- --------  -----------------------------------------\n"
                  "         6 101-02-03 %sa.txt\n"
                  "Creating %ssub/\n"
                  "      8893 101-02-03 %ssub/nums.txt\n"
                  "  --------          -----------------------------------------\n"
                  "      8899           2 files.\n"
                  "\n"
                  "Searching './lvl0.lzh' for Extended Attributes:\n"
                  "\n") % (dos_target, dos_target, dos_target, dos_target)
        self.assertEqual(visible(out), expect)
        self.assertEqual(sorted(self.files_under(target)), ["a.txt", "sub/nums.txt"])
        mtime = os.stat(os.path.join(target, "a.txt")).st_mtime
        self.assertEqual(time.gmtime(mtime)[:6], (2001, 2, 3, 4, 5, 6))
        # Without /s the stored directories are dropped.
        flat = os.path.join(self.dir, "flat")
        os.makedirs(flat)
        rc, out, _ = self.run_zq("e", "lvl0", flat, "/o")
        self.assertEqual(rc, 0)
        self.assertEqual(sorted(self.files_under(flat)), ["a.txt", "nums.txt", "z.c"])
        # A target on no drive is named by its host path.
        self.env["DOS_DRIVES"] = "Z="
        nodrive = os.path.join(self.dir, "nodrive")
        os.makedirs(nodrive)
        rc, out, _ = self.run_zq("x", "lvl0", nodrive, "a.txt")
        self.assertEqual(rc, 0)
        self.assertIn("Extracting to %s/\n" % nodrive, out)
        self.assertEqual(self.files_under(nodrive), {"a.txt": b"hello\n"})

    def test_drive_in_the_archive_pattern_stays_current(self):
        # Without a target, members go to the current directory of the drive
        # the archive pattern named (its root), not to the starting directory.
        drive = os.path.join(self.dir, "drive")
        here = os.path.join(self.dir, "here")
        os.makedirs(drive)
        os.makedirs(here)
        shutil.copy(os.path.join(FIXTURES, "stored1.lzh"), drive)
        self.env["DOS_DRIVES"] = "Q=" + drive
        for arc in ("q:stored1", "Q:\\STORED1"):
            rc, out, _ = self.run_zq("x", arc, "a.txt", "/o", cwd=here)
            self.assertEqual(rc, 0, out)
            self.assertEqual(os.listdir(here), [])
            self.assertEqual(self.read(drive, "a.txt"), b"hello\n")
            os.remove(os.path.join(drive, "a.txt"))

    def test_overwrite_and_create_questions(self):
        self.fixture("stored1.lzh")
        work = os.path.join(self.dir, "w")
        os.makedirs(work)
        self.assertEqual(self.run_zq("x", "../stored1", "a.txt", cwd=work)[0], 0)
        with open(os.path.join(work, "a.txt"), "wb") as f:
            f.write(b"mine")
        # Enter keeps the file: "not restored." and, with nothing extracted, exit 1.
        rc, out, err = self.run_zq("x", "../stored1", "a.txt", cwd=work, stdin=b"\n")
        self.assertEqual(rc, 1)
        self.assertIn("File 'a.txt' already exists.a.txt not restored.\n", out)
        self.assertEqual(err, " Overwrite  [y/N]? " + WIPE)
        self.assertEqual(self.read(work, "a.txt"), b"mine")
        # End of input: the default (no) as well.
        rc, out, err = self.run_zq("x", "../stored1", "a.txt", cwd=work, stdin=b"")
        self.assertEqual(self.read(work, "a.txt"), b"mine")
        rc, out, err = self.run_zq("x", "../stored1", "a.txt", cwd=work, stdin=b"y\n")
        self.assertEqual(rc, 0)
        self.assertEqual(self.read(work, "a.txt"), b"hello\n")
        # /s asks before it creates a directory; "n" leaves the member out.
        rc, out, err = self.run_zq("x", "../stored1", "/s", cwd=work, stdin=b"y\nn\n")
        self.assertIn("Path 'sub/' does not exist. sub/nums.txt not restored.\n", out)
        self.assertIn("Create  [Y/n]? ", err)
        self.assertFalse(os.path.exists(os.path.join(work, "sub")))
        # "y" (or Enter, the default) creates the directory and restores the member.
        for answer in (b"y\n", b"\n"):
            shutil.rmtree(os.path.join(work, "sub"), ignore_errors=True)
            rc, out, err = self.run_zq("x", "../stored1", "sub/*", "/s", cwd=work, stdin=answer)
            self.assertEqual(rc, 0, out)
            self.assertIn("Path 'sub/' does not exist.       8893 101-02-03 sub/nums.txt\n",
                          visible(out))
            self.assertEqual(err, "Create  [Y/n]? " + WIPE)
            self.assertEqual(self.read(work, "sub", "nums.txt"),
                             "".join("%d\n" % i for i in range(1, 2001)).encode())

    def test_test_command_writes_nothing(self):
        self.fixture("lvl1.lzh")
        before = sorted(os.listdir(self.dir))
        rc, out, err = self.run_zq("t", "lvl1", "/e")
        self.assertEqual(rc, 0, out)
        self.assertEqual(sorted(os.listdir(self.dir)), before)
        # Directory members without stored attributes are not tested or counted.
        self.assertIn("        12 101-02-03 long_file_name_" + "0" * 51 + ".txt\n", visible(out))
        self.assertTrue(visible(out).endswith("     16882           6 files.\n"), visible(out))

    def test_directory_members_only_with_e(self):
        self.fixture("lvl1.lzh")
        rc, out, _ = self.run_zq("x", "lvl1", "/s", "/o")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "tree", "emptydir")))
        rc, out, _ = self.run_zq("x", "lvl1", "/s", "/o", "/e")
        self.assertEqual(rc, 0)
        self.assertIn("md tree/emptydir\n", out)
        self.assertTrue(os.path.isdir(os.path.join(self.dir, "tree", "emptydir")))
        mtime = os.stat(os.path.join(self.dir, "tree", "emptydir")).st_mtime
        self.assertEqual(time.gmtime(mtime)[:6], (2001, 2, 3, 4, 5, 6))
        # Without /s a directory member is made by its last name.
        flat = os.path.join(self.dir, "flat")
        os.makedirs(flat)
        rc, out, _ = self.run_zq("x", "../lvl1", "/o", "/e", cwd=flat)
        self.assertIn("md emptydir\n", out)
        self.assertTrue(os.path.isdir(os.path.join(flat, "emptydir")))
        self.assertTrue(os.path.isdir(os.path.join(flat, "another_long_component")))

    def test_methods_compared_without_case(self):
        with open(os.path.join(FIXTURES, "lvl0.lzh"), "rb") as f:
            arc = bytearray(f.read())
        original = self.reference(os.path.join(FIXTURES, "lvl0.lzh"))["sub/nums.txt"]
        for method in (b"-lh4-", b"-LH5-", b"-LH4-"):
            with self.subTest(method=method):
                patched = bytearray(arc)
                at = patched.find(b"-lh5-")
                patched[at:at + 5] = method
                h = patched[at - 2]
                patched[at - 1] = sum(patched[at:at + h]) & 0xFF
                self.write("m.lzh", bytes(patched))
                out_dir = os.path.join(self.dir, "m_" + method.decode())
                os.makedirs(out_dir)
                rc, out, _ = self.run_zq("x", "../m.lzh", "nums.txt", cwd=out_dir)
                self.assertEqual(rc, 0, out)
                self.assertEqual(self.read(out_dir, "nums.txt"), original)

    def test_crc_error_keeps_going_and_fails(self):
        data = b"hello\n"
        arc = header0("bad.txt", data, crc=crc16(data) ^ 1) + header0("good.txt", b"fine") + b"\0"
        self.write("c.lzh", arc)
        for cmd in ("x", "t"):
            rc, out, _ = self.run_zq(cmd, "c", "/o")
            self.assertEqual(rc, 1, cmd)
            self.assertIn(" bad.txt\x07CRC Error\n", out)
            self.assertIn(" good.txt\n", out)
        self.assertEqual(self.read(self.dir, "bad.txt"), data)

    def test_unknown_method(self):
        arc = header0("odd.txt", b"data", method=b"-lhz-") + header0("next.txt", b"more") + b"\0"
        self.write("u.lzh", arc)
        rc, out, err = self.run_zq("x", "u", stdin=b"y\n")
        self.assertEqual(rc, 1)
        self.assertIn(" odd.txt\x07\nUnknown stowage '-lhz-'. ", out)
        self.assertIn(" next.txt\n", out)
        self.assertEqual(err.split(WIPE)[0], "Continue  [y/N]? ")
        self.assertEqual(err.split(WIPE)[1], os.strerror(1) + "\n")
        for args, stdin in ((["x", "u", "/o"], b""), (["x", "u"], b"n\n"), (["x", "u"], b"")):
            os.remove(os.path.join(self.dir, "odd.txt"))
            rc, out, err = self.run_zq(*args, stdin=stdin)
            self.assertEqual(rc, 3, args)
            self.assertNotIn("next.txt", out)
            self.assertEqual(os.path.getsize(os.path.join(self.dir, "odd.txt")), 0)

    def test_grunged_header(self):
        arc = bytearray(header0("first.txt", b"one") + header0("second.txt", b"two") + b"\0")
        second = len(header0("first.txt", b"one"))
        arc[second + 1] = (arc[second + 1] + 1) & 0xFF
        self.write("g.lzh", bytes(arc))
        # The list still counts the first member (exit 0); extract and test fail.
        for cmd, code in (("l", 0), ("x", 1), ("t", 1)):
            rc, out, err = self.run_zq(cmd, "g", "/o")
            self.assertIn("**** WARNING: grunged header **** : second.txt\x07\n", out)
            self.assertEqual(rc, code, cmd)
            self.assertEqual(err, "Unknown error 255\n")  # reported at exit

    def test_not_an_archive(self):
        self.write("text.lzh", b"just some text, no header here\n")
        for cmd in ("l", "x", "t"):
            rc, out, _ = self.run_zq(cmd, "text")
            self.assertEqual(rc, 3)
            self.assertTrue(out.endswith("\nFile is not an zq/2 archive.\n"), out)

    def test_names_never_leave_the_target(self):
        data = b"payload"
        arc = b"".join(header0(n, data) for n in
                       ("..\\evil.txt", "ok\\..\\..\\evil2.txt", "\\abs\\x.txt", "c:\\drive.txt",
                        "c:\\..\\evil3.txt", "fine.txt")) + b"\0"
        self.write("s.lzh", arc)
        target = os.path.join(self.dir, "deep", "target")
        os.makedirs(target)
        rc, out, _ = self.run_zq("x", "../../s", ".", "/s", "/o", cwd=target)
        self.assertEqual(rc, 1, out)
        self.assertEqual(sorted(self.files_under(target)), ["abs/x.txt", "drive.txt", "fine.txt"])
        self.assertEqual(sorted(self.files_under(os.path.join(self.dir, "deep"))),
                         ["target/abs/x.txt", "target/drive.txt", "target/fine.txt"])
        self.assertEqual(out.count("not restored: name leads outside the target directory\n"), 3)
        # Without /s only the file-name part is used.
        flat = os.path.join(self.dir, "flat")
        os.makedirs(flat)
        rc, out, _ = self.run_zq("x", "../s", "/o", cwd=flat)
        self.assertEqual(sorted(self.files_under(flat)),
                         ["drive.txt", "evil.txt", "evil2.txt", "evil3.txt", "fine.txt", "x.txt"])

    def test_output_names_longer_than_259_are_refused(self):
        self.fixture("lvl1.lzh")
        target = os.path.join(self.dir, *(["d" * 60] * 3))
        os.makedirs(target)
        dos_target = "Z:" + target.replace("/", "\\") + "\\"
        long_name = "long_file_name_" + "0" * 51 + ".txt"
        self.assertGreater(len(dos_target + long_name), 259)
        self.assertLessEqual(len(dos_target + "nums.txt"), 259)
        rc, out, _ = self.run_zq("x", "lvl1", target, "/o")
        self.assertEqual(rc, 1, out)
        self.assertIn("%s%s not restored: File name too long\n" % (dos_target, long_name), out)
        self.assertIn(" %snums.txt\n" % dos_target, visible(out))
        self.assertNotIn(long_name, os.listdir(target))
        self.assertIn("nums.txt", os.listdir(target))

    def test_damaged_sizes_and_truncation(self):
        good = header0("a.txt", b"abcdef")
        cases = {
            # packed data beyond the end of the file
            "past_end": header0("big.txt", b"abc", packed=1 << 30),
            # original size larger than the stored data
            "short_stored": header0("s.txt", b"abc", orig=100) + b"\0",
            # cut inside the second header
            "cut_header": good + header0("b.txt", b"x")[:9],
        }
        for name, arc in cases.items():
            with self.subTest(name=name):
                self.write(name + ".lzh", good + arc if name != "cut_header" else arc)
                rc, out, _ = self.run_zq("t", name, "/o")
                self.assertEqual(rc, 1, out)
                if name == "cut_header":  # damage, not the end of the archive
                    self.assertIn("cut_header.lzh: header cut short by the end of the archive\n",
                                  out)

    def test_claimed_size_beyond_the_packed_data(self):
        # Members whose header claims nearly 4 GiB while their packed data
        # runs out after a few kilobytes: each stops as damaged soon after its
        # data ends, instead of being padded to the claimed size.
        with open(os.path.join(FIXTURES, "lvl0.lzh"), "rb") as f:
            arc = bytearray(f.read())
        at = arc.find(b"-lh5-")
        packed = struct.unpack("<I", arc[at + 5:at + 9])[0]
        stream = bytes(arc[at + arc[at - 2] - 2 + 2:][:packed])
        noise = bytes((i * 97 + 13) % 251 for i in range(3000))
        huge = 0xFFFFFF00
        # Malformed code tables are reported as "Bad table" on the member's
        # line, and the run goes on with the next member.
        cases = [
            ("truncated", header0("nums.txt", stream, method=b"-lh5-", orig=huge, crc=0),
             "CRC Error"),
            ("noise_lh5", header0("nums.txt", noise, method=b"-lh5-", orig=huge, crc=0),
             "Bad table"),
            ("noise_lh1", header0("nums.txt", noise, method=b"-lh1-", orig=huge, crc=0),
             "CRC Error"),
        ]
        nums = "".join("%d\n" % i for i in range(1, 2001)).encode()
        for name, member, report in cases:
            with self.subTest(name=name):
                self.write(name + ".lzh", member + header0("after.txt", b"next") + b"\0")
                out_dir = os.path.join(self.dir, "o_" + name)
                os.makedirs(out_dir)
                for cmd in ("x", "t"):
                    started = time.monotonic()
                    rc, out, err = self.run_zq(cmd, "../" + name, "/o", cwd=out_dir)
                    self.assertLess(time.monotonic() - started, 30, cmd)
                    self.assertEqual(rc, 1, out)
                    self.assertEqual(err, "")
                    # Into a pipe (no progress lines) the error follows
                    # the member's name on its line.
                    self.assertIn(" nums.txt\x07" + report + "\n", out)
                    self.assertIn(" after.txt\n", out)
                size = os.path.getsize(os.path.join(out_dir, "nums.txt"))
                self.assertLessEqual(size, 16 << 20)
                if name == "truncated":
                    self.assertEqual(self.read(out_dir, "nums.txt")[:len(nums)], nums)

    def test_large_member_made_elsewhere(self):
        # A member of more than 16 MiB made elsewhere is written to its end.
        rnd = __import__("random").Random(5)
        block = bytes(rnd.randrange(256) for _ in range(4088))
        data = b"".join(block + b"%08d" % i for i in range(5200))
        self.write("src/big.bin", data)
        subprocess.run(["jlha", "c1q", os.path.join(self.dir, "big.lzh"), "big.bin"],
                       cwd=os.path.join(self.dir, "src"), check=True, capture_output=True)
        out_dir = os.path.join(self.dir, "o")
        os.makedirs(out_dir)
        rc, out, _ = self.run_zq("x", "../big", "/o", cwd=out_dir)
        self.assertEqual(rc, 0, out)
        self.assertNotIn("CRC Error", out)
        self.assertTrue(self.read(out_dir, "big.bin") == data)
        rc, out, _ = self.run_zq("t", "../big", cwd=out_dir)
        self.assertEqual(rc, 0, out)
        self.assertTrue(visible(out).endswith("  21299200           1 files.\n"), out)

    def test_write_failure_stops_the_archive(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        self.write("full.lzh", header0("full", b"x" * 5000) + header0("after.txt", b"y") + b"\0")
        rc, out, err = self.run_zq("x", "full", "/dev", "/o")
        self.assertEqual(rc, 1)
        self.assertIn("Z:\\dev\\full not restored: No space left on device\n", out)
        self.assertNotIn("after.txt", out)
        self.assertEqual(err, "No space left on device\n")

    def test_attributes_with_a(self):
        arc = header0("ro.txt", b"read only", attr=0x21) + b"\0"
        self.write("ro.lzh", arc)
        out_dir = os.path.join(self.dir, "o")
        os.makedirs(out_dir)
        rc, out, _ = self.run_zq("x", "../ro", "/a", cwd=out_dir)
        self.assertEqual(rc, 0, out)
        mode = os.stat(os.path.join(out_dir, "ro.txt")).st_mode
        self.assertFalse(mode & stat.S_IWUSR)
        os.chmod(os.path.join(out_dir, "ro.txt"), 0o644)
        os.remove(os.path.join(out_dir, "ro.txt"))
        rc, out, _ = self.run_zq("x", "../ro", cwd=out_dir)
        self.assertTrue(os.stat(os.path.join(out_dir, "ro.txt")).st_mode & stat.S_IWUSR)
        # The test command touches neither the attributes nor the date of a
        # file of the same name.
        before = os.stat(os.path.join(out_dir, "ro.txt"))
        rc, out, _ = self.run_zq("t", "../ro", "/a", cwd=out_dir)
        self.assertEqual(rc, 0, out)
        after = os.stat(os.path.join(out_dir, "ro.txt"))
        self.assertEqual((after.st_mode, after.st_mtime), (before.st_mode, before.st_mtime))
        self.assertEqual(self.read(out_dir, "ro.txt"), b"read only")

    def test_extended_attribute_members(self):
        arc = (header1("EAS\\f.txt", b"EADATA", [(0x4F, b"f.txt\xff")]) +
               header0("f.txt", b"file") + b"\0")
        self.write("ea.lzh", arc)
        out_dir = os.path.join(self.dir, "o")
        os.makedirs(out_dir)
        rc, out, _ = self.run_zq("x", "../ea", "/o", cwd=out_dir)
        # The member's data is no list: it is refused, nothing else happens.
        self.assertEqual(rc, 0, out)
        self.assertIn("\nSearching '../ea.lzh' for Extended Attributes:\n\n"
                      "EAs for 'f.txt' not applied: the list is damaged", out)
        self.assertEqual(self.files_under(out_dir), {"f.txt": b"file"})
        # With /i the member goes through the work file, which does not stay.
        rc, out, _ = self.run_zq("x", "../ea", "/o", "/i", cwd=out_dir)
        self.assertEqual((rc, "Extended" in out), (0, False), out)
        self.assertIn(" eafile.tmp", out)
        self.assertEqual(self.files_under(out_dir), {"f.txt": b"file"})
        rc, out, _ = self.run_zq("t", "../ea", cwd=out_dir)
        self.assertEqual(rc, 0, out)
        self.assertTrue(out.endswith("2 files.\n"), out)

    def test_second_archive_without_match_fails(self):
        self.fixture("lvl0.lzh", "p1.lzh")
        self.write("p2.lzh", header0("other.dat", b"x") + b"\0")
        rc, out, _ = self.run_zq("x", "p*", "*.txt", "/o")
        self.assertEqual(rc, 1)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "a.txt")))
        rc, out, _ = self.run_zq("x", "none*", "/o")
        self.assertEqual((rc, out), (1, "none*.Lzh not found.\n"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
