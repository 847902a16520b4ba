"""zq32 d: members named by the file specifications go, every other member stays
byte for byte and in order; the temporary "$zq" file beside the archive;
a self-extracting program stays in front; damaged archives and failed
writes leave the original alone."""
import os
import re
import resource
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "zq32_support"))
from lzhtool import Checker, fresh_dir, members, random_bytes, read, run, text_bytes, write, zq

c = Checker()
root = tempfile.mkdtemp(prefix="zqdel")
os.environ["DOS_DRIVES"] = ""
src = fresh_dir(root, "src")
names = ["a.bak", "b.txt", "c.bak", "d.c", "e.txt", "f.bak", "g.dat",
         "work/src/swell.c", "work/test.c", "read.c"]
for i, n in enumerate(names):
    write(os.path.join(src, n), text_bytes(2000 + 300 * i, n))
zq(["a", "base.lzh", "*", "/s"], src, check=0)
base = read(os.path.join(src, "base.lzh"))
base_members = members(base)
order = [m["name"] for m in base_members]


def leftovers(d):
    return sorted(n for n in os.listdir(d) if n.startswith("$zq") or n.endswith(".tmp"))


cases = [
    # what, specifications, members deleted
    ("three .bak members", ["*.bak"], ["a.bak", "c.bak", "f.bak"]),
    ("a member matching two specifications", ["*.txt", "b.*"], ["b.txt", "e.txt"]),
    ("nothing matches", ["*.zip"], []),
    ("directory part", ["src/*.c"], ["work/src/swell.c"]),
    ("every C member", ["*.c"], ["d.c", "work/src/swell.c", "work/test.c", "read.c"]),
]
d = fresh_dir(root, "del")
for what, specs, gone in cases:
    arc = os.path.join(d, "t.lzh")
    write(arc, base)
    rc, out, _ = zq(["d", "t.lzh"] + specs, d)
    c.equal(rc, 0, what + ": exit code")
    c.check(re.search(r"Creating temp file \$zq[0-9a-z]{6}\.lzh\n", out),
            what + ": temporary file of its own beside the archive")
    deleted = [l[len("Delete "):] for l in out.splitlines() if l.startswith("Delete ")]
    c.equal(sorted(deleted), sorted(gone), what + ": Delete lines")
    after = members(read(arc))
    kept = [m for m in base_members if m["name"] not in gone]
    c.equal([m["name"] for m in after], [m["name"] for m in kept], what + ": order kept")
    c.check(all(a["raw"] == k["raw"] for a, k in zip(after, kept)), what + ": byte for byte")
    c.equal(leftovers(d), [], what + ": no temporary file")
    rc, _, err = run(["lhasa", "-t", arc], d)
    c.equal(rc, 0, what + ": lhasa reads the result " + err)
    rc, _, err = run(["bsdtar", "-tf", arc], d)
    c.equal(rc, 0, what + ": bsdtar reads the result " + err)

arc = os.path.join(d, "t.lzh")
write(arc, base)
rc, out, _ = zq(["d", "t.lzh"], d)
c.equal((rc, out), (1, "Can't delete - No files were specified.\n"), "no specification refused")
c.equal(read(arc), base, "no specification: archive untouched")

# A self-extracting archive keeps its program and every other member.
prefix = read(os.environ["ZQ32"])[:30000].replace(b"-lh", b"-LX")
write(arc, prefix + base)
rc, out, _ = zq(["d", "t.lzh", "*.bak"], d)
new = read(arc)
c.check(rc == 0 and new.startswith(prefix), "self-extracting: program part kept")
after = members(new, len(prefix))
c.equal([m["name"] for m in after], [n for n in order if not n.endswith(".bak")],
        "self-extracting: the other members kept")


def limit_size(limit):
    def f():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return f


damaged = bytearray(base)
damaged[base_members[4]["pos"] + 1] ^= 1
failures = [
    # what, archive image, limit of file sizes, words expected
    ("damaged header", bytes(damaged), None, "damaged header"),
    ("member cut short", base[:base_members[5]["pos"] + 100], None, "end of the archive"),
    ("header cut short", base[:base_members[5]["pos"] + 12], None, "cut short"),
    ("write failure", base, 3000, "Couldn't"),
]
for what, image, limit, words in failures:
    write(arc, image)
    rc, out, err = zq(["d", "t.lzh", "a.bak"], d, preexec_fn=limit_size(limit) if limit else None)
    c.equal(rc, 1, what + ": exit code")
    c.check(words in out and "t.lzh is unchanged" in out, what + ": says why (%r)" % out[-200:])
    c.equal(read(arc), image, what + ": archive unchanged")
    c.equal(leftovers(d), [], what + ": temporary file removed")

# Files and links at the old fixed temporary names are not the run's own:
# neither written through nor removed.
write(arc, base)
write(os.path.join(d, "victim"), b"keep me")
os.symlink("victim", os.path.join(d, "$zq.lzh"))
write(os.path.join(d, "$ZQ.LZH"), b"a user's file")
rc, out, _ = zq(["d", "t.lzh", "a.bak"], d)
c.equal(rc, 0, "file at the temporary name: delete done")
c.equal(read(os.path.join(d, "victim")), b"keep me", "link at the temporary name: target kept")
c.check(os.path.islink(os.path.join(d, "$zq.lzh")), "link at the temporary name: left alone")
c.equal(read(os.path.join(d, "$ZQ.LZH")), b"a user's file", "file at the temporary name: kept")
c.equal(leftovers(d), ["$zq.lzh"], "file at the temporary name: nothing else left")
for n in ("victim", "$zq.lzh", "$ZQ.LZH"):
    os.remove(os.path.join(d, n))

# An archive whose own name is the old temporary name.
write(os.path.join(d, "$zq.lzh"), base)
rc, out, _ = zq(["d", "$zq.lzh", "*.bak"], d)
c.equal(rc, 0, "archive named $zq.lzh: delete done")
c.equal([m["name"] for m in members(read(os.path.join(d, "$zq.lzh")))],
        [n for n in order if not n.endswith(".bak")], "archive named $zq.lzh: other members kept")
os.remove(os.path.join(d, "$zq.lzh"))

write(arc, base)
os.chmod(arc, 0o640)
zq(["d", "t.lzh", "a.bak"], d, check=0)
c.equal(os.stat(arc).st_mode & 0o777, 0o640, "the archive keeps its mode")
os.chmod(arc, 0o440)
image = read(arc)
rc, out, _ = zq(["d", "t.lzh", "b.txt"], d)
c.check(rc == 1 and "Permission denied" in out, "read-only archive: refused")
c.equal(read(arc), image, "read-only archive: unchanged")
os.chmod(arc, 0o640)

rc, out, _ = zq(["d", "missing.lzh", "*"], d)
c.check(rc == 1 and "missing.lzh" in out, "missing archive: message and exit code 1")
c.equal(leftovers(d), [], "missing archive: nothing created")
c.done(root)
