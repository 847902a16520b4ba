#!/usr/bin/env bash
# Builds the sample discs sample-disc/ (disc 1 of a set of two) and
# sample-disc2/ (disc 2) from the texts below.  The results are committed;
# run this again after changing it.  Needs python3, zip and jlha.
#
# Index texts and the art are written as code page 437 bytes, as a disc made
# for a PC console carries them.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

python3 - "$top" <<'PY'
import os, sys, stat

top = sys.argv[1]
d1 = os.path.join(top, "sample-disc")
d2 = os.path.join(top, "sample-disc2")

def put(base, rel, text, mode=0o644):
    path = os.path.join(base, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = cp437(text) if isinstance(text, str) else text
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)

# The console shows the low control bytes as pictures too; those that no
# text reader treats specially stand for themselves.
GLYPHS = {"\u263a": 1, "\u263b": 2, "\u2665": 3, "\u2666": 4, "\u2663": 5,
          "\u2660": 6, "\u266b": 14, "\u263c": 15, "\u2191": 24, "\u2193": 25}

def cp437(text):
    out = bytearray()
    for ch in text:
        out += bytes([GLYPHS[ch]]) if ch in GLYPHS else ch.encode("cp437")
    return bytes(out)

def tbl(rows):
    # One "00_trans.tbl" line: kind, blank, short name in columns 2..35,
    # tab, long name.
    return "".join("%s %-34s\t%s\n" % r for r in rows)

# ------------------------------------------------------------------ disc 1

put(d1, "cdrom.cfg", """\
# Configuration of the sample disc, disc 1 of a set of two.
DISC_TITLE "Sample Disc"
DISC #1
MULTIDISCS
ROCKRIDGE
UNZIP_ROOT "samples"
UNZIP_PROG "\\dos\\unzip.exe"
UNZIP_PROG_OS2 "\\os2\\unzip.exe"
UNCOMPRESS ".lzh" "zq32.exe x"
UNCOMPRESS ".arj" "unarj.exe x"
EXT ".doc" "\\tools\\showdoc.sh"
EXT ".lst" "less.exe"
TRANS_DIR "\\lang\\"
# A LANGUAGE line (after TRANS_DIR) would choose the language at start, and
# would win over a translation file given with /l on the command line; so
# this disc leaves the choice to /l, F5 and F6 (disc 2 shows the line).
# LANGUAGE English
LOOKUP_DATABASE "\\lang\\lookup.db"
""")

put(d1, "dirs.txt", """\
docs\\        Documents: the welcome letter, accented letters in several
             languages, a manual opened by the disc's own viewer, notes.
             | Enter opens the directory, Esc comes back here.
docs/art     Code page 437 art: frames, shades and blocks.
programs     Small programs: a shell script, a program that ends at once,
             a Windows program and a self-extracting archive.
archives     A ZIP and an LZH archive (V lists the ZIP).
Long-Names-Collection
             Files with long names, read through "00_trans.tbl" tables.
tools        The disc's own viewer for .doc files.
lang         Translations of the program's texts and the lookup database.
\\disc2\\      Music notes, on disc 2 of the set: the program asks for it.
\\disc2\\songs  Lyrics, also on disc 2.
""")

put(d1, "00_index.txt", """\
readme.txt    About this sample disc: how to walk it, the keys, the set
              of two discs.
cdrom.cfg     The disc's configuration.
dirs.txt      The list of directories shown first.
00global.txt  The global index (Alt-G).
docs\\         Documents.
programs\\     Small programs.
""")

put(d1, "00global.txt", """\
path: \\
readme.txt    About this sample disc.
path: \\docs
welcome.txt   The welcome letter, in a frame of double lines.
accents.txt   Accented letters: fran\u00e7ais, espa\u00f1ol, deutsch, svenska.
manual.doc    A manual, opened by the disc's viewer \\tools\\showdoc.sh.
notes.lst     Notes, opened with the host's "less".
data.dat      A file of no known kind: shown in the viewer.
art\\          Code page 437 art.
Path: \\docs\\art
boxes.txt     Frames.
shades.txt    Shades and blocks.
path: \\programs
hello.bat     Says hello, shows its working directory, waits for Enter.
quick.bat     Ends at once: the browser waits three seconds.
winprog.exe   A Windows program: refused with a message.
selfx.exe     A self-extracting archive: uncompressed, not run.
path: archives/
sample.zip    A ZIP archive: V lists it.
sample.lzh    An LZH archive.
path: \\longname
Read-Me-First.txt
              A text with a long name (header lines name the directories
              as the file system shows them).
path: \\longname\\text_too
Change-Log.txt
              Another long name, one directory deeper.
""")

