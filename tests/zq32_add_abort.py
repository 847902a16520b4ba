"""zq32 a and m cut short by SIGINT, SIGTERM or SIGHUP at any moment: the
original archive stays byte for byte, no temporary or work file is left,
and the run says "*Abort*" and what it removed."""
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "zq32_support"))
from lzhtool import ZQ32, Checker, fresh_dir, members, read, text_bytes, write, zq

c = Checker()
root = tempfile.mkdtemp(prefix="zqabort")
os.environ["DOS_DRIVES"] = ""
work = fresh_dir(root, "work")
write(os.path.join(work, "small.txt"), text_bytes(3000, 1))
write(os.path.join(work, "big.txt"), text_bytes(3000000, 2))
write(os.path.join(work, "big2.txt"), text_bytes(1000000, 3))
zq(["a", "arc.lzh", "small.txt"], work, check=0)
original = read(os.path.join(work, "arc.lzh"))
sources = {n: read(os.path.join(work, n)) for n in ("small.txt", "big.txt", "big2.txt")}


def stray(d):
    return sorted(n for n in os.listdir(d)
                  if n.endswith(".tmp") or n.startswith("$zq") or n.lower().startswith("ea"))


def timed(args):
    t = time.monotonic()
    zq(args, work, check=0)
    return time.monotonic() - t


def interrupted(args, sig, delay):
    p = subprocess.Popen([ZQ32] + args, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    time.sleep(delay)
    p.send_signal(sig)
    out, _ = p.communicate()
    return p.returncode, out.decode("latin-1")


# Full runs first, to spread the signals over the whole of a run.
write(os.path.join(work, "arc.lzh"), original)
full = timed(["a", "arc.lzh", "big.txt", "big2.txt", "small.txt"])
write(os.path.join(work, "arc.lzh"), original)
fractions = (0.0, 0.02, 0.1, 0.3, 0.6, 0.9, 0.98)

aborted = 0
scenarios = [
    # what, command, archive exists before
    ("update", "a", True),
    ("create", "a", False),
    ("move", "m", True),
]
for what, cmd, exists in scenarios:
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        for f in fractions:
            for n, data in sources.items():
                write(os.path.join(work, n), data)
            arc = os.path.join(work, "arc.lzh")
            if exists:
                write(arc, original)
            elif os.path.exists(arc):
                os.remove(arc)
            tag = "%s, %s after %.0f%%" % (what, signal.Signals(sig).name, f * 100)
            rc, out = interrupted([cmd, "arc.lzh", "big.txt", "big2.txt", "small.txt"], sig,
                                  full * f)
            c.equal(stray(work), [], tag + ": no temporary or work file")
            if rc == 0:
                # The signal came after the run: the new archive is complete.
                names = sorted(m["name"] for m in members(read(arc)))
                c.equal(names, ["big.txt", "big2.txt", "small.txt"], tag + ": complete archive")
                continue
            c.check(rc == -sig or rc == 128 + sig, tag + ": ended by the signal (%d)" % rc)
            if "*Abort*" not in out and os.path.exists(arc) and read(arc) != original:
                # Cut short after the new archive took the original's place.
                names = sorted(m["name"] for m in members(read(arc)))
                c.equal(names, ["big.txt", "big2.txt", "small.txt"], tag + ": complete archive")
                continue
            if "*Abort*" in out:
                aborted += 1
                c.check("\n*Abort*\n" in out and "Removing '" in out, tag + ": abort messages")
            if exists:
                c.equal(read(arc), original, tag + ": original archive unchanged")
            else:
                c.check(not os.path.exists(arc), tag + ": no half-made archive")
            for n, data in sources.items():
                p = os.path.join(work, n)
                c.check(os.path.exists(p) and read(p) == data, tag + ": %s kept" % n)
c.check(aborted >= 15, "most runs were cut short in the middle (%d)" % aborted)
c.done(root)
