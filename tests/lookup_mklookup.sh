#!/bin/bash
# mklookup: what it indexes, how it groups files, and how it refuses bad
# requests.  The database's contents are checked by the reader's unit tests.
set -u
MK="$TOOLS_DIR/mklookup"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail=0
check() {  # description, expected status, command...
  local what=$1 want=$2
  shift 2
  "$@" >"$T/out" 2>"$T/err"
  local got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: status $got, expected $want"; cat "$T/out" "$T/err"; fail=1
  fi
}
expect_out() {  # description, pattern (grep -E) in the last output
  if ! grep -Eq -- "$2" "$T/out" "$T/err"; then
    echo "FAIL: $1: no '$2' in:"; cat "$T/out" "$T/err"; fail=1
  fi
}

mkdir -p "$T/disc/SUB" "$T/empty"
for i in 1 2 3 4 5 6 7; do printf 'common word%s\n' "$i" >"$T/disc/F$i.TXT"; done
printf 'binary\0data common\n' >"$T/disc/PROG.EXE"
printf 'common\n' >"$T/disc/SUB/LAST.TXT"
printf 'common\n' >"$T/disc/lkupindx._qx"

check "usage" 2 "$MK"
check "unknown option" 2 "$MK" -z "$T/disc" "$T/db"
check "bad number" 2 "$MK" -p x "$T/disc" "$T/db"
check "not a directory" 1 "$MK" "$T/nothere" "$T/db"
expect_out "not a directory" "is not a directory"
check "no text files" 1 "$MK" "$T/empty" "$T/db"
expect_out "no text files" "no text files"
check "table smaller than the words" 1 "$MK" -p 3 "$T/disc" "$T/db"
expect_out "table too small" "must exceed the number of words"

# 8 text files (the program and the temporary index are left out) in
# blocks of three: 3 blocks; "common" is in all three (a one-byte bitmap
# beats a list), every wordN in one block.
check "build" 0 "$MK" -f 3 "$T/disc" "$T/disc/LOOKUP.DB"
expect_out "build" "^8 files in 3 blocks, 1 directories, 8 words, entries: one-block 7, two-block 0, list 0, bitmap 1;"
# Rebuilt in place (the database itself is not indexed), with lists for
# words in up to three blocks.
check "rebuild" 0 "$MK" -f 3 -l 3 "$T/disc" "$T/disc/LOOKUP.DB"
expect_out "rebuild" "^8 files in 3 blocks, 1 directories, 8 words, entries: one-block 7, two-block 0, list 1, bitmap 0;"
size=$(stat -c %s "$T/disc/LOOKUP.DB")
field=$(od -An -t d4 -j 8 -N 4 "$T/disc/LOOKUP.DB" | tr -d ' ')
[ "$size" = "$field" ] || { echo "FAIL: header length $field, file $size"; fail=1; }
check "quiet" 0 "$MK" -q "$T/disc" "$T/db2"
[ -s "$T/out" ] && { echo "FAIL: -q printed"; fail=1; }

# A write that fails (a file-size limit here, as a full disc would) leaves the
# database that was there as it was, and no temporary file beside it.
mkdir -p "$T/big"
for i in $(seq 1 300); do echo "word$i other$i"; done >"$T/big/BIG.TXT"
cp "$T/db2" "$T/kept.db"
check "failed write" 1 bash -c 'trap "" XFSZ; ulimit -f 1; exec "$0" -q "$1" "$2"' "$MK" "$T/big" "$T/kept.db"
expect_out "failed write" "cannot write"
cmp -s "$T/db2" "$T/kept.db" || { echo "FAIL: a failed write changed the database"; fail=1; }
ls "$T"/kept.db.* >/dev/null 2>&1 && { echo "FAIL: a temporary file was left"; fail=1; }

# -r records the long names of the "00_trans.tbl" tables (kind F and D;
# L lines are links), and never indexes the tables or translation files.
mkdir -p "$T/rr/LONGDI~1"
printf 'D LONGDI~1                          \tLong-Directory\n' >"$T/rr/00_trans.tbl"
printf 'F READ_ME.TXT                       \tRead-Me-First.txt\nL OTHER.TXT                         \tLinked-Name.txt\n' \
  >"$T/rr/LONGDI~1/00_trans.tbl"
printf 'hello\n' >"$T/rr/LONGDI~1/READ_ME.TXT"
printf 'hello\n' >"$T/rr/LONGDI~1/OTHER.TXT"
printf 'LANGUAGE "German" "Deutsch"\n' >"$T/rr/de.trn"
check "rock ridge" 0 "$MK" -r "$T/rr" "$T/rr.db"
expect_out "rock ridge" "^2 files in 2 blocks, 1 directories, 1 words"
for name in Long-Directory Read-Me-First.txt OTHER.TXT; do
  grep -aq -- "$name" "$T/rr.db" || { echo "FAIL: -r: $name not recorded"; fail=1; }
done
for name in LONGDI Linked-Name READ_ME; do
  grep -aq -- "$name" "$T/rr.db" && { echo "FAIL: -r: $name recorded"; fail=1; }
done
exit $fail
