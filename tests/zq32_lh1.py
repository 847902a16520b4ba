"""zq32 a /c: archives packed with -lh1- under upper-case names, read back
byte for byte by zq32 (x and t) and by lhasa, over the corpus of the -lh5-
tests plus blanks (the ring buffer starts filled with them), runs, random
data and a symbol stream long enough to rebuild the adaptive tree; members
that cannot shrink are stored; a damaged -lh1- member is caught by its CRC."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "zq32_support"))
from lzhtool import (Checker, corpus, fresh_dir, members, random_bytes, read, run,
                     text_bytes, tree, write, zq)

c = Checker()
root = tempfile.mkdtemp(prefix="zqlh1")
os.environ["DOS_DRIVES"] = ""


def lh1_corpus():
    files = dict(corpus())
    rnd = random_bytes(200000, 7)
    files.update({
        "blanks4036.dat": b" " * 4036,
        "blanks4035.dat": b" " * 4035,
        "blanks9000.dat": b" " * 9000,
        "blank1.dat": b" ",
        # Text behind blanks: matches reach back into the blank-filled start.
        "blanks_then_text.txt": b" " * 4036 + text_bytes(9000, 17),
        "text_blank_runs.txt": b"".join(text_bytes(37, i) + b" " * (i % 70) for i in range(400)),
        "run_a.dat": b"a" * 100000,
        "run_pairs.dat": b"ab" * 30000,
        # Two symbols for 300000 bytes: the root's frequency passes 0x8000
        # many times, so the tree is rebuilt on the way.
        "two_symbols.dat": bytes(97 + (b & 1) for b in rnd[:150000]) * 2,
        "noisy.txt": text_bytes(10000, 15) + random_bytes(3000, 16) + text_bytes(20000, 18),
    })
    return files


src = fresh_dir(root, "src")
files = lh1_corpus()
for n, data in files.items():
    write(os.path.join(src, n), data)
arc = os.path.join(root, "old.lzh")
rc, out, _ = zq(["a", "/c", arc] + sorted(files), src, terminal=True)
c.equal(rc, 0, "a /c: exit code")
ms = members(read(arc))
upper = {n.upper(): data for n, data in files.items()}
c.equal(sorted(m["name"] for m in ms), sorted(upper), "a /c: every file stored under its upper-case name")
stored = set()
for m in ms:
    data = upper[m["name"]]
    c.equal(m["orig"], len(data), "a /c: original size of " + m["name"])
    if m["method"] == "-lh0-":
        stored.add(m["name"])
        c.equal(m["packed"], len(data), "a /c: %s stored whole" % m["name"])
    else:
        c.equal(m["method"], "-lh1-", "a /c: method of " + m["name"])
        c.check(m["packed"] < len(data), "a /c: %s packed smaller" % m["name"])
# Random data and files too small to win are stored; everything with
# repetition is packed.
c.equal(stored, {"EMPTY.DAT", "ONE.DAT", "BLANK1.DAT", "RANDOM.BIN", "R08448.BIN", "R16384.BIN"},
        "a /c: the members that are stored")
c.equal(out.count(" Storing...\r"), len(stored), "a /c: ' Storing...' per stored file")
packed = {m["name"]: m["packed"] for m in ms}
c.check(packed["BLANKS4036.DAT"] < 600, "a /c: 4036 blanks pack to little: %d" % packed["BLANKS4036.DAT"])
c.check(packed["RUN_A.DAT"] < 2500, "a /c: a run packs to little: %d" % packed["RUN_A.DAT"])

# zq32 t and x, lhasa t and x: the same bytes back.
rc, out, _ = zq(["t", arc], root)
c.equal(rc, 0, "zq32 t: exit code")
c.check("CRC Error" not in out, "zq32 t: no CRC error")
rc, _, err = run(["lhasa", "t", arc], root)
c.equal(rc, 0, "lhasa t: exit code " + err)
for reader in ("zq32", "lhasa"):
    d = fresh_dir(root, "out_" + reader)
    if reader == "zq32":
        rc, out, _ = zq(["x", "/o", arc], d)
    else:
        rc, out, _ = run(["lhasa", "x", arc], d)
    c.equal(rc, 0, "%s x: exit code" % reader)
    got = tree(d, links=False)
    if reader == "lhasa":
        # lhasa gives names written all in capitals back in lower case.
        got = {n.upper(): data for n, data in got.items()}
    c.equal(sorted(got), sorted(upper), "%s x: names" % reader)
    for n, data in upper.items():
        c.check(got.get(n) == data, "%s x: %s byte for byte" % (reader, n))

# The progress of packing: only at exact multiples of 1024 bytes read.
d = fresh_dir(root, "progress")
write(os.path.join(d, "k.txt"), text_bytes(5000, 3))
rc, out, _ = zq(["a", "/c", "p.lzh", "k.txt"], d, terminal=True)
c.equal(rc, 0, "progress: exit code")
counts = [int(l.split()[0]) for l in out.split("\r")[1:-1] if l.strip().endswith("%")]
c.check(counts and all(n % 1024 == 0 for n in counts),
        "progress: lines only at multiples of 1024 bytes read: %r" % out)

# A damaged -lh1- member: zq32 t reports the CRC error and fails.
img = bytearray(read(arc))
m = next(m for m in members(bytes(img)) if m["name"] == "TEXT.TXT")
data_at = m["pos"] + m["span"] - m["packed"]
img[data_at + m["packed"] // 2] ^= 0x55
bad = os.path.join(root, "bad.lzh")
write(bad, bytes(img))
rc, out, _ = zq(["t", bad, "TEXT.TXT"], root)
c.equal(rc, 1, "damaged: zq32 t fails")
c.check("CRC Error" in out, "damaged: CRC Error shown")
d = fresh_dir(root, "out_bad")
zq(["x", "/o", bad, "TEXT.TXT"], d)
c.equal(os.path.getsize(os.path.join(d, "TEXT.TXT")), m["orig"],
        "damaged: exactly the original size written")

c.done(root)
