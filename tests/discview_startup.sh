#!/usr/bin/env bash
# discview's start-up with the built program: help, translation options, the
# three modes, every start-up message and exit status.
set -uo pipefail

DISCVIEW=${DISCVIEW:?DISCVIEW must name the built discview}
. "${BASH_SOURCE%/*}/discview_support/scratch.sh"
scratch discview-startup

usage='Usage: view [/l<lang file>] [<drive>: [<config file>] | <filename>]'

# run NAME DIR STATUS EXPECTED-STDOUT EXPECTED-STDERR -- ARGS...
# Runs discview in DIR with no terminal, C: at $tmp/home and no other drives
# but those DOS_DRIVES_TEST names.
run() {
  local name=$1 dir=$2 want_status=$3 want_out=$4 want_err=$5
  shift 6
  local out err status
  out=$(cd "$dir" && env -u DOS_DRIVES HOME="$tmp/home" ${DOS_DRIVES_TEST:+DOS_DRIVES="$DOS_DRIVES_TEST"} \
        "$DISCVIEW" "$@" 2>"$tmp/stderr" </dev/null; echo "status=$?")
  status=${out##*status=}
  out=${out%status=*}
  err=$(cat "$tmp/stderr"; echo x)
  err=${err%x}
  [ "$status" = "$want_status" ] || fail "$name: status $status, wanted $want_status"
  [ "$out" = "$want_out" ] || fail "$name: standard output $(printf %q "$out"), wanted $(printf %q "$want_out")"
  [ "$err" = "$want_err" ] || fail "$name: standard error $(printf %q "$err"), wanted $(printf %q "$want_err")"
}

mkdir -p "$tmp/home" "$tmp/work" "$tmp/nocfg" "$tmp/noidx" "$tmp/disc/GAMES" "$tmp/docs"
printf 'DISC_TITLE "Empty"\n' >"$tmp/noidx/cdrom.cfg"
printf 'DISC_TITLE "Test Disc"\r\nDISC #1\r\nMULTIDISCS\r\n' >"$tmp/disc/cdrom.cfg"
printf 'GAMES      Games for everybody\n' >"$tmp/disc/dirs.txt"
printf 'README.TXT A text\n' >"$tmp/disc/GAMES/00_index.txt"
printf 'hello\n' >"$tmp/docs/a.txt"
printf 'LANGUAGE "French" "Francais"\n"Can'"'"'t find file %%s\\n"\n"Fichier %%s introuvable\\n"\n' >"$tmp/work/fr.trn"
printf 'LANGUAGE "Broken" "Broken"\n"Can'"'"'t find file %%s\\n"\n"Fichier %%d %%s %%n\\n"\n' >"$tmp/work/bad.trn"

help=$'\nView, Version 2.32\r\n'
loading=$'Loading config file...\n'

# Help: only as the one argument, only by its first two characters.
for a in '/?' '-h' '/help' '-?x'; do
  out=$(cd "$tmp/work" && "$DISCVIEW" "$a" 2>"$tmp/stderr"; echo "status=$?")
  [ "${out##*status=}" = 0 ] || fail "help $a: status ${out##*status=}"
  case "$out" in "$help"*) ;; *) fail "help $a: no version line: $(printf %q "$out")" ;; esac
  case "$out" in *"$usage"*) ;; *) fail "help $a: no usage line" ;; esac
  [ -s "$tmp/stderr" ] && fail "help $a: wrote to standard error"
done
run "/H is a file name" "$tmp/work" 255 "" $'Can\'t find file /H\n' -- /H
run "/? with a second argument" "$tmp/work" 255 "" $'Can\'t find file /?\n' -- '/?' x
# Translation options: removed from the arguments, each one that exists
# selects its language.
run "/h after a translation option" "$tmp/work" 255 "" $'Fichier /h introuvable\n' -- /lfr.trn /h
run "translated message" "$tmp/work" 255 "" $'Fichier nothing.txt introuvable\n' -- /lfr.trn nothing.txt
run "the last translation option that exists is in force" "$tmp/work" 255 "" \
  $'Fichier nothing.txt introuvable\n' -- /lbad.trn /LFR.TRN /lnone.trn nothing.txt
run "a translation with other conversions is not used" "$tmp/work" 255 "" \
  $'Can\'t find file nothing.txt\n' -- /lbad.trn nothing.txt

# Drives and configuration files.
DOS_DRIVES_TEST="D=$tmp/nocfg;E=$tmp/noidx;F=$tmp/disc"
run "missing drive" "$tmp/work" 255 "" $'Drive Q: doesnt exist.\n' -- q:
run "missing drive with a configuration file" "$tmp/work" 255 "" $'Drive Q: doesnt exist.\n' -- Q: x.cfg
run "named configuration missing" "$tmp/work" 255 "$loading" $'Can\'t find file other.cfg\n' -- f: other.cfg
run "three arguments are file mode" "$tmp/work" 255 "" $'Can\'t find file d:\n' -- d: other.cfg x
run "current drive without an index" "$tmp/noidx" 255 "$loading" \
  $'Can\'t find file e:\\00_index.txt\n'"$usage"$'\n' --
