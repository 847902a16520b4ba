"""zq32 a and m: archives written from scratch and updated, read back by
zq32 itself and by lhasa and bsdtar; kept members byte for byte, replaced
ones in place, new ones appended; /s /a /m /e; long names; moving; never
adding the archive to itself; failed updates leave the original alone."""
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "zq32_support"))
from lzhtool import (Checker, corpus, fresh_dir, members, random_bytes, read, run,
                     text_bytes, tree, write, zq)

c = Checker()
root = tempfile.mkdtemp(prefix="zqadd")
os.environ["DOS_DRIVES"] = ""


def leftovers(d):
    return sorted(n for n in os.listdir(d) if n.endswith(".tmp") or n.startswith("$zq"))


def readers_agree(arc, files, what):
    """zq32 t/x, lhasa -t/x and bsdtar -xf all give back exactly `files`."""
    rc, out, _ = zq(["t", arc], os.path.dirname(arc))
    c.equal(rc, 0, what + ": zq32 t")
    rc, _, err = run(["lhasa", "-t", arc], root)
    c.equal(rc, 0, what + ": lhasa -t " + err)
    for name, cmd in (("zq32", ["x", "/s", "/o"]), ("lhasa", None), ("bsdtar", None)):
        d = fresh_dir(root, "out_" + name)
        if name == "zq32":
            zq(cmd + [arc], d)
        elif name == "lhasa":
            run(["lhasa", "x", arc], d)
        else:
            run(["bsdtar", "-xf", arc], d)
        got = tree(d, links=False)
        c.equal(sorted(got), sorted(files), "%s: %s extracts the names" % (what, name))
        for n, data in files.items():
            c.check(got.get(n) == data, "%s: %s gives %s back byte for byte" % (what, name, n))


# --- a new archive from the corpus -------------------------------------
src = fresh_dir(root, "corpus")
files = corpus()
for n, data in files.items():
    write(os.path.join(src, n), data)
arc = os.path.join(root, "new.lzh")
rc, out, _ = zq(["a", arc] + sorted(files), src, terminal=True)
c.equal(rc, 0, "create: exit code")
c.check("CREATING : %s\n" % arc in out, "create: CREATING line")
ms = members(read(arc))
c.equal([m["name"] for m in ms], sorted(files, key=str.lower), "create: members sorted by name")
incompressible = {"empty.dat", "one.dat", "random.bin", "r08448.bin", "r16384.bin"}
for m in ms:
    data = files[m["name"]]
    c.equal(m["orig"], len(data), "create: original size of " + m["name"])
    if m["name"] in incompressible:
        c.equal((m["method"], m["packed"]), ("-lh0-", len(data)), "create: %s stored" % m["name"])
    else:
        c.check(m["method"] == "-lh5-" and m["packed"] < len(data),
                "create: %s packed with -lh5-" % m["name"])
    c.equal(m["level"], 0, "create: level 0 header for " + m["name"])
c.equal(out.count(" Storing...\r"), len(incompressible), "create: ' Storing...' per stored file")
c.check(read(arc)[-1] == 0, "create: end marker")
readers_agree(arc, files, "create")

# --- updating: keep, replace in place, append, /v lines ----------------
upd = fresh_dir(root, "update")
for n in ("a.txt", "b.txt", "c.txt"):
    write(os.path.join(upd, n), text_bytes(5000, n))
zq(["a", "u.lzh", "a.txt", "b.txt", "c.txt"], upd, check=0)
before = members(read(os.path.join(upd, "u.lzh")))
write(os.path.join(upd, "b.txt"), text_bytes(7000, "b2"))
write(os.path.join(upd, "d.txt"), text_bytes(3000, "d"))
rc, out, _ = zq(["a", "u.lzh", "b.txt", "d.txt", "/v"], upd)
c.equal(rc, 0, "update: exit code")
c.check("UPDATING : u.lzh\n" in out, "update: UPDATING line")
c.check("Creating temp file zq" in out, "update: temp file named")
for line in ("keep      a.txt\n", "Replace   b.txt\n", "keep      c.txt\n"):
    c.check(line in out, "update: /v line " + line.strip())
