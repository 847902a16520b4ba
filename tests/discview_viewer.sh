#!/usr/bin/env bash
# discview on one text file in a real terminal (tmux): open, search, report
# the position, jump to a line, leave with Alt-X.
set -euo pipefail
: "${DISCVIEW:?}"
command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 0; }

. "${BASH_SOURCE%/*}/discview_support/scratch.sh"
scratch discview-viewer
work=$tmp

python3 - "$work/README.TXT" <<'EOF'
import sys
lines = ['Line %d of the test file: the quick brown fox' % i for i in range(1, 101)]
lines[49] = 'Here is the NEEDLE in line fifty'
open(sys.argv[1], 'w').write('\r\n'.join(lines) + '\r\n')
EOF

keys() { tmux -L "$sock" send-keys -t t "$@"; }
# The first failure ends the test, with the screen it happened on.
fail() { echo "FAIL: $1"; echo "--- screen ---"; screen; exit 1; }
# Waits until the screen shows the text (up to 10 s: the sanitizer build is slow).
expect() { wait_screen "$1" || fail "expected: $1"; }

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
# The text cursor stands after the pattern while it is typed, and is
# hidden again afterwards.
cursor() { tmux -L "$sock" display -p -t t '#{cursor_flag} #{cursor_x} #{cursor_y}'; }
[ "$(cursor)" = "1 12 23" ] || fail "text cursor while typing: $(cursor)"
cursor_hidden() { [ "$(cursor | cut -d' ' -f1)" = 0 ]; }
keys Enter
wait_until 100 cursor_hidden || fail "text cursor shown after the search: $(cursor)"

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
row_is() { [ "$(screen | sed -n "$1p")" = "$2" ]; }
wait_until 100 row_is 10 "Line 30 of the test file: the quick brown fox" || fail "line 30 on row 10"

# Alt-X leaves the program and restores the terminal.
keys M-x
wait_until 100 test -s "$work/status" || fail "discview did not end"
grep -q '^EXIT=0$' "$work/status" || fail "exit status $(cat "$work/status")"

# The rest runs discview from a shell in the terminal, so what the terminal
# shows after the program and the terminal's modes can be checked.
tmux -L "$sock" kill-server 2>/dev/null || true
sock="$sock-shell"  # a fresh server (the old one may still be going away), stopped at the end
mkdir "$work/set"
cd "$work/set"
printf 'first file\n' >ONE.TXT
printf 'second file\n' >TWO.TXT
printf 'third file\n' >THREE.TXT
printf 'Accents: caf\202 na\213ve, box \311\315\273, arrows \020\021\n' >HIGH.DAT
tmux -L "$sock" new-session -d -s t -x 80 -y 25 \
  "cd $work/set && PS1='$ ' TERM=xterm-256color LANG=C.UTF-8 bash --norc --noprofile"
run() { keys "$1; echo EXIT=\$?" Enter; }
title() { screen | sed -n 1p | sed 's/^ *//; s/ *$//'; }
# Waits for the shell to report the program's status and checks it.
exit_shown() { screen | grep -qE '^EXIT=[0-9]+$'; }
expect_exit() {
  wait_until 100 exit_shown || true
  screen | grep -q "^EXIT=$1\$" || fail "exit status, wanted $1"
}
sane_terminal() {
  keys 'stty -a | tr " " "\n" | grep -cxE "icanon|echo|isig"' Enter
  expect_line 3 || fail "terminal modes not restored"
}
# Waits until a line of the screen is exactly the text.
line_shown() { screen | grep -qx -- "$1"; }
expect_line() { wait_until 100 line_shown "$1"; }

# A pattern: every match in turn, Esc moves on, Alt-X skips the rest.
run "$DISCVIEW '*.TXT'"
expect "Viewfile: "
first=$(title)
keys Escape
title_not() { [ "$(title)" != "$1" ]; }
wait_until 100 title_not "$first" || true
second=$(title)
case "$second" in "Viewfile: "*) ;; *) fail "Esc did not open the next match" ;; esac
[ "$second" != "$first" ] || fail "Esc did not move on"
keys M-x
expect_exit 0
screen | grep -q "Viewfile:" && fail "the display stayed after Alt-X"
sane_terminal
keys clear Enter

# Bytes of 128 and more show as the PC's glyphs; 7 clears their top bit,
# 8 brings them back.
run "$DISCVIEW HIGH.DAT"
expect "Accents: café naïve, box ╔═╗, arrows ►◄"
keys 7
expect "Accents: caf☻ na♂ve, box IM;, arrows ►◄"
keys 8
expect "Accents: café naïve, box ╔═╗, arrows ►◄"
# The help screen, and back with any key.
keys '?'
expect "Alt-P       - Show the cursorbar's position in file."
keys x
expect "Viewfile: HIGH.DAT"
# Too small a terminal gets a message; at 80x25 the screen comes back.
tmux -L "$sock" resize-window -t t -x 60 -y 20
expect "Please enlarge"
tmux -L "$sock" resize-window -t t -x 80 -y 25
expect "Viewfile: HIGH.DAT"
expect "Accents: café"
# Alt-J rings the bell at a key it does not know and at a number it
# cannot use, and leaves the view where it was.
tmux -L "$sock" set -g bell-action any
tmux -L "$sock" set -g monitor-bell on
tmux -L "$sock" set-hook -g alert-bell "run-shell 'echo bell >> $work/bells'"
bells() { [ -f "$work/bells" ] && wc -l <"$work/bells" || echo 0; }
bells_at_least() { [ "$(bells)" -ge "$1" ]; }
expect_bells() {
  wait_until 100 bells_at_least "$1" || true
  [ "$(bells)" -eq "$1" ] || fail "$(bells) bell(s), wanted $1"
}
keys M-j
expect "Jump to [P]ercent, [W]ord, [L]ine?"
keys z
expect_bells 1
keys p
expect "Percent:"
keys 1 0 0 Enter
expect_bells 2
expect " <7>/<8>-Bits Mask"
expect "Accents: café"
# Ctrl-C leaves like Alt-X.
keys C-c
expect_exit 0
sane_terminal
keys clear Enter

# A match that is gone when its turn comes (a disc taken out) ends the
# program; the message stays on the restored terminal.
run "$DISCVIEW '*.TXT'"
expect "Viewfile: "
case "$(title)" in
  *ONE.TXT) rm TWO.TXT THREE.TXT ;;
  *) rm ONE.TXT TWO.TXT THREE.TXT ;;
esac
keys Escape
expect "Cannot open \`"
expect "': No such file or directory"
expect_exit 255
sane_terminal
echo "viewer in tmux: ok"
