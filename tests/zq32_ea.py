"""zq32 and extended attributes (user.NAME on Linux): adding stores a file's
list as the member EAS/name (dir/EAS/name with /s) before the file, with
extended header 0x4F naming it, a directory's list as its member's data
(/e), and the batch file Apply-Ea.Cmd last; extracting puts the lists back
on files and directories, from the members and from an Ea.Lzh beside them;
/i turns it off, T never sets anything; damaged and oversized lists are
refused with a message and no work file stays behind."""
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "zq32_support"))
from lzhtool import Checker, ZQ32, fresh_dir, members, random_bytes, read, run, text_bytes, write, zq

c = Checker()
root = tempfile.mkdtemp(prefix="zqea")
os.environ["DOS_DRIVES"] = ""
WORK_FILES = ("eafile.tmp", "eadir.tmp", "Apply-Ea.Cmd")

probe = os.path.join(root, "probe")
write(probe, b"")
try:
    os.setxattr(probe, "user.probe", b"1")
except OSError:
    print("skipped: no user extended attributes in", root)
    sys.exit(0)


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def fealist(entries):
    """The stored list of (flags, name, value) entries, written out by hand."""
    body = b""
    for flags, name, value in entries:
        body += bytes([flags, len(name)]) + struct.pack("<H", len(value)) + name + b"\0" + value
    return struct.pack("<I", 4 + len(body)) + body


def member(name, data, owner=None, attr=0x20, orig=None, crc=None, method=b"-lh0-"):
    """A member of the data as it stands (stored, -lh0-); with an owner,
    level 1 with extended header 0x4F naming it."""
    name = name.encode()
    exts = b""
    if owner is not None:
        exts = b"\x4f" + owner.encode() + b"\xff" + b"\0\0"
    base = method + struct.pack("<IIIBBB", len(data) + len(exts), len(data) if orig is None else orig,
                                  (21 << 25) | (6 << 21) | (7 << 16) | (8 << 11), attr,
                                  1 if exts else 0, len(name))
    base += name + struct.pack("<H", crc16(data) if crc is None else crc)
    if exts:
        base += b"M" + struct.pack("<H", len(exts))
    return bytes([len(base), sum(base) & 0xFF]) + base + exts + data


def ext_headers(raw):
    """(type, data) of the extended headers of one member's bytes."""
    n = raw[21]
    if raw[20] != 1:
        return []
    out = []
    size = struct.unpack("<H", raw[25 + n:27 + n])[0]
    q = raw[0] + 2
    while size:
        block = raw[q:q + size]
        out.append((block[0], block[1:size - 2]))
        q += size
        size = struct.unpack("<H", block[size - 2:size])[0]
    return out


def data_of(m):
    return m["raw"][len(m["raw"]) - m["packed"]:]


def unpacked(arc, name):
    """A member's data as lhasa unpacks it."""
    return run(["lhasa", "pq", arc, name], os.path.dirname(arc))[1].encode("latin-1")


def line_for(out, packed, tail):
    """True when out has the line "\t%5lu bytes to '...tail'" (any target
    form: the target directory is shown as the system names it)."""
    return re.search(r"\t%5d bytes to '[^'\n]*[\\/]%s'\n" % (packed, re.escape(tail)), out) is not None


def attrs(path):
    return {n[5:]: os.getxattr(path, n) for n in os.listxattr(path) if n.startswith("user.")}


def stored_list(path):
    """What zq32 must store for a path: its list in the file system's order."""
    return fealist([(0, n[5:].encode(), os.getxattr(path, n))
                    for n in os.listxattr(path) if n.startswith("user.")])


def no_work_files(d, what):
    left = [n for n in WORK_FILES if os.path.exists(os.path.join(d, n))]
    c.equal(left, [], what + ": no work file left")