after = members(read(os.path.join(upd, "u.lzh")))
c.equal([m["name"] for m in after], ["a.txt", "b.txt", "c.txt", "d.txt"], "update: member order")
c.equal(after[0]["raw"], before[0]["raw"], "update: kept member a byte for byte")
c.equal(after[2]["raw"], before[2]["raw"], "update: kept member c byte for byte")
c.equal(leftovers(upd), [], "update: no temporary file left")
readers_agree(os.path.join(upd, "u.lzh"),
              {n: read(os.path.join(upd, n)) for n in ("a.txt", "b.txt", "c.txt", "d.txt")},
              "update")

# A file that cannot be stored leaves its old member in place.
a_txt = os.path.join(upd, "a.txt")
a_data = read(a_txt)
def unreadable():
    os.chmod(a_txt, 0)
    return not os.access(a_txt, os.R_OK)  # root reads it anyway
def too_large():
    os.truncate(a_txt, 2**32 + 1)  # sparse
    return True
for what, make, words in (("unreadable file", unreadable, "Could not open 'a.txt'"),
                          ("file over 4 GiB", too_large, "a.txt not stored")):
    if make():
        rc, out, _ = zq(["a", "u.lzh", "a.txt", "/v"], upd)
        c.check(rc == 1 and words in out, what + ": reported, and the add fails")
        c.equal(members(read(os.path.join(upd, "u.lzh")))[0]["raw"], before[0]["raw"],
                what + ": old member kept")
    os.chmod(a_txt, 0o644)
    write(a_txt, a_data)

# Two old members of one name: the first is replaced, the second dropped.
raw = read(os.path.join(upd, "u.lzh"))
ms = members(raw)
dup = ms[1]["raw"] + ms[1]["raw"] + ms[0]["raw"] + b"\0"
write(os.path.join(upd, "dup.lzh"), dup)
rc, out, _ = zq(["a", "dup.lzh", "b.txt", "b.txt", "/v"], upd)
c.check(rc == 0 and "Replace   b.txt\n" in out and "Delete    b.txt\n" in out,
        "update: duplicate member replaced once, then dropped")
c.equal([m["name"] for m in members(read(os.path.join(upd, "dup.lzh")))], ["b.txt", "a.txt"],
        "update: duplicate member dropped")

# A self-extracting program in front stays in front.
prefix = bytes(b for b in read(os.environ.get("ZQ32"))[:20000]).replace(b"-lh", b"-LX")
write(os.path.join(upd, "sfx.exe"), prefix + raw)
rc, out, _ = zq(["a", "sfx.exe", "d.txt", "/v"], upd)
new = read(os.path.join(upd, "sfx.exe"))
c.check(rc == 0 and new.startswith(prefix), "update: self-extracting program kept in front")
sm = members(new, len(prefix))
c.equal([m["name"] for m in sm], ["a.txt", "b.txt", "c.txt", "d.txt"], "update: sfx members")
c.equal([m["raw"] for m in sm[:3]], [m["raw"] for m in ms[:3]], "update: sfx members kept")

# The archive on another file system than the current directory: the
# temporary file is made beside the archive and renamed onto it.
if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK):
    other = tempfile.mkdtemp(prefix="zqadd", dir="/dev/shm")
    if os.stat(other).st_dev != os.stat(upd).st_dev:
        write(os.path.join(other, "x.lzh"), read(os.path.join(upd, "u.lzh")))
        rc, out, _ = zq(["a", os.path.join(other, "x.lzh"), "d.txt", "/v"], upd)
        c.check(rc == 0 and "Replace   d.txt\n" in out and
                "Creating temp file %s/zq" % other in out,
                "other file system: updated through a temporary file beside it")
        c.equal([m["raw"] for m in members(read(os.path.join(other, "x.lzh")))][:3],
                [m["raw"] for m in after[:3]], "other file system: members kept")
        c.equal(os.listdir(other), ["x.lzh"], "other file system: no copy left beside it")
        c.equal(leftovers(upd), [], "other file system: no temporary file left")
    shutil.rmtree(other, ignore_errors=True)

