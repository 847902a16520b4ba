#!/usr/bin/env python3
"""The program texts that pass through tr, and translation files that cover them.

  trn_texts.py list  VIEW_DIR              every text, as a .trn English line
  trn_texts.py check VIEW_DIR FILE.trn...  texts without a pair, over-long lines

A text is found when it is a string literal inside tr(...) or tr_fmt(...),
or the value of a name used there: a constant, an array whose elements a
loop hands to tr, or the array a for-loop variable runs over.

The check reads a translation file the way discview does: lines in pieces
of 79 characters, a language line, then pairs of quoted lines with escapes.
"""
import os
import re
import sys

KEYWORDS = {"const", "char", "static", "int", "return", "sizeof", "nullptr", "std", "string",
            "c_str", "data", "auto", "unsigned", "long", "size_t", "true", "false", "TRUE",
            "FALSE", "NULL"}


def strip_comments(src):
    out, i, n = [], 0, len(src)
    while i < n:
        c = src[i]
        if c in "\"'":
            j = i + 1
            while j < n and src[j] != c:
                j += 2 if src[j] == "\\" else 1
            out.append(src[i:j + 1])
            i = j + 1
        elif src.startswith("//", i):
            j = src.find("\n", i)
            i = n if j < 0 else j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def c_unescape(body):
    """A C string literal's body as bytes."""
    out, i = bytearray(), 0
    simple = {"n": 10, "r": 13, "t": 9, "a": 7, "b": 8, "f": 12, "v": 11, "\\": 92, "\"": 34,
              "'": 39, "?": 63, "0": 0}
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("latin-1", errors="replace")
            i += 1
            continue
        d = body[i + 1]
        if d == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
        elif d in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            out.append(simple.get(d, ord(d)))
            i += 2
    return bytes(out)


LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def literals(text):
    """String literals of a piece of code, adjacent ones joined."""
    found, i = [], 0
    pieces = []
    last_end = None
    for m in LITERAL.finditer(text):
        between = text[last_end:m.start()] if last_end is not None else None
        if between is not None and between.strip() == "" and pieces:
            pieces[-1] += c_unescape(m.group(1))
        else:
            pieces.append(c_unescape(m.group(1)))
        last_end = m.end()
    return pieces


def call_args(src, start):
    """The text between the parenthesis at start and its partner."""
    depth, i = 0, start
    while i < len(src):
        c = src[i]
        if c == '"':
            j = i + 1
            while src[j] != '"':
                j += 2 if src[j] == "\\" else 1
            i = j + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return src[start + 1:i]
        i += 1
    return ""


def braced_text(src, start):
    """The text from the brace at start to its partner."""
    depth, j = 0, start
    while j < len(src):
        if src[j] == '"':
            k = j + 1
            while src[k] != '"':
                k += 2 if src[k] == "\\" else 1
            j = k + 1
            continue
        if src[j] == "{":
            depth += 1
        elif src[j] == "}":
            depth -= 1
            if depth == 0:
                return src[start:j + 1]
        j += 1
    return ""


def definition(name, sources):
    """Literals of the value a name is defined with."""
    pat = re.compile(r"\b" + re.escape(name) + r"\s*(?:\[[^\]]*\]\s*)*=\s*")
    for src in sources:
        for m in pat.finditer(src):
            rest = src[m.end():]
            if rest.startswith("{"):
                return literals(braced_text(rest, 0))
            else:
                end = rest.find(";")
                got = literals(rest[:end])
                if got:
                    return got
    return []


