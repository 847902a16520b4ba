"""Helpers for the zq32 end-to-end tests: a small independent reader of LZH
member headers, a corpus of test files, running the programs, what a
directory tree holds, and test cases with a scratch directory each."""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

ZQ32 = os.environ.get("ZQ32", "zq32")


def members(data, start=None):
    """Members of an archive image: dicts with name, method, packed, orig,
    attr, level, pos, span (bytes from pos), raw (the member's bytes)."""
    if start is None:
        start = 0 if data[2:5].lower() == b"-lh" else data.index(b"-lh") - 2
    out = []
    pos = start
    while pos < len(data) and data[pos] != 0:
        h = data[pos]
        base = data[pos:pos + h + 2]
        assert len(base) == h + 2, "header cut short"
        assert sum(base[2:]) & 0xFF == base[1], "header checksum"
        method = base[2:7].decode()
        packed = int.from_bytes(base[7:11], "little")
        orig = int.from_bytes(base[11:15], "little")
        attr, level, n = base[19], base[20], base[21]
        name = base[22:22 + n].decode("latin-1").replace("\\", "/")
        ext_total = 0
        directory = ""
        if level == 1:
            size = int.from_bytes(base[25 + n:27 + n], "little")
            q = pos + h + 2
            while size:
                block = data[q:q + size]
                t = block[0]
                body = block[1:size - 2].split(b"\0")[0]
                if body.endswith(b"\xff"):
                    body = body[:-1]
                if t == 1:
                    name = body.decode("latin-1")
                elif t == 2:
                    directory = body.decode("latin-1").replace("\xff", "/")
                ext_total += size
                q += size
                size = int.from_bytes(block[size - 2:size], "little")
            packed -= ext_total
        if directory:
            name = directory + "/" + name
        span = h + 2 + ext_total + packed
        out.append(dict(name=name, method=method, packed=packed, orig=orig, attr=attr,
                        level=level, pos=pos, span=span, raw=data[pos:pos + span],
                        base_name=base[22:22 + n].decode("latin-1")))
        pos += span
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    d = os.path.dirname(path)
    if d:
        os.makedirs(d, exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def text_bytes(n, seed):
    rnd = random.Random(seed)
    words = ["archive", "member", "header", "window", "tree", "block", "code", "the",
             "a", "of", "compress", "lazy", "match", "length", "distance", "\n"]
    out = bytearray()
    while len(out) < n:
        out += (rnd.choice(words) + " ").encode()
    return bytes(out[:n])


def random_bytes(n, seed):
    return random.Random(seed).randbytes(n)


def corpus():
    """name -> contents: text, a binary, random data, empty and one-byte
    files, runs of one byte, and sizes around the 8192/8448/16384 edges."""
    files = {
        "empty.dat": b"",
        "one.dat": b"Z",
        "run.dat": b"\x41" * 70000,
        "run1.dat": b"\0" * 257,
        "text.txt": text_bytes(200000, 1),
        "random.bin": random_bytes(50000, 2),
        "program.bin": read(ZQ32)[:300000],
    }
    for n in (8191, 8192, 8193, 8447, 8448, 8449, 16383, 16384, 16385):
        files["t%05d.txt" % n] = text_bytes(n, n)
    for n in (8448, 16384):
        files["r%05d.bin" % n] = random_bytes(n, n)
    return files


def run(args, cwd, env=None, check=None, stdin=subprocess.DEVNULL, preexec_fn=None):
    p = subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       stdin=stdin, env=env, preexec_fn=preexec_fn)
    out = p.stdout.decode("latin-1")
    err = p.stderr.decode("latin-1")
    if check is not None and p.returncode != check:
        raise AssertionError("%s exited %d, expected %d\n%s\n%s" % (args, p.returncode, check, out, err))
    return p.returncode, out, err


def zq(args, cwd, check=None, terminal=False, **kw):
    """Runs zq32; with `terminal` its output goes to a pseudo-terminal, where
    it asks its "More" questions and shows progress lines."""
    if terminal:
        rc, out, err = run_on_terminal([ZQ32] + list(args), cwd, **kw)
        if check is not None and rc != check:
            raise AssertionError("%s exited %d, expected %d\n%s\n%s" % (args, rc, check, out, err))
        return rc, out, err
    return run([ZQ32] + list(args), cwd, check=check, **kw)