# --- /s, /a, /m, /e and long names ---------------------------------------
opt = fresh_dir(root, "options")
deep = os.path.join(opt, "src", "lib")
write(os.path.join(deep, "x.c"), b"int x;\n" * 50)
write(os.path.join(opt, "src", "y.c"), b"int y;\n" * 50)
write(os.path.join(opt, "src", "y.h"), b"int h;\n" * 50)
rc, out, _ = zq(["a", "s.lzh", os.path.join(opt, "src") + "/*.c", "/s"], opt)
names = sorted(m["name"] for m in members(read(os.path.join(opt, "s.lzh"))))
want = sorted(os.path.join(opt, p).lstrip("/") for p in ("src/lib/x.c", "src/y.c"))
c.equal(names, want, "/s: stored paths without the leading slash")
env = dict(os.environ, DOS_DRIVES="D=" + os.path.join(opt, "src"))
rc, out, _ = zq(["a", "s3.lzh", "D:\\*.c", "D:lib\\*.c", "/s"], opt, env=env)
c.equal(sorted(m["name"] for m in members(read(os.path.join(opt, "s3.lzh")))),
        ["lib/x.c", "y.c"], "/s: a drive letter is not stored; a file named twice is stored once")
rc, out, _ = zq(["a", "s2.lzh", "src/*.c"], opt)
c.equal(sorted(m["name"] for m in members(read(os.path.join(opt, "s2.lzh")))), ["y.c"],
        "without /s: the file-name part, no subdirectories")

ro = os.path.join(opt, "ro.txt")
write(ro, b"read only\n")
os.chmod(ro, 0o444)
for flags, want_attr in (([], 0x20), (["/a"], 0x21)):
    arcname = "attr%d.lzh" % len(flags)
    zq(["a", arcname, "ro.txt"] + flags, opt, check=0)
    c.equal(members(read(os.path.join(opt, arcname)))[0]["attr"], want_attr,
            "/a: attribute stored %s" % flags)
os.chmod(ro, 0o644)

mdir = fresh_dir(root, "modified")
for n in ("f1", "f2", "f3"):
    write(os.path.join(mdir, "data", n), n.encode() * 100)
runs = [
    ("first /m run stores all", None, ["f1", "f2", "f3"]),
    ("second /m run stores nothing", None, []),
    ("a changed file is stored again", "f2", ["f2"]),
]
for i, (what, touch, want) in enumerate(runs):
    if touch:
        write(os.path.join(mdir, "data", touch), b"changed")
    arcname = "m%d.lzh" % i
    rc, out, _ = zq(["a", arcname, "data", "/m"], mdir)
    p = os.path.join(mdir, arcname)
    got = sorted(m["name"] for m in members(read(p))) if os.path.exists(p) else []
    c.equal(got, want, "/m: " + what)
    c.equal("Reseting archive bits.\n" in out, bool(want), "/m: reset message, " + what)
rc, out, _ = zq(["a", "m9.lzh", "data/f1", "/m"], mdir)
c.equal([m["name"] for m in members(read(os.path.join(mdir, "m9.lzh")))], ["f1"],
        "/m: a file named exactly is stored although its bit is clear")

edir = fresh_dir(root, "empty")
os.makedirs(os.path.join(edir, "work", "tmp"))
os.makedirs(os.path.join(edir, "work", "full"))
write(os.path.join(edir, "work", "full", "f.txt"), b"full\n")
rc, out, _ = zq(["a", "e.lzh", "work", "/s", "/e"], edir)
c.check("Storing empty dir work/tmp\n" in out, "/e: empty directory reported")
c.check("Storing empty dir work/full" not in out, "/e: a directory with files is not empty")
em = {m["name"]: m for m in members(read(os.path.join(edir, "e.lzh")))}
c.check("work/tmp" in em and em["work/tmp"]["attr"] == 0x10 and em["work/tmp"]["orig"] == 0
        and em["work/tmp"]["method"] == "-lhd-", "/e: empty directory member")