put(d1, "00_trans.tbl", tbl([
    ("D", "LONGNAME", "Long-Names-Collection"),
    ("L", "DOCS", "Long-Names-Link"),
]))

frame_w = 60
def framed(lines):
    out = ["\u2554" + "\u2550" * frame_w + "\u2557"]
    for l in lines:
        out.append("\u2551 " + l.ljust(frame_w - 2) + " \u2551")
    out.append("\u255a" + "\u2550" * frame_w + "\u255d")
    return "\n".join(out) + "\n"

put(d1, "readme.txt", framed([
    "The Sample Disc",
    "",
    "Every feature of the browser, on a small disc.",
]) + """
Walking the disc
  Up, Down, PgUp, PgDn, Home, End  move the bar; Space is PgDn.
  Enter    opens a directory, views a text, runs a program.
  Esc      goes back one screen; Alt-X ends the program.
  Alt-G    the global index; Alt-G or Esc goes back.
  V        lists a ZIP archive.
  C        copies a file to the hard disk; Enter on an archive unpacks it
           there (below C:\\samples, that is your home directory), shows
           what came out, and Alt-R removes it again.
  F5, F6   the language menu (Deutsch, Fran\u00e7ais); English and back.
  F7       looks a word up on the whole disc.
  S, R     search forwards and backwards.
  ?        help.

The set of two discs
  The directory list names \\disc2 and \\disc2\\songs, which are on disc 2
  (sample-disc2).  Choosing one asks for disc 2.  To change discs, let
  the drive letter map a directory whose contents you exchange:

    cp -r sample-disc /tmp/cd && cp -r sample-disc2 /tmp/cd2
    DOS_DRIVES='D=/tmp/cd' build/discview d:
    # at the request:  mv /tmp/cd /tmp/cd1 && mv /tmp/cd2 /tmp/cd
    # then Enter.  Esc gives up; Enter with disc 1 still there says so.

Long names
  The disc is marked ROCKRIDGE: names in the indexes are long names,
  found on the disc through the "00_trans.tbl" table of each directory.
""")

put(d1, "docs/00_index.txt", """\
welcome.txt   The welcome letter, in a frame of double lines.
              | It says hello in five languages.
accents.txt   Accented letters of French, Spanish, German and Swedish,
              as code page 437 bytes.
manual.doc    A manual.  Enter opens it with the disc's viewer
              (configured for ".doc"); press a key to come back.
notes.lst     Notes, opened with the host's "less" (configured for ".lst").
data.dat      A file of no known kind: Enter shows it in the viewer.
art/          Code page 437 art.
= = = = = = = = = = = = = = = = = = = = = = = = = = = = = = = = = = = =
..\\programs\\hello.bat
              A name relative to this directory that leads elsewhere.
\\readme.txt   A rooted name: the readme of the disc's root.
missing.txt   Named here, but not on the disc: Enter does nothing.
""")

put(d1, "docs/welcome.txt", framed([
    "Welcome!            Bienvenue !          \u00a1Bienvenidos!",
    "Willkommen!         V\u00e4lkommen!",
    "",
    "\u2591\u2591\u2592\u2592\u2593\u2593\u2588\u2588 code page 437 \u2588\u2588\u2593\u2593\u2592\u2592\u2591\u2591",
]) + """
This letter and every text of the disc is written in code page 437, the
character set of a PC text console: the frame above is made of its line
characters, the accented letters are its bytes, not UTF-8.
""")

put(d1, "docs/accents.txt", """\
Fran\u00e7ais : \u00e0 \u00e2 \u00e7 \u00e9 \u00e8 \u00ea \u00eb \u00ee \u00ef \u00f4 \u00f9 \u00fb \u00fc \u00ff  \u00c7 \u00c9
           No\u00ebl, fa\u00e7ade, cr\u00e8me br\u00fbl\u00e9e, o\u00f9 est la gare ?
Espa\u00f1ol  : \u00e1 \u00e9 \u00ed \u00f3 \u00fa \u00f1 \u00d1 \u00fc \u00bf \u00a1
           \u00bfD\u00f3nde est\u00e1 la estaci\u00f3n? \u00a1Ma\u00f1ana!
Deutsch  : \u00e4 \u00f6 \u00fc \u00c4 \u00d6 \u00dc \u00df
           Gr\u00fc\u00dfe aus K\u00f6ln, sch\u00f6ne Gr\u00fc\u00dfe, Stra\u00dfe.
Svenska  : \u00e5 \u00e4 \u00f6 \u00c5 \u00c4 \u00d6
           H\u00e4lsningar fr\u00e5n G\u00f6teborg.
Symbols  : \u00a3 \u00a5 \u00b0 \u00b1 \u00b2 \u00b5 \u00bd \u00bc \u00ab \u00bb \u03b1 \u03c0 \u03a3
""")

