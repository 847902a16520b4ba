#!/usr/bin/env bash
# mkindex on the command line: what it writes, keeps and replaces, the count
# it reports, and its exit status when an index file cannot be written or
# the request is bad.  What the index files hold is checked by discview's
# generated-index tests and tests/discview_tree.py.
set -uo pipefail
MKINDEX=${TOOLS_DIR:?TOOLS_DIR must name the build directory}/mkindex
. "${BASH_SOURCE%/*}/discview_support/scratch.sh"
scratch mkindex-cli

top="$tmp/disc"
mkdir -p "$top/sub"
printf 'hello\n' >"$top/a.txt"
printf 'world\n' >"$top/sub/b.txt"

# check NAME STATUS LAST-LINE STDERR-TEXT -- ARGS...: mkindex ARGS ends
# with STATUS, its last line of output is LAST-LINE, and its error output
# holds STDERR-TEXT (is empty when STDERR-TEXT is).
check() {
  local name=$1 want_status=$2 want_last=$3 want_err=$4
  shift 5
  "$MKINDEX" "$@" >"$tmp/out" 2>"$tmp/err"
  local status=$?
  [ "$status" = "$want_status" ] || fail "$name: status $status, wanted $want_status"
  local last
  last=$(tail -n 1 "$tmp/out")
  [ "$last" = "$want_last" ] || fail "$name: last line $(printf %q "$last"), wanted $(printf %q "$want_last")"
  if [ -n "$want_err" ]; then
    grep -qF -- "$want_err" "$tmp/err" || fail "$name: no '$want_err' in: $(cat "$tmp/err")"
  else
    [ -s "$tmp/err" ] && fail "$name: error output: $(cat "$tmp/err")"
  fi
}

# Two directories: two 00_index.txt, dirs.txt, 00global.txt, cdrom.cfg.
check "fresh tree" 0 "mkindex: 5 files written for 2 directories of $top" "" -- "$top"
for f in 00_index.txt sub/00_index.txt dirs.txt 00global.txt cdrom.cfg; do
  [ -s "$top/$f" ] || fail "fresh tree: $f not written"
done
printf 'mine\n' >"$top/dirs.txt"
check "second run" 0 "mkindex: 0 files written for 2 directories of $top" "" -- "$top"
[ "$(grep -c '^mkindex: kept ' "$tmp/out")" = 5 ] || fail "second run: not every file kept: $(cat "$tmp/out")"
[ "$(cat "$top/dirs.txt")" = mine ] || fail "second run replaced dirs.txt"
check "--force" 0 "mkindex: 5 files written for 2 directories of $top" "" -- --force "$top"
[ "$(cat "$top/dirs.txt")" != mine ] || fail "--force kept dirs.txt"

# An index file's name taken by a directory: the rest is written, the
# status says something was not.
rm "$top/sub/00_index.txt"
mkdir "$top/sub/00_index.txt"
check "a directory in the way" 1 "mkindex: 5 files written for 3 directories of $top" \
  "cannot replace $top/sub/00_index.txt: it is a directory" -- --force "$top"
[ -d "$top/sub/00_index.txt" ] || fail "the directory in the way was replaced"

# Bad requests.
check "not a directory" 1 "" "is not a directory" -- "$tmp/none"
check "no directory" 2 "" "Usage: mkindex" --
check "unknown option" 2 "" "unknown option --what" -- --what "$top"
check "two directories" 2 "" "Usage: mkindex" -- "$top" "$top"

echo "$fails failures"
[ "$fails" = 0 ]