def tree(top, links=True, dirs=False, skip=None):
    """Relative path -> contents of everything below top: a file's bytes
    (None for a FIFO, a socket, a device or a link that leads nowhere);
    with links, a symbolic link as "-> target" instead of what it leads to;
    with dirs, every directory as "path/" -> None.  Directories below skip
    (an absolute path) are left out."""
    found = {}
    for root, subdirs, files in os.walk(top):
        if skip and os.path.abspath(root).startswith(skip):
            continue
        for n in subdirs + files:
            p = os.path.join(root, n)
            rel = os.path.relpath(p, top)
            if links and os.path.islink(p):
                found[rel] = "-> " + os.readlink(p)
            elif n in subdirs:
                if dirs and not os.path.islink(p):
                    found[rel + "/"] = None
            else:
                found[rel] = read(p) if os.path.isfile(p) else None
    return found


class ScratchCase(unittest.TestCase):
    """A test case with a scratch directory of its own, self.dir (named
    after prefix), removed afterwards even where a test took away the
    permissions of a directory in it."""
    prefix = "zq32_"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.prefix)

    def tearDown(self):
        for root, dirs, _ in os.walk(self.dir):
            for n in dirs:
                p = os.path.join(root, n)
                if not os.path.islink(p):
                    try:
                        os.chmod(p, 0o755)
                    except OSError:
                        pass
        shutil.rmtree(self.dir, ignore_errors=True)


def fresh_dir(root, name):
    d = os.path.join(root, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


class Checker:
    """Collects failures so one run reports every broken behaviour."""

    def __init__(self):
        self.failures = []

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAIL:", what)

    def equal(self, got, want, what):
        if got != want:
            if isinstance(got, bytes) or isinstance(want, bytes):
                self.check(False, "%s: %d bytes differ from %d bytes" % (what, len(got), len(want)))
            else:
                self.check(False, "%s: got %r, want %r" % (what, got, want))

    def done(self, root=None):
        if root and not self.failures:
            shutil.rmtree(root, ignore_errors=True)
        if self.failures:
            print("%d failure(s)" % len(self.failures))
            sys.exit(1)
        print("ok")


def run_on_terminal(args, cwd, stdin=b"", env=None, timeout=120):
    """Runs a program with its standard output on a pseudo-terminal (output
    processing off, so line ends arrive as written) and its standard input
    and error output on pipes.  Returns (exit code, output, error output)."""
    import pty
    import termios
    import threading
    master, slave = pty.openpty()
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.OPOST
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    p = subprocess.Popen(args, cwd=cwd, stdin=subprocess.PIPE, stdout=slave,
                         stderr=subprocess.PIPE, env=env)
    os.close(slave)
    chunks = []

    def drain():
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:  # every writer has gone
                break
            if not data:
                break
            chunks.append(data)

    reader = threading.Thread(target=drain)
    reader.start()
    try:
        _, err = p.communicate(stdin, timeout=timeout)
    finally:
        reader.join(timeout)
        os.close(master)
    return p.returncode, b"".join(chunks).decode("latin-1"), err.decode("latin-1")


def header_walk(path):
    """(name, offset) of the level-0/1 members of an archive file, read header
    by header with seeks, so archives of any size can be walked."""
    out = []
    with open(path, "rb") as f:
        pos = 0
        while True:
            f.seek(pos)
            head = f.read(2)
            if len(head) < 2 or head[0] == 0:
                return out
            base = head + f.read(head[0])
            packed = int.from_bytes(base[7:11], "little")
            n = base[21]
            out.append((base[22:22 + n].decode("latin-1").replace("\\", "/"), pos))
            pos += head[0] + 2 + packed


def visible(text):
    """The text as a terminal shows it: carriage returns rewrite the line."""
    out = []
    for line in text.split("\n"):
        cells, col = [], 0
        for ch in line:
            if ch == "\r":
                col = 0
                continue
            if col < len(cells):
                cells[col] = ch
            else:
                cells.append(ch)
            col += 1
        out.append("".join(cells))
    return "\n".join(out)