c.equal(sorted(em), ["work/full/f.txt", "work/tmp"], "/e: only the empty directory is a member")
rc, out, _ = zq(["a", "e2.lzh", "work", "/s"], edir)
c.equal(sorted(m["name"] for m in members(read(os.path.join(edir, "e2.lzh")))),
        ["work/full/f.txt"], "without /e no directory members")

ldir = fresh_dir(root, "long")
long_file = "n" * 70 + ".txt"
long_dir = "d" * 40 + "/" + "e" * 30
lfiles = {long_file: text_bytes(3000, 7), long_dir + "/short.txt": text_bytes(3000, 8)}
for n, data in lfiles.items():
    write(os.path.join(ldir, n), data)
zq(["a", os.path.join(root, "long.lzh"), "*", "/s"], ldir, check=0)
lm = {m["name"]: m for m in members(read(os.path.join(root, "long.lzh")))}
c.equal(sorted(lm), sorted(lfiles), "long names: read back whole")
c.check(lm.get(long_file, {}).get("base_name") == "LongName.OS2" and lm[long_file]["level"] == 1,
        "long names: a long file name goes into an extended header")
c.check(lm.get(long_dir + "/short.txt", {}).get("base_name") == "short.txt",
        "long names: a long path keeps its directory in an extended header")
readers_agree(os.path.join(root, "long.lzh"), lfiles, "long names")

# --- the archive is never added to itself ----------------------------------
self_dir = fresh_dir(root, "self")
write(os.path.join(self_dir, "keep.txt"), b"keep\n" * 10)
zq(["a", "arc.lzh", "keep.txt"], self_dir, check=0)
os.symlink("arc.lzh", os.path.join(self_dir, "link.bin"))
os.link(os.path.join(self_dir, "arc.lzh"), os.path.join(self_dir, "hard.bin"))
os.makedirs(os.path.join(self_dir, "sub"))
rc, out, _ = zq(["a", "sub/../arc.lzh", "*"], self_dir)
c.equal([m["name"] for m in members(read(os.path.join(self_dir, "arc.lzh")))], ["keep.txt"],
        "the archive is not added to itself, by name, link or other path")

# --- move ----------------------------------------------------------------
mv = fresh_dir(root, "move")
tree = {"t/a.txt": b"a" * 500, "t/s/b.txt": b"b" * 500, "t/s/d/c.txt": text_bytes(900, 3)}
for n, data in tree.items():
    write(os.path.join(mv, n), data)
os.makedirs(os.path.join(mv, "t", "void"))
rc, out, _ = zq(["m", "mv.lzh", "t", "/s", "/e"], mv)
c.equal(rc, 0, "move: exit code")
c.check("Erasing files..." in out and "Removing empty dirs..." in out, "move: erase messages")
c.equal(sorted(os.listdir(mv)), ["mv.lzh", "t"], "move: the named directory stays")
c.equal(os.listdir(os.path.join(mv, "t")), [], "move: files erased and emptied directories removed")
c.equal(sorted(m["name"] for m in members(read(os.path.join(mv, "mv.lzh")))),
        sorted(list(tree) + ["t/void"]), "move: everything stored")

# A move whose update fails after storing one member erases nothing.
write(os.path.join(mv, "a.txt"), b"first\n" * 40)
write(os.path.join(mv, "b.txt"), b"second\n" * 40)
zq(["a", "f.lzh", "a.txt", "b.txt"], mv, check=0)
img = bytearray(read(os.path.join(mv, "f.lzh")))
fm = members(bytes(img))
img[fm[1]["pos"] + 1] ^= 0x55  # b's header checksum
write(os.path.join(mv, "f.lzh"), bytes(img))
rc, out, _ = zq(["m", "f.lzh", "a.txt"], mv)
c.check(rc != 0, "move after a failure: exit code")
c.check("An error occured. No files were erased\n" in out, "move after a failure: message")
c.check(os.path.exists(os.path.join(mv, "a.txt")), "move after a failure: file kept")
c.equal(read(os.path.join(mv, "f.lzh")), bytes(img), "move after a failure: archive unchanged")
c.equal(leftovers(mv), [], "move after a failure: no temporary file")