# --- adding -------------------------------------------------------------
src = fresh_dir(root, "src")
a_attrs = {"TYPE": b"Plain Text", "x": b"\0\1"}
b_attrs = {".ICON": random_bytes(300, 5), ".LONGNAME": text_bytes(2500, 6)}
dir_attrs = {"dirattr": b"D"}
write(os.path.join(src, "a.txt"), text_bytes(3000, 1))
write(os.path.join(src, "plain.txt"), text_bytes(2000, 2))
write(os.path.join(src, "sub", "b.c"), text_bytes(5000, 3))
os.makedirs(os.path.join(src, "sub", "emptyea"))
os.makedirs(os.path.join(src, "emptyplain"))
for path, values in (("a.txt", a_attrs), ("sub/b.c", b_attrs), ("sub", dir_attrs),
                     ("sub/emptyea", {"E": b"empty dir"})):
    for n, v in values.items():
        os.setxattr(os.path.join(src, path), "user." + n, v)

arc = os.path.join(root, "ea.lzh")
rc, out, _ = zq(["a", "/s", "/e", arc], src)
c.equal(rc, 0, "a /s /e: exit code")
no_work_files(src, "a /s /e")
# The dates the directories had when they were stored (later runs in them
# change them).
stored_mtime = {d: os.stat(os.path.join(src, d)).st_mtime for d in ("sub", "sub/emptyea")}
ms = members(read(arc))
names = [m["name"] for m in ms]
by_name = {m["name"]: m for m in ms}
for owner, ea in (("a.txt", "EAS/a.txt"), ("sub/b.c", "sub/EAS/b.c")):
    c.check(ea in names and names.index(ea) + 1 == names.index(owner),
            "a /s: %s comes right before %s: %r" % (ea, owner, names))
    m = by_name.get(ea)
    if not m:
        continue
    c.equal(m["level"], 1, ea + ": level 1")
    c.check((0x4F, owner.encode() + b"\xff") in ext_headers(m["raw"]),
            "%s: extended header 0x4F names %s: %r" % (ea, owner, ext_headers(m["raw"])))
    want = stored_list(os.path.join(src, owner))
    c.equal(m["orig"], len(want), ea + ": original size is the list's")
    if m["method"] == "-lh0-":
        c.equal(data_of(m), want, ea + ": the stored list")
    c.equal(unpacked(arc, ea), want, ea + ": the list as lhasa unpacks it")
c.equal(by_name["sub/EAS/b.c"]["method"], "-lh5-", "a /s: a list that packs is packed")
c.check("EAS/plain.txt" not in names and "plain.txt" in names, "a /s: no member for a plain file")
for d in ("sub", "sub/emptyea"):
    m = by_name.get(d)
    c.check(m is not None and m["attr"] == 0x10, "a /s /e: directory member " + d)
    if m:
        c.equal(data_of(m), stored_list(os.path.join(src, d)), d + ": its list is the member's data")
c.check("emptyplain/" in names and by_name["emptyplain/"]["orig"] == 0
        and by_name["emptyplain/"]["method"] == "-lhd-", "a /s /e: an empty plain directory")
c.equal(names[-1], "Apply-Ea.Cmd", "a: the batch file is the last member")
batch = unpacked(arc, "Apply-Ea.Cmd")
c.check(batch.startswith(b"echo off\ncls\necho This batch file was created by ZQ/2 v2.20.\necho \xff\n"),
        "batch: its header: %r" % batch[:80])
c.check(b"echo to the files you just extracted from %s.\n" % arc.encode() in batch, "batch: archive name")
c.equal([l for l in batch.split(b"\n") if l.startswith(b"EAUTIL")],
        [b'EAUTIL "a.txt" /j', b'EAUTIL "sub/b.c" /j'], "batch: one EAUTIL line per file")
c.check(b"pause\nEAUTIL" in batch, "batch: the EAUTIL lines follow pause")

# Without /s the names are the file-name parts; with /c upper case.
rc, out, _ = zq(["a", "/c", "flat.lzh", "a.txt", "sub/b.c", "plain.txt"], src)
c.equal(rc, 0, "a /c: exit code")
fm = members(read(os.path.join(src, "flat.lzh")))
c.equal([m["name"] for m in fm], ["EAS/A.TXT", "A.TXT", "EAS/B.C", "B.C", "PLAIN.TXT", "APPLY-EA.CMD"],
        "a /c: members")