put(d1, "docs/manual.doc", """\
SAMPLE MANUAL
=============

This file ends in ".doc".  The disc's configuration names a program for
that ending (EXT ".doc" "\\tools\\showdoc.sh"), so Enter on it runs that
program with this file's path, in the program's own directory.
""")

put(d1, "docs/notes.lst", """\
Notes
-----
This file ends in ".lst"; the configuration names "less.exe" for it.
There is no such program on the disc, so the host's "less" runs instead.
Press q to leave less, then any key to return to the index.
""")

put(d1, "docs/data.dat", """\
This file has an ending that no rule of the browser knows.
It is shown in the text viewer.
""" + "".join("record %03d  value %5d\n" % (i, i * i) for i in range(1, 41)))

put(d1, "docs/art/00_index.txt", """\
boxes.txt     Frames drawn with single and double line characters.
shades.txt    Shades and blocks.
..\\welcome.txt
              The welcome letter one directory up.
""")

put(d1, "docs/art/boxes.txt",
    "\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2500\u2500\u2500\u2510   "
    "\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2566\u2550\u2550\u2550\u2550\u2550\u2550\u2557\n"
    "\u2502 one  \u2502 two  \u2502   \u2551 three\u2551 four \u2551\n"
    "\u251c\u2500\u2500\u2500\u2500\u2500\u2500\u253c\u2500\u2500\u2500\u2500\u2500\u2500\u2524   "
    "\u2560\u2550\u2550\u2550\u2550\u2550\u2550\u256c\u2550\u2550\u2550\u2550\u2550\u2550\u2563\n"
    "\u2502 five \u2502 six  \u2502   \u2551 seven\u2551 eight\u2551\n"
    "\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2500\u2500\u2500\u2518   "
    "\u255a\u2550\u2550\u2550\u2550\u2550\u2550\u2569\u2550\u2550\u2550\u2550\u2550\u2550\u255d\n")

put(d1, "docs/art/shades.txt",
    "".join(ch * 16 + "\n" for ch in "\u2591\u2592\u2593\u2588") +
    "\u2580\u2584" * 8 + "\n" + "\u258c\u2590" * 8 + "\n" +
    "\u263a \u263b \u2665 \u2666 \u2663 \u2660 \u266b \u263c \u2191 \u2193\n")

put(d1, "programs/00_index.txt", """\
hello.bat     A shell script: says hello, shows the directory it runs in,
              and waits for Enter.
quick.bat     Ends at once: the browser suspects it did not run, waits
              three seconds and throws away the keys typed meanwhile.
winprog.exe   A 16-bit Windows program ("NE" header): it cannot run, and
              the browser says so.
selfx.exe     A self-extracting archive ("PKWARE" at offset 50): it is
              uncompressed, not run.
""")

put(d1, "programs/hello.bat", """\
#!/bin/sh
# A program of the sample disc.
echo "Hello from the sample disc."
echo "Running in: $(pwd)"
printf 'Press Enter to return to the browser. '
read -r answer || true
""", 0o755)

put(d1, "programs/quick.bat", """\
#!/bin/sh
echo "quick.bat has ended."
""", 0o755)

def ne_program():
    b = bytearray(512)
    b[0:2] = b"MZ"
    b[0x18] = 0x40                     # relocation table at 0x40: new format
    b[0x3C:0x3E] = (0x80).to_bytes(2, "little")
    b[0x80:0x82] = b"NE"
    b[0x100:0x120] = b"This program needs Windows.\r\n\0\0\0"
    return bytes(b)

def sfx_program():
    b = bytearray(256)
    b[0:2] = b"MZ"
    b[50:56] = b"PKWARE"
    return bytes(b)

put(d1, "programs/winprog.exe", ne_program())
put(d1, "programs/selfx.exe", sfx_program())