def program_texts(view_dir):
    files = sorted(f for f in os.listdir(view_dir)
                   if (f.endswith(".cpp") or f.endswith(".h")) and not f.endswith("_test.cpp")
                   and f != "screen_test_util.h")
    sources = {f: strip_comments(open(os.path.join(view_dir, f), encoding="latin-1").read())
               for f in files}
    texts = []
    for f in files:
        src = sources[f]
        # Helpers that hand every text they are given to tr.
        for m in re.finditer(r"\bhelp_lines\s*\(", src):
            args = call_args(src, m.end() - 1)
            if not args.startswith("std::initializer_list"):
                texts += literals(args)
        for m in re.finditer(r"\btr(?:_fmt)?\s*\(", src):
            args = call_args(src, m.end() - 1)
            if args.startswith("const char*"):
                continue  # a declaration or definition of tr
            texts += literals(args)
            for ident in re.findall(r"\b[A-Za-z_]\w*\b", LITERAL.sub("", args)):
                if ident in KEYWORDS:
                    continue
                # A for-loop over a braced list of texts.
                braced = [lm for lm in re.finditer(
                    r"for\s*\([^;:()]*\b" + re.escape(ident) + r"\s*:\s*\{", src)
                    if lm.start() < m.start()]
                if braced and not [lm for lm in re.finditer(
                        r"for\s*\([^;:()]*\b" + re.escape(ident) + r"\s*:\s*(\w+)\s*\)", src)
                        if braced[-1].start() < lm.start() < m.start()]:
                    texts += literals(braced_text(src, braced[-1].end() - 1))
                    continue
                # The nearest for-loop before the call that runs over an array.
                loops = [lm for lm in re.finditer(
                    r"for\s*\([^;:()]*\b" + re.escape(ident) + r"\s*:\s*(\w+)\s*\)", src)
                    if lm.start() < m.start()]
                target = loops[-1].group(1) if loops else ident
                ordered = [src] + [s for g, s in sources.items() if g != f]
                texts += definition(target, ordered)
    seen, unique = set(), []
    for t in texts:
        if t not in seen:
            seen.add(t)
            unique.append(t)
    return unique


def trn_escape(text):
    out = []
    for b in text:
        c = chr(b)
        out.append({"\n": "\\n", "\r": "\\r", "\t": "\\t", "\a": "\\a", "\b": "\\b", "\f": "\\f",
                    "\v": "\\v", "\\": "\\\\"}.get(c, c))
    return "".join(out)


def trn_unescape(text):
    out, i = bytearray(), 0
    table = {"n": 10, "r": 13, "a": 7, "b": 8, "f": 12, "t": 9, "v": 11}
    while i < len(text):
        c = text[i]
        if c == 0x5C:
            i += 1
            if i >= len(text):
                break
            out.append(table.get(chr(text[i]), text[i]))
        else:
            out.append(c)
        i += 1
    return bytes(out)


def read_pieces(data):
    data = data.replace(b"\r\n", b"\n")
    pieces, cur = [], bytearray()
    for b in data:
        cur.append(b)
        if b == 10 or len(cur) == 79:
            pieces.append(bytes(cur))
            cur = bytearray()
    if cur:
        pieces.append(bytes(cur))
    return pieces


def quoted(piece):
    a, b = piece.find(b'"'), piece.rfind(b'"')
    return None if a < 0 or a == b else piece[a + 1:b]


def load_pairs(path):
    pieces = read_pieces(open(path, "rb").read())
    pairs, i = {}, 0
    while i < len(pieces):
        p = pieces[i]
        i += 1
        if p[:8].upper() == b"LANGUAGE":
            continue
        eng = quoted(p)
        if eng is None:
            continue
        if i >= len(pieces):
            break
        trn = quoted(pieces[i])
        i += 1
        if trn is not None:
            pairs.setdefault(trn_unescape(eng), trn_unescape(trn))
    return pairs


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("list", "check"):
        sys.exit(__doc__)
    texts = program_texts(sys.argv[2])
    if sys.argv[1] == "list":
        for t in texts:
            line = '"' + trn_escape(t) + '"'
            sys.stdout.buffer.write(line.encode("latin-1") + b"\n")
        return
    bad = 0
    for path in sys.argv[3:]:
        pairs = load_pairs(path)
        for t in texts:
            if t not in pairs:
                print(f"{path}: no translation of \"{trn_escape(t)}\"")
                bad = 1
        for n, piece in enumerate(open(path, "rb").read().split(b"\n"), 1):
            if len(piece.rstrip(b"\r")) > 78:
                print(f"{path}:{n}: line longer than 78 characters")
                bad = 1
    sys.exit(bad)


if __name__ == "__main__":
    main()