c.check((0x4F, b"b.c\xff") in ext_headers(fm[2]["raw"]), "a: without /s the owner is the file name")
c.check(all(m["method"] in ("-lh1-", "-lh0-") for m in fm), "a /c: -lh1- for every member")
no_work_files(src, "a /c")
up = fresh_dir(root, "upper")
rc, out, _ = zq(["x", os.path.join(src, "flat.lzh")], up)
c.equal(rc, 0, "x of a /c archive: exit code")
c.equal(sorted(os.listdir(up)), ["A.TXT", "B.C", "PLAIN.TXT"], "x of a /c archive: the files")
c.equal(attrs(os.path.join(up, "B.C")), b_attrs, "x of a /c archive: the owner is found under its stored name")
os.remove(os.path.join(src, "flat.lzh"))

# Files named through ".." are stored, and their owners named, without it.
rc, out, _ = zq(["a", "/s", "../../up.lzh", "../../src/a.txt"], os.path.join(src, "sub"))
um = members(read(os.path.join(root, "up.lzh")))
c.equal([m["name"] for m in um], ["src/EAS/a.txt", "src/a.txt", "Apply-Ea.Cmd"], "a ../: members")
c.check((0x4F, b"src/a.txt\xff") in ext_headers(um[0]["raw"]), "a ../: the owner as stored")
d = fresh_dir(root, "up")
rc, out, _ = zq(["x", "/s", os.path.join(root, "up.lzh")], d)
c.equal(attrs(os.path.join(d, "src", "a.txt")), a_attrs, "a ../: the list comes back")
no_work_files(os.path.join(src, "sub"), "a ../")

# With /i nothing of it.
rc, out, _ = zq(["a", "/i", "noea.lzh", "a.txt"], src)
c.equal([m["name"] for m in members(read(os.path.join(src, "noea.lzh")))], ["a.txt"], "a /i: the file alone")
os.remove(os.path.join(src, "noea.lzh"))

# An update makes a new batch file and drops the old one and the old lists.
os.setxattr(os.path.join(src, "a.txt"), "user.TYPE", b"Changed")
rc, out, _ = zq(["a", "/s", "/v", arc, "a.txt"], src)
c.equal(rc, 0, "update: exit code")
c.check("Delete Apply-Ea.Cmd\n" in out, "update: the old batch file is dropped")
um = members(read(arc))
un = [m["name"] for m in um]
c.equal((un.count("EAS/a.txt"), un.count("Apply-Ea.Cmd")), (1, 1), "update: one list, one batch file")
c.equal(un[-1], "Apply-Ea.Cmd", "update: the batch file last")
c.check(un.index("EAS/a.txt") + 1 == un.index("a.txt"), "update: the list before its file")
c.equal(data_of(next(m for m in um if m["name"] == "EAS/a.txt")), stored_list(os.path.join(src, "a.txt")),
        "update: the new list")
c.equal([l for l in unpacked(arc, "Apply-Ea.Cmd").split(b"\n") if l.startswith(b"EAUTIL")], [b'EAUTIL "a.txt" /j'],
        "update: the new batch file names the file stored")
no_work_files(src, "update")
os.setxattr(os.path.join(src, "a.txt"), "user.TYPE", a_attrs["TYPE"])
zq(["a", "/s", arc, "a.txt"], src, check=0)

# --- extracting -----------------------------------------------------------
work = fresh_dir(root, "work")
target = fresh_dir(root, "target")
rc, out, _ = zq(["x", "/s", "/e", "/o", arc, target], work)
c.equal(rc, 0, "x /s /e into a target: exit code")
for path, values in (("a.txt", a_attrs), ("sub/b.c", b_attrs), ("sub", dir_attrs),
                     ("sub/emptyea", {"E": b"empty dir"}), ("plain.txt", {}), ("emptyplain", {})):
    p = os.path.join(target, path)
    c.check(os.path.exists(p), "x: %s made" % path)
    if os.path.exists(p):
        c.equal(attrs(p), values, "x: the attributes of " + path)