# A private archive stays private; a read-only one is not rewritten.
perm = fresh_dir(root, "perm")
write(os.path.join(perm, "p.txt"), b"private\n")
zq(["a", "p.lzh", "p.txt"], perm, check=0)
os.chmod(os.path.join(perm, "p.lzh"), 0o600)
write(os.path.join(perm, "q.txt"), b"more\n")
zq(["a", "p.lzh", "q.txt"], perm, check=0)
c.equal(stat.S_IMODE(os.stat(os.path.join(perm, "p.lzh")).st_mode), 0o600, "update keeps the mode")
os.chmod(os.path.join(perm, "p.lzh"), 0o400)
ro_image = read(os.path.join(perm, "p.lzh"))
rc, out, err = zq(["a", "p.lzh", "p.txt"], perm)
c.check(rc == 1 and "Permission denied" in err, "read-only archive: refused (%r)" % err)
c.equal(read(os.path.join(perm, "p.lzh")), ro_image, "read-only archive: unchanged")
c.equal(leftovers(perm), [], "read-only archive: no temporary file")

# Nobody reading the output does not cut the run short.
pipe_dir = fresh_dir(root, "pipe")
write(os.path.join(pipe_dir, "p.txt"), text_bytes(400000, 11))
p = subprocess.Popen([os.environ["ZQ32"], "a", "p.lzh", "p.txt"], cwd=pipe_dir,
                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
p.stdout.close()
c.equal(p.wait(), 0, "closed output: the run completes")
c.equal([m["name"] for m in members(read(os.path.join(pipe_dir, "p.lzh")))], ["p.txt"],
        "closed output: archive written")

# --- failed updates keep the original ------------------------------------
fail = fresh_dir(root, "fail")
write(os.path.join(fail, "big.bin"), random_bytes(300000, 5))
write(os.path.join(fail, "small.txt"), text_bytes(4000, 9))
write(os.path.join(fail, "new.txt"), text_bytes(4000, 10))
zq(["a", "base.lzh", "small.txt", "big.bin"], fail, check=0)
zq(["a", "tiny.lzh", "small.txt"], fail, check=0)
good = read(os.path.join(fail, "base.lzh"))
bm = members(good)
damaged = bytearray(good)
damaged[bm[1]["pos"] + 1] ^= 1
truncated = good[:bm[0]["pos"] + 5000]
cut_header = good[:bm[1]["pos"] + 10]


def limit_size(limit):
    def f():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return f


cases = [
    # what, archive image, files to add, limit of file sizes, words expected in the output
    ("damaged header", bytes(damaged), ["new.txt"], None, "damaged header"),
    ("member cut short", truncated, ["new.txt"], None, "end of the archive"),
    ("header cut short", cut_header, ["new.txt"], None, "cut short"),
    ("disk full while copying a kept member", good, ["new.txt"], 100000, "Couldn't"),
    ("disk full while packing a new file", read(os.path.join(fail, "tiny.lzh")), ["big.bin"],
     50000, "Can't write"),
]
for what, image, add, limit, words in cases:
    p = os.path.join(fail, "t.lzh")
    write(p, image)
    rc, out, err = zq(["a", "t.lzh"] + add, fail,
                      preexec_fn=limit_size(limit) if limit else None)
    c.check(rc != 0, "%s: non-zero exit code" % what)
    c.check(words in out + err, "%s: says why (%r)" % (what, out[-300:] + err))
    c.equal(read(p), image, "%s: archive unchanged" % what)
    c.equal(leftovers(fail), [], "%s: no temporary file" % what)

rc, out, err = zq(["a", "n.lzh", "big.bin"], fail, preexec_fn=limit_size(50000))
c.check(rc != 0 and not os.path.exists(os.path.join(fail, "n.lzh")),
        "disk full while creating: non-zero exit, no half archive")

rc, out, _ = zq(["a", "none.lzh", "nothing*"], fail)
c.check(rc == 0 and not os.path.exists(os.path.join(fail, "none.lzh")),
        "nothing to store: no archive is left")

c.done(root)