run "a missing translation file is no argument" "$tmp/noidx" 255 "$loading" \
  $'Can\'t find file e:\\00_index.txt\n'"$usage"$'\n' -- /Lmissing.trn
DOS_DRIVES_TEST=""

# The configuration selects a language: TRANS_DIR first, then LANGUAGE.
mkdir -p "$tmp/langdisc/LANG" "$tmp/langlate/LANG"
{
  printf 'LANGUAGE "French" "Francais"\n'
  printf '"Can'"'"'t find file %%s\\n"\n"Fichier %%s introuvable\\n"\n'
  printf '"%s"\n"Usage: view [fichier]"\n' "$usage"
  printf '"dirs.txt"\n"reps.fra"\n"00_index.txt"\n"00_index.fra"\n'
} >"$tmp/langdisc/LANG/fr.trn"
cp "$tmp/langdisc/LANG/fr.trn" "$tmp/langlate/LANG/fr.trn"
printf 'DISC_TITLE "L"\nTRANS_DIR "\\LANG\\"\nLANGUAGE French\n' >"$tmp/langdisc/cdrom.cfg"
printf 'DISC_TITLE "L"\nLANGUAGE French\nTRANS_DIR "\\LANG"\n' >"$tmp/langlate/cdrom.cfg"
DOS_DRIVES_TEST="G=$tmp/langdisc;H=$tmp/langlate"
run "LANGUAGE after TRANS_DIR" "$tmp/langdisc" 255 "$loading" \
  $'Fichier g:\\00_index.fra introuvable\nUsage: view [fichier]\n' --
run "LANGUAGE before TRANS_DIR selects nothing" "$tmp/langlate" 255 "$loading" \
  $'Can\'t find file h:\\00_index.txt\n'"$usage"$'\n' --
DOS_DRIVES_TEST=""

# A disc directory that is not mapped takes the first free letter from D.
run "unmapped disc directory without an index" "$tmp/noidx" 255 "$loading" \
  $'Can\'t find file d:\\00_index.txt\n'"$usage"$'\n' --
run "nothing matches" "$tmp/docs" 255 "" $'Can\'t find file *.zzz\n' -- '*.zzz'

# The modes that open the full-screen console, in a terminal of 80x25.
# Esc is sent until the program ends; its status is written to a file.
screen_run() {
  local name=$1 dir=$2 want=$3
  shift 3
  rm -f "$tmp/rc"
  local cmd
  cmd="cd $(printf %q "$dir") && env -u DOS_DRIVES HOME=$(printf %q "$tmp/home")"
  [ -n "${DOS_DRIVES_TEST:-}" ] && cmd+=" DOS_DRIVES=$(printf %q "$DOS_DRIVES_TEST")"
  cmd+=" $(printf %q "$DISCVIEW")"
  local a
  for a in "$@"; do cmd+=" $(printf %q "$a")"; done
  cmd+=" >$(printf %q "$tmp/out") 2>$(printf %q "$tmp/err"); echo \$? >$(printf %q "$tmp/rc")"
  tmux -L "$sock" kill-server 2>/dev/null
  tmux -L "$sock" new-session -d -x 80 -y 25 "$cmd"
  local i
  for i in $(seq 1 40); do
    [ -s "$tmp/rc" ] && break
    sleep 0.25
    tmux -L "$sock" send-keys Escape 2>/dev/null
  done
  if [ ! -s "$tmp/rc" ]; then
    fail "$name: did not end"
    return
  fi
  [ "$(cat "$tmp/rc")" = "$want" ] || fail "$name: status $(cat "$tmp/rc"), wanted $want: $(cat "$tmp/err")"
  if [ "$want" = 0 ]; then
    [ -s "$tmp/err" ] && fail "$name: standard error: $(cat "$tmp/err")"
  fi
}

DOS_DRIVES_TEST="F=$tmp/disc"
screen_run "given drive" "$tmp/work" 0 f:
# A drive or directory without cdrom.cfg is browsed with generated indexes.
DOS_DRIVES_TEST="D=$tmp/nocfg"
screen_run "no cdrom.cfg on the drive" "$tmp/work" 0 d:
screen_run "a directory without cdrom.cfg" "$tmp/work" 0 "$tmp/docs"
DOS_DRIVES_TEST="F=$tmp/disc"
screen_run "given drive, named configuration" "$tmp/work" 0 F: 'F:\cdrom.cfg'
# No index test in this mode: the browser fails to open the root index.
DOS_DRIVES_TEST="E=$tmp/noidx"
screen_run "given drive without an index" "$tmp/work" 255 e:
grep -q '00_index.txt' "$tmp/err" || fail "given drive without an index: $(cat "$tmp/err")"
DOS_DRIVES_TEST=""
screen_run "working directory is a disc" "$tmp/disc" 0
screen_run "a disc directory as the argument" "$tmp/work" 0 "$tmp/disc"
screen_run "one file" "$tmp/docs" 0 a.txt
screen_run "a pattern" "$tmp/work" 0 "$tmp/docs/*.TXT"

if [ "$fails" -ne 0 ]; then
  echo "$fails failure(s)"
  exit 1
fi
echo "all start-up checks passed"