c.check(line_for(out, by_name["EAS/a.txt"]["packed"], "a.txt"), "x: a line for the list of a.txt: %r" % out)
c.check(line_for(out, by_name["sub/EAS/b.c"]["packed"], "sub/b.c"), "x: a line for the list of sub/b.c")
c.check(re.search(r"\nMD [^\n]*target/sub\n", out) is not None, "x: the directory made with its list")
for d in ("sub", "sub/emptyea"):
    c.check(abs(os.stat(os.path.join(target, d)).st_mtime - stored_mtime[d]) <= 2,
            "x: %s keeps its date through the restored lists" % d)
c.check(not os.path.exists(os.path.join(target, "EAS")) and not os.path.exists(os.path.join(target, "sub", "EAS")),
        "x: no EAS directory written")
c.check(not os.path.exists(os.path.join(target, "Apply-Ea.Cmd")), "x: the batch file has done its work")
no_work_files(work, "x into a target")

# Without /s into the current directory: the owner's file-name part.
flat = fresh_dir(root, "flat")
rc, out, _ = zq(["x", "/o", arc, "b.c"], flat)
c.equal(rc, 0, "x b.c: exit code")
c.equal(attrs(os.path.join(flat, "b.c")), b_attrs, "x without /s: the attributes of b.c")
c.equal(sorted(os.listdir(flat)), ["b.c"], "x without /s: only the file")

# A specification with a directory part does not restore the lists, whose
# members sit in the directory EAS/.
spec_dir = fresh_dir(root, "specdir")
rc, out, _ = zq(["x", "/o", "/s", arc, "sub/*.c"], spec_dir)
c.equal(attrs(os.path.join(spec_dir, "sub", "b.c")), {}, "x sub/*.c: no attributes restored")

# T never sets anything, /i restores nothing and leaves no work file.
for cmd, what in ((["t", arc], "t"), (["x", "/s", "/o", "/i", arc], "x /i")):
    d = fresh_dir(root, "quiet")
    write(os.path.join(d, "a.txt"), b"mine")
    write(os.path.join(d, "Apply-Ea.Cmd"), b"mine too")
    rc, out, _ = zq(cmd, d)
    c.equal(rc, 0, what + ": exit code")
    c.equal(attrs(os.path.join(d, "a.txt")), {}, what + ": no attributes set")
    c.check("Searching" not in out, what + ": no search for attributes")
    if what == "t":
        c.equal(read(os.path.join(d, "Apply-Ea.Cmd")), b"mine too", "t: the batch file left alone")
    else:
        c.check(read(os.path.join(d, "Apply-Ea.Cmd")).startswith(b"echo off"), "x /i: the batch file kept")
    left = [n for n in ("eafile.tmp", "eadir.tmp") if os.path.exists(os.path.join(d, n))]
    c.equal(left, [], what + ": no work file left")
    if what == "x /i":
        c.equal(attrs(os.path.join(d, "sub", "b.c")), {}, "x /i: b.c has none")
        c.equal(attrs(os.path.join(d, "sub")), {}, "x /i: the directory has none")

# A member built by hand from a known list gives exactly that list.
hand = fresh_dir(root, "hand")
known = [(0x80, b"Critical", b"c"), (0, b"Bytes", bytes(range(256))), (0, b".SUBJECT", b"A subject")]
write(os.path.join(hand, "h.lzh"),
      member("EAS\\h.txt", fealist(known), owner="h.txt") + member("h.txt", b"hand made") + b"\0")
rc, out, _ = zq(["x", "/o", "h.lzh"], hand)
c.equal(rc, 0, "hand-made: exit code")
c.equal(attrs(os.path.join(hand, "h.txt")), {n.decode(): v for _, n, v in known}, "hand-made: the attributes")
c.check("\t%5d bytes to 'h.txt'\n" % len(fealist(known)) in out, "hand-made: the line: %r" % out)
no_work_files(hand, "hand-made")

# Ea.Lzh beside the extracted files (an older convention).
old = fresh_dir(root, "old")
dest = fresh_dir(root, "old_dest")
write(os.path.join(old, "e.lzh"), member("e.txt", b"eee") + member("f.txt", b"fff") + b"\0")
e_list = fealist([(0, b"From", b"Ea.Lzh")])
write(os.path.join(dest, "Ea.Lzh"),
      member("!README.EA", fealist([(0, b"Readme", b"no")])) + member("e.txt", e_list) + b"\0")