put(d1, "archives/00_index.txt", """\
sample.zip    A ZIP archive of three texts.  V lists its contents through
              the configured ZIP program and "more".
sample.lzh    An LZH archive of the same texts, for the configured
              ".lzh" program.
""")

put(d1, "longname/00_trans.tbl", tbl([
    ("F", "READ_ME_.TXT", "Read-Me-First.txt"),
    ("D", "TEXT_TOO", "Text-Tools"),
    ("L", "LINK.TXT", "Link-To-Nowhere.txt"),
]))
put(d1, "longname/00_index.txt", """\
Read-Me-First.txt
              A text with a long name; on the disc it is READ_ME_.TXT.
Text-Tools/   A directory with a long name (TEXT_TOO on the disc).
Link-To-Nowhere.txt
              Listed in the table as a link only: Enter does nothing.
""")
put(d1, "longname/read_me_.txt", """\
This file is called Read-Me-First.txt on a disc with long names.
The file system shows it as READ_ME_.TXT; the table 00_trans.tbl of its
directory pairs the two names.
""")
put(d1, "longname/text_too/00_trans.tbl", tbl([
    ("F", "CHANGE_L.TXT", "Change-Log.txt"),
]))
put(d1, "longname/text_too/00_index.txt", """\
Change-Log.txt
              The change log (CHANGE_L.TXT on the disc).
\\Long-Names-Collection\\Read-Me-First.txt
              A rooted long name, translated directory by directory.
""")
put(d1, "longname/text_too/change_l.txt", """\
Change log
----------
1.1  Long names.
1.0  First disc.
""")

put(d1, "tools/00_index.txt", """\
showdoc.sh    The viewer the configuration names for ".doc" files.
""")
put(d1, "tools/showdoc.sh", """\
#!/bin/sh
# Shows a .doc file of the sample disc.
echo "=== showdoc: $1"
echo "=== running in: $(pwd)"
cat "$1"
echo "=== press any key to return"
""", 0o755)

put(d1, "lang/00_index.txt", """\
deutsch.trn   German texts of the program (F5 offers them), and the names
              of the disc's German index files ("dirs.ger", "00_index.ger").
francais.trn  French texts of the program, and the French index files.
lookup.db     The word lookup database F7 searches (not a text: the viewer
              shows its bytes).
""")

# ------------------------------------------------------------------ disc 2

put(d2, "cdrom.cfg", """\
# Configuration of the sample disc, disc 2 of a set of two.
DISC_TITLE "Sample Disc"
DISC #2
MULTIDISCS
GLOBAL_INDEX_FILE "index\\global.txt"
# No translations on this disc: English is the one language there is.
LANGUAGE English
""")

put(d2, "dirs.txt", """\
\\disc2\\      Music notes (this disc).
\\disc2\\songs Lyrics (this disc).
docs         Documents, on disc 1: Enter does nothing while this disc is in
             the drive (only names on "\\discN" ask for another disc).
""")

put(d2, "00_index.txt", """\
disc2\\       Music notes.
index\\       The global index of this disc.
""")

put(d2, "index/00_index.txt", """\
global.txt    The global index: configured with GLOBAL_INDEX_FILE, so its
              names are rooted.
""")

put(d2, "index/global.txt", """\
path: \\ignored\\here
\\disc2\\music.txt
              Music notes.
\\disc2\\songs\\lyrics.txt
              Lyrics.
""")

put(d2, "disc2/00_index.txt", """\
music.txt     Notes on the music of the set.
songs\\        Lyrics.
""")
put(d2, "disc2/music.txt", """\
Music notes from disc 2 of the sample set.
\u266b \u266b \u266b \u266b
""")
put(d2, "disc2/songs/00_index.txt", """\
lyrics.txt    The lyrics.
..\\music.txt  The notes, one directory up.
""")
put(d2, "disc2/songs/lyrics.txt", """\
La la la, \u00e7a va, \u00e7a va.
""")
PY

# Archives of three of the texts, with fixed dates.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp sample-disc/docs/welcome.txt sample-disc/docs/accents.txt sample-disc/docs/data.dat "$work/"
touch -d '1996-06-01 12:00:00' "$work"/*
rm -f sample-disc/archives/sample.zip sample-disc/archives/sample.lzh
(cd "$work" && zip -q -X "$top/sample-disc/archives/sample.zip" welcome.txt accents.txt data.dat)
(cd "$work" && jlha a1 "$top/sample-disc/archives/sample.lzh" welcome.txt accents.txt data.dat >/dev/null)
echo "sample discs written: sample-disc/ sample-disc2/"
