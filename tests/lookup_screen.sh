#!/usr/bin/env bash
# discview on the sample disc in a real terminal (tmux): F7 looks up a word
# through the disc's database, Enter opens a match at its line, Esc comes
# back; a word without matches ends the lookup; F5 switches to German and
# F6 back to English.
set -euo pipefail
: "${DISCVIEW:?}" "${SOURCE_DIR:?}"
command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 0; }

work=$(mktemp -d)
sock="discview-lookup-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
cp -r "$SOURCE_DIR/sample-disc" "$work/disc"
mkdir "$work/tmp"

screen() { tmux -L "$sock" capture-pane -p -t t; }
keys() { tmux -L "$sock" send-keys -t t "$@"; }
fail() { echo "FAIL: $1"; echo "--- screen ---"; screen; exit 1; }
expect() {
  for _ in $(seq 50); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "expected: $1"
}

cd "$work/disc"
tmux -L "$sock" new-session -d -s t -x 80 -y 25 \
  "TEMP=$work/tmp TERM=xterm-256color LANG=C.UTF-8 $DISCVIEW; echo EXIT=\$? > $work/status; sleep 60"
expect "Sample Disc Directories"

keys F7
expect "Enter a word:"
start=$(date +%s.%N)
keys c h a n g e Enter
expect "Word Lookup: change"
end=$(date +%s.%N)
# (Started in the disc's directory, the drive letter is the current drive's,
# in lower case.)
awk -v a="$start" -v b="$end" 'BEGIN { printf "lookup of change over the sample disc: %.2f s, prompt to list\n", b - a }'
expect "File: d:\\00global.ger"
[ -f "$work/tmp/lkupindx._qx" ] || fail "temporary index not in TEMP"

# The three global indexes come first (banner, group, empty line each);
# then readme.txt's "Line #" group: Enter opens the file there, with that
# line under the bar.
keys Down Down Down Down Down Down Down Down Down Down Enter
expect "Viewfile: d:\\readme.txt"
expect "(sample-disc2).  Choosing one asks for disc 2.  To change"
keys Escape
expect "Word Lookup: change"
# Further down, a Rock Ridge file under its name on the disc.
keys PageDown
expect "File: d:\\LONGNAME\\TEXT_TOO\\CHANGE_L.TXT"

# F7 with a word that is nowhere: the lookup ends, its file is removed.
keys F7
expect "Enter a word:"
keys z e b r a Enter
expect "No more occurrences found."
keys x
expect "Sample Disc Directories"
[ ! -e "$work/tmp/lkupindx._qx" ] || fail "temporary index left behind"

# F5: the language menu lists the disc's languages; German re-targets the
# list at its translated copy.
keys F5
expect "0) English"
expect "1) Deutsch"
expect "2) Fran"
keys 1 Enter
expect "Sprache gewechselt."
keys x
expect "Dokumente: der Willkommensbrief"
keys F6
expect "Documents: the welcome letter"

keys M-x
for _ in $(seq 50); do [ -f "$work/status" ] && break; sleep 0.1; done
grep -q "EXIT=1" "$work/status" || fail "exit status $(cat "$work/status" 2>/dev/null)"
echo "ok"