rc, out, _ = zq(["x", "/o", os.path.join(old, "e.lzh"), dest], old)
c.equal(rc, 0, "Ea.Lzh: exit code")
c.check(re.search(r"\nSearching '[^'\n]*old_dest[\\/]Ea\.Lzh' for Extended Attributes:\n\n", out)
        is not None and line_for(out, len(e_list), "e.txt"), "Ea.Lzh: searched: %r" % out)
c.equal(attrs(os.path.join(dest, "e.txt")), {"From": b"Ea.Lzh"}, "Ea.Lzh: the attributes of e.txt")
c.equal(attrs(os.path.join(dest, "f.txt")), {}, "Ea.Lzh: f.txt has none")
c.check("Readme" not in out and "!README.EA" not in out, "Ea.Lzh: the readme member is passed over")

# An Ea.Lzh written by another program, its list packed with -lh5-.
jl = fresh_dir(root, "jlha")
j_list = fealist([(0, b"Packed", text_bytes(3000, 4))])
write(os.path.join(jl, "lists", "g.txt"), j_list)
rc, _, err = run(["jlha", "a1o5q", os.path.join(jl, "Ea.Lzh"), "g.txt"], os.path.join(jl, "lists"))
if rc == 0:
    c.check(any(m["method"] == "-lh5-" for m in members(read(os.path.join(jl, "Ea.Lzh")))),
            "jlha Ea.Lzh: packed")
    write(os.path.join(jl, "g.lzh"), member("g.txt", b"ggg") + b"\0")
    rc, out, _ = zq(["x", "/o", "g.lzh"], jl)
    c.equal(rc, 0, "jlha Ea.Lzh: exit code")
    c.equal(attrs(os.path.join(jl, "g.txt")), {"Packed": text_bytes(3000, 4)}, "jlha Ea.Lzh: the attributes")

# An Ea.Lzh that is no archive, or a damaged one, is passed over.
for junk, message in ((b"-LH-- no archive", "Ea.Lzh is not an archive.\n"),
                      (b"--LH-- cut short -lh5- header", "")):
    write(os.path.join(dest, "Ea.Lzh"), junk)
    rc, out, _ = zq(["x", "/o", os.path.join(old, "e.lzh"), dest], old)
    c.equal(rc, 0, "Ea.Lzh %r: exit code" % junk)
    c.check(message in out and "Searching '%s" % os.path.join(old, "e.lzh") in out,
            "Ea.Lzh %r: message, then the archive's own lists: %r" % (junk, out))

# A file system without extended attributes (ramfs, mounted in a mount
# namespace of our own): extracting says so for every list and makes
# everything else; adding finds none.
ram = fresh_dir(root, "ram")
script = ('mount -t ramfs none "$1" && cd "$1" && cp "$2" . && "$3" x /s /e /o ea.lzh && '
          'echo "== add" && "$3" a /s /e again.lzh sub && echo "== members" && lhasa l again.lzh; '
          'echo "== files"; find . | sort')
p = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", ram, arc, ZQ32],
                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
out = p.stdout.decode("latin-1")
if "== files" in out and "Operation not supported" not in p.stderr.decode("latin-1"):
    c.check("Error 005f setting EAs for 'a.txt'\n" in out, "ramfs: a.txt's list not set: %r" % out)
    c.check("MD sub\nError 005f setting EAs for 'sub'\n" in out, "ramfs: the directory made without its list")
    files = out.split("== files")[1].split()
    for f in ("./a.txt", "./sub/b.c", "./sub/emptyea", "./plain.txt", "./emptyplain"):
        c.check(f in files, "ramfs: %s extracted" % f)
    c.check(not any(w in f for f in files for w in WORK_FILES) and "./sub/EAS" not in files,
            "ramfs: no work file, no EAS directory")
    adding = out.split("== add")[1].split("== files")[0]
    c.check("EAS" not in adding and "Apply-Ea" not in adding and "b.c" in adding,
            "ramfs: adding finds no attributes: %r" % adding)
else:
    print("ramfs part skipped:", p.stderr.decode("latin-1").strip()[:200])

