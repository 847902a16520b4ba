#!/usr/bin/env python3
"""zq32 on damaged and hostile archives: a table of damage kinds applied to
a few archives zq32 made itself, each run through t, v, x, d and a.

Damage kinds: a bit flipped in every header field and in the data; a header
field changed with the checksum made right again; the archive cut at every
header field and inside the data; packed and original sizes of 0 and
2^32-1; member names that climb out with "..", carry a drive, backslashes
or an absolute path; symbolic links in the target directory that lead out.

Every run must hold: no sanitizer report, no signal, no hang; nothing
written outside the run's scratch directory (nor a file larger than the
members could make); an archive that a command failed on is byte-identical
afterwards (and t, v and x never change it); and the exit code is non-zero
whenever something was not done: t and x fail on an archive whose members
the independent reader below cannot all read, on damaged data, sizes and
methods, and x on every name or link that leads out; x that succeeds has
written every member; d and a that succeed leave a readable archive with
one member less or more.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "zq32_support"))
import lzhtool  # noqa: E402
from lzhtool import ZQ32  # noqa: E402

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "AddressSanitizer:DEADLYSIGNAL",
                   "ERROR: LeakSanitizer")
TOKEN = "evil%d" % os.getpid()  # in every hostile name, so a stray file is found
LIMIT = 1 << 20                  # no member here unpacks to more


def parse(data):
    """The members the independent reader finds, or None when it cannot
    read them all."""
    try:
        ms = lzhtool.members(data)
    except (AssertionError, ValueError, IndexError, UnicodeDecodeError):
        return None
    end = ms[-1]["pos"] + ms[-1]["span"] if ms else 0
    if end > len(data) or any(m["span"] < 0 or m["packed"] < 0 for m in ms):
        return None
    return ms


def fields(m):
    """(name, offset from the member's start) of every header field."""
    n = m["raw"][21]
    out = [("size", 0), ("checksum", 1), ("method", 2), ("packed size", 7),
           ("original size", 11), ("time", 15), ("date", 17), ("attribute", 19),
           ("level", 20), ("name length", 21), ("name", 22), ("CRC", 22 + n)]
    if m["level"] == 1:
        out += [("system", 24 + n), ("extended size", 25 + n)]
        q = m["raw"][0] + 2
        size = int.from_bytes(m["raw"][25 + n:27 + n], "little")
        k = 0
        while size:
            out += [("extended header %d type" % k, q), ("extended header %d data" % k, q + 1),
                    ("extended header %d next size" % k, q + size - 2)]
            q, size = q + size, int.from_bytes(m["raw"][q + size - 2:q + size], "little")
            k += 1
    return out


def set_base(data, m, offset, new_bytes):
    """The archive with base-header bytes replaced and the checksum made
    right again."""
    pos, h = m["pos"], data[m["pos"]]
    out = bytearray(data)
    out[pos + offset:pos + offset + len(new_bytes)] = new_bytes
    out[pos + 1] = sum(out[pos + 2:pos + h + 2]) & 0xFF
    return bytes(out)


def renamed(data, m, name):
    """A level-0 member given another name (header size and checksum
    follow)."""
    pos, h = m["pos"], data[m["pos"]]
    n = data[pos + 21]
    name = name.encode("latin-1")
    body = data[pos + 2:pos + 21] + bytes([len(name)]) + name + data[pos + 22 + n:pos + h + 2]
    return data[:pos] + bytes([len(body), sum(body) & 0xFF]) + body + data[pos + h + 2:]


def make_archives(root):
    """A few archives zq32 writes (-lh5-, stored and -lh1- members at
    level 0; a long path at level 1 with extended headers) and the files
    they hold, by path."""
    src = lzhtool.fresh_dir(root, "src")
    lzhtool.write(os.path.join(src, "a.txt"), lzhtool.text_bytes(20000, 1))
    lzhtool.write(os.path.join(src, "b.bin"), lzhtool.random_bytes(300, 2))
    lzhtool.write(os.path.join(src, "c.txt"), lzhtool.text_bytes(3000, 3))
    deep = "a-directory-with-a-long-name/and-below-it-another-long-directory-name"
    lzhtool.write(os.path.join(src, deep, "deep.txt"), lzhtool.text_bytes(5000, 4))
    lzhtool.write(os.path.join(src, "sub", "f.txt"), b"inside\n")
    archives = {}
    for name, args in (("plain", ["a.txt", "b.bin", "c.txt"]),
                       ("lh1", ["/c", "a.txt", "c.txt"]),
                       ("long", ["/s", deep + "/deep.txt", "c.txt"]),
                       ("sub", ["/s", "sub/f.txt"])):
        arc = os.path.join(root, name + ".lzh")
        lzhtool.zq(["a", arc] + args, src, check=0)
        archives[name] = lzhtool.read(arc)
    sources = {}
    for dirpath, _, files in os.walk(src):
        for f in files:
            p = os.path.join(dirpath, f)
            sources[os.path.relpath(p, src)] = lzhtool.read(p)
    return archives, sources


def damage_table(archives):
    """(label, archive bytes, commands that must fail, setup, whether zq32
    and the independent reader must agree on the members) for every damage.
    setup(scratch, victim) prepares the target directory."""
    cases = []
    tx = {"t", "x"}
    for arc_name in ("plain", "lh1", "long"):
        data = archives[arc_name]
        ms = lzhtool.members(data)
        for k, m in enumerate(ms):
            where = "%s, member %d of %d" % (arc_name, k + 1, len(ms))
            pos = m["pos"]
            data_at = m["span"] - m["packed"]
            for field, off in fields(m) + [("data", data_at), ("data end", m["span"] - 1)]:
                flipped = bytearray(data)
                flipped[pos + off] ^= 0x10
                # The base checksum catches a flip in the base header; no
                # command may then go on.  A flip in packed data need not
                # change what it unpacks to, except in stored data.
                base = off < m["raw"][0] + 2
                stored = field.startswith("data") and m["method"].lower() == "-lh0-"
                must = tx | {"d", "a"} if base else tx if stored else set()
                if k == 0 and field == "method":
                    # No method at offset 2: the first member now reads as the
                    # program part of a self-extracting archive, kept by d
                    # and a, passed over by t and x.
                    cases.append(("%s: bit flipped in the %s" % (where, field), bytes(flipped),
                                  set(), None, False))
                    continue
                cases.append(("%s: bit flipped in the %s" % (where, field), bytes(flipped), must,
                              None, True))
                if off > 0:
                    cases.append(("%s: cut at the %s" % (where, field), data[:pos + off],
                                  tx | {"d", "a"}, None, True))
            for field, off, value, must in (
                    ("method", 2, b"-lh9-", tx), ("method", 2, b"-lhd-", set()),
                    ("level", 20, bytes([2]), set()), ("level", 20, bytes([0xFF]), set()),
                    ("name length", 21, bytes([0]), set()),
                    ("name length", 21, bytes([0xFF]), set()),
                    ("CRC", 22 + m["raw"][21], b"\0\0", tx)):
                cases.append(("%s: %s set to %r, checksum right" % (where, field, value),
                              set_base(data, m, off, value), must, None, True))
            for field, off in (("packed size", 7), ("original size", 11)):
                for value in (0, 0xFFFFFFFF):
                    cases.append(("%s: %s %d" % (where, field, value),
                                  set_base(data, m, off, value.to_bytes(4, "little")), tx, None,
                                  True))
    plain = archives["plain"]
    first = lzhtool.members(plain)[0]
    for name, escapes in (("../%s.txt", True), ("a/../../%s.txt", True), ("..\\%s.txt", True),
                          ("sub\\..\\..\\%s.txt", True), ("..", True),
                          ("C:%s.txt", False), ("C:\\%s.txt", False),
                          ("Z:\\tmp\\%s.txt", False), ("\\%s.txt", False),
                          ("/tmp/%s.txt", False), ("sub\\%s.txt", False)):
        name = name.replace("%s", TOKEN)
        cases.append(("member named %s" % name, renamed(plain, first, name),
                      {"x"} if escapes else set(), None, True))

    def linked_dir(scratch, victim):
        os.symlink(victim, os.path.join(scratch, "out", "sub"))

    def linked_file(scratch, victim):
        os.makedirs(os.path.join(scratch, "out", "sub"))
        os.symlink(os.path.join(victim, "f.txt"), os.path.join(scratch, "out", "sub", "f.txt"))

    cases.append(("target directory sub is a link out", archives["sub"], {"x"}, linked_dir, True))
    cases.append(("target file f.txt is a link out", archives["sub"], {"x"}, linked_file, True))
    return cases


def snapshot(top):
    """path -> (kind, size, digest) of everything below top."""
    out = {}
    for dirpath, dirs, files in os.walk(top):
        for d in dirs:
            p = os.path.join(dirpath, d)
            out[p] = ("link", os.readlink(p), "") if os.path.islink(p) else ("dir", 0, "")
        for f in files:
            p = os.path.join(dirpath, f)
            if os.path.islink(p):
                out[p] = ("link", os.readlink(p), "")
            else:
                with open(p, "rb") as fh:
                    out[p] = ("file", os.path.getsize(p), hashlib.sha1(fh.read()).hexdigest())
    return out


COMMANDS = {
    "t": lambda arc: ["t", arc],
    "v": lambda arc: ["v", arc],
    "x": lambda arc: ["x", arc, "/s", "/o"],
    "d": lambda arc: ["d", arc, "c.txt", "/o"],
    "a": lambda arc: ["a", arc, "new.txt"],
}


def run_case(c, root, sources, index, case, cmd):
    label, data, must_fail, setup, agree = case
    scratch = lzhtool.fresh_dir(root, "s%d%s" % (index, cmd))
    victim = lzhtool.fresh_dir(root, "v%d%s" % (index, cmd))  # outside the scratch dir
    lzhtool.write(os.path.join(victim, "keep.txt"), b"not to be touched\n")
    out = os.path.join(scratch, "out")
    home = os.path.join(scratch, "home")
    os.makedirs(out)
    os.makedirs(home)
    arc = os.path.join(scratch, "arc.lzh")
    lzhtool.write(arc, data)
    lzhtool.write(os.path.join(out, "new.txt"), b"a file to add\n")
    if setup:
        setup(scratch, victim)
    outside = snapshot(victim)
    env = dict(os.environ, HOME=home)
    env.pop("DOS_DRIVES", None)
    what = "%s: %s" % (label, cmd)
    try:
        p = subprocess.run([ZQ32] + COMMANDS[cmd](arc), cwd=out, env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=120)
    except subprocess.TimeoutExpired:
        c.check(False, "%s: hangs" % what)
        return
    text = (p.stdout + p.stderr).decode("latin-1")
    rc = p.returncode
    c.check(not any(s in text for s in SANITIZER_MARKS), "%s: sanitizer report\n%s"
            % (what, text[-3000:]))
    c.check(rc >= 0, "%s: killed by signal %d" % (what, -rc))
    after = lzhtool.read(arc) if os.path.exists(arc) else None
    if cmd in ("t", "v", "x") or rc != 0:
        c.check(after == data, "%s: exit %d, archive changed" % (what, rc))
    c.equal(snapshot(victim), outside, "%s: outside the scratch directory" % what)
    for stray in ("/tmp/%s.txt" % TOKEN, os.path.join(root, TOKEN + ".txt"),
                  os.path.join(os.path.dirname(root), TOKEN + ".txt")):
        c.check(not os.path.lexists(stray), "%s: wrote %s" % (what, stray))
    for dirpath, _, files in os.walk(out):
        for f in files:
            p2 = os.path.join(dirpath, f)
            if not os.path.islink(p2):
                c.check(os.path.getsize(p2) <= LIMIT, "%s: %s has %d bytes"
                        % (what, p2, os.path.getsize(p2)))
    ms = parse(data) if agree else None
    if cmd in must_fail or (agree and ms is None and cmd in ("t", "x")):
        c.check(rc != 0, "%s: exit 0 although it could not be done\n%s" % (what, text[-1500:]))
    if rc == 0 and cmd == "x" and ms is not None:
        written = set()
        for dirpath, _, files in os.walk(out):
            written.update(files)
        for m in ms:
            if m["method"].lower() == "-lhd-" or m["attr"] & 0x10:
                continue
            base = m["name"].replace("\\", "/").split("/")[-1].split(":")[-1]
            c.check(base in written, "%s: exit 0 but %s not written" % (what, m["name"]))
        # What x calls sound is what was stored.
        for rel, content in sources.items():
            p2 = os.path.join(out, rel)
            if os.path.isfile(p2) and not os.path.islink(p2):
                c.check(lzhtool.read(p2) == content, "%s: exit 0 but %s differs" % (what, rel))
    if rc == 0 and cmd in ("d", "a") and ms is not None:
        now = parse(after or b"")
        if now is None:
            c.check(False, "%s: exit 0 but the archive is no longer readable" % what)
        else:
            names = [m["name"] for m in ms]
            if cmd == "d":
                want = len(ms) - [n.lower() for n in names].count("c.txt")
            else:
                want = len(ms) + ("new.txt" not in names)
            c.equal(len(now), want, "%s: members afterwards" % what)
    shutil.rmtree(scratch, ignore_errors=True)
    shutil.rmtree(victim, ignore_errors=True)


def main():
    c = lzhtool.Checker()
    root = tempfile.mkdtemp(prefix="zq32-damage.")
    archives, sources = make_archives(root)
    cases = damage_table(archives)
    for i, case in enumerate(cases):
        for cmd in COMMANDS:
            run_case(c, root, sources, i, case, cmd)
    print("%d damaged archives, %d runs" % (len(cases), len(cases) * len(COMMANDS)))
    c.done(root)


if __name__ == "__main__":
    main()
