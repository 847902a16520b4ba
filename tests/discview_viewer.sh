#!/usr/bin/env bash
# discview on one text file in a real terminal (tmux): open, search, report
# the position, jump to a line, leave with Alt-X.
set -euo pipefail
: "${DISCVIEW:?}"
command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 0; }

work=$(mktemp -d)
sock="discview-viewer-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

python3 - "$work/README.TXT" <<'EOF'
import sys
lines = ['Line %d of the test file: the quick brown fox' % i for i in range(1, 101)]
lines[49] = 'Here is the NEEDLE in line fifty'
open(sys.argv[1], 'w').write('\r\n'.join(lines) + '\r\n')
EOF

screen() { tmux -L "$sock" capture-pane -p -t t; }
keys() { tmux -L "$sock" send-keys -t t "$@"; }
fail() { echo "FAIL: $1"; echo "--- screen ---"; screen; exit 1; }
# Waits until the screen shows the text (up to 5 s).
expect() {
  for _ in $(seq 50); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "expected: $1"
}

cd "$work"
tmux -L "$sock" new-session -d -s t -x 80 -y 25 \
  "TERM=xterm-256color LANG=C.UTF-8 $DISCVIEW README.TXT; echo EXIT=\$? > $work/status; sleep 60"

expect "Viewfile: README.TXT"
expect "<S>-Srch"
[ "$(screen | sed -n 2p)" = "Line 1 of the test file: the quick brown fox" ] || fail "first line on row 2"

# Incremental search: the view moves to the match as the pattern is typed.
keys s
expect "Search:"
keys n e e d
expect "Search: need"
expect "Here is the NEEDLE in line fifty"
keys Enter

# Position report.
keys M-p
expect "Cursor at "
expect "50/100 line"
keys Escape

# Jump to line 30: it is shown on screen row 10, under the bar.
keys M-j
expect "Jump to [P]ercent, [W]ord, [L]ine?"
keys l
expect "Line #:"
keys 3 0 Enter
for _ in $(seq 50); do
  [ "$(screen | sed -n 10p)" = "Line 30 of the test file: the quick brown fox" ] && break
  sleep 0.1
done
[ "$(screen | sed -n 10p)" = "Line 30 of the test file: the quick brown fox" ] || fail "line 30 on row 10"

# Alt-X leaves the program and restores the terminal.
keys M-x
for _ in $(seq 50); do [ -s "$work/status" ] && break; sleep 0.1; done
[ -s "$work/status" ] || fail "discview did not end"
grep -q '^EXIT=0$' "$work/status" || fail "exit status $(cat "$work/status")"
echo "viewer in tmux: ok"