# --- bad input ---------------------------------------------------------
bad = fresh_dir(root, "bad")
good_list = fealist([(0, b"Good", b"1")])
past_end = bytearray(fealist([(0, b"A", b"1"), (0, b"B", b"22")]))
past_end[-5] = 9  # the second value runs past the list
cases = [
    ("over 65535 bytes", member("EAS\\f.txt", b"", owner="f.txt", orig=70000, crc=0),
     "the list takes 70000 bytes, more than 65535"),
    ("entry past the end", member("EAS\\f.txt", bytes(past_end), owner="f.txt"),
     "the list is damaged (an entry runs past the end of the list)"),
    ("CRC error", member("EAS\\f.txt", good_list, owner="f.txt", crc=crc16(good_list) ^ 1), "CRC Error"),
    ("owner outside the target", member("EAS\\f.txt", good_list, owner="../f.txt"),
     "name leads outside the target directory"),
    # (after a member of a known method: the header search looks for "-lh")
    ("unknown method", member("g.txt", b"g") + member("EAS\\f.txt", good_list, owner="f.txt", method=b"-lzz-"),
     "EAs for 'f.txt' not applied: unknown method '-lzz-'"),
]
for what, ea, message in cases:
    d = fresh_dir(bad, what.replace(" ", "_"))
    write(os.path.join(d, "bad.lzh"), ea + member("f.txt", b"file") + b"\0")
    rc, out, _ = zq(["x", "/o", "/s", "bad.lzh"], d)
    c.check(message in out, "%s: message %r in %r" % (what, message, out))
    c.equal(attrs(os.path.join(d, "f.txt")), {}, what + ": nothing set")
    c.check(not os.path.exists(os.path.join(root, "f.txt")), what + ": nothing outside")
    no_work_files(d, what)

# eafile.tmp cannot be written: the member is skipped with a message.
d = fresh_dir(bad, "no_work_file")
os.makedirs(os.path.join(d, "eafile.tmp"))
write(os.path.join(d, "bad.lzh"), member("EAS\\f.txt", good_list, owner="f.txt") + member("f.txt", b"file") + b"\0")
rc, out, _ = zq(["x", "/o", "bad.lzh"], d)
c.check("EAs for 'f.txt' not applied" in out, "no work file: message: %r" % out)
c.equal(attrs(os.path.join(d, "f.txt")), {}, "no work file: nothing set")
c.equal(rc, 1, "no work file: the command fails")

# A list of more than 65535 bytes is not stored; the file is.
big_dir = tempfile.mkdtemp(prefix="zqea", dir="/dev/shm") if os.path.isdir("/dev/shm") else None
if big_dir:
    big = os.path.join(big_dir, "big.txt")
    write(big, b"big")
    try:
        for n in "abc":
            os.setxattr(big, "user." + n, b"v" * 30000)
        held = True
    except OSError:
        held = False
    if held:
        rc, out, _ = zq(["a", "big.lzh", "big.txt"], big_dir)
        c.check("EAs of 'big.txt' not stored: the list takes 90022 bytes" in out, "big: message: %r" % out)
        c.equal([m["name"] for m in members(read(os.path.join(big_dir, "big.lzh")))], ["big.txt"],
                "big: the file alone")
        no_work_files(big_dir, "big")
    subprocess.run(["rm", "-rf", big_dir])

# An add cut short leaves no batch file behind.
cut = fresh_dir(root, "cut")
write(os.path.join(cut, "a.txt"), b"a")
os.setxattr(os.path.join(cut, "a.txt"), "user.A", b"1")
with open(os.path.join(cut, "z.bin"), "wb") as f:
    f.write(random_bytes(1 << 20, 9) * 60)
p = subprocess.Popen([ZQ32, "a", "cut.lzh", "a.txt", "z.bin"], cwd=cut, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
deadline = time.time() + 20
# The batch file is made first; the archive gets its name only when complete.
while time.time() < deadline and len(os.listdir(cut)) < 3:
    time.sleep(0.01)
time.sleep(0.2)
p.send_signal(signal.SIGTERM)
p.wait()
c.check(p.returncode != 0, "cut short: the add did not finish")
c.equal(sorted(os.listdir(cut)), ["a.txt", "z.bin"], "cut short: nothing of the add left")

c.done(root)
