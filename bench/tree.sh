#!/usr/bin/env bash
# Times discview on a plain directory tree (a measurement, not a test):
#   bench/tree.sh [BUILD_DIR]
# 1. the index of a directory of 5,000 files, written by mkindex (the same
#    listing and layout discview generates for its screens), and of 1,000
#    LZH archives, each described by the FILE_ID.DIZ behind another member;
# 2. F7 on a tree without a lookup database: the direct scan of 100 MB of
#    text for a word found nowhere, from Enter to "No more occurrences".
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
. "$src/tests/discview_support/scratch.sh"
scratch bench-tree

mkdir -p "$tmp/flat"
for i in $(seq 1 5000); do printf 'file %d\n' "$i" >"$tmp/flat/file$i.txt"; done
start=$(date +%s.%N)
"$build/mkindex" "$tmp/flat" >/dev/null
end=$(date +%s.%N)
printf 'generated index, 5,000 files: %.2f s\n' "$(echo "$end - $start" | bc)"

mkdir -p "$tmp/lzh" "$tmp/pack"
seq 1 3000 >"$tmp/pack/data.txt"
printf 'PACKAGE 1.0 - a described archive\r\nand its second line\r\n' >"$tmp/pack/FILE_ID.DIZ"
(cd "$tmp/pack" && "$build/zq32" a "$tmp/one.lzh" data.txt FILE_ID.DIZ >/dev/null)
for i in $(seq 1 1000); do cp "$tmp/one.lzh" "$tmp/lzh/pkg$i.lzh"; done
start=$(date +%s.%N)
"$build/mkindex" "$tmp/lzh" >/dev/null
end=$(date +%s.%N)
grep -q 'PACKAGE 1.0' "$tmp/lzh/00_index.txt" || echo "the archives were not described" >&2
printf 'generated index, 1,000 LZH archives with FILE_ID.DIZ: %.2f s\n' "$(echo "$end - $start" | bc)"

mkdir -p "$tmp/text" "$tmp/home" "$tmp/temp"
line="the quick brown fox jumps over the lazy dog and keeps on running far away"
yes "$line" | head -c 1000000 >"$tmp/one.txt" || true
for d in $(seq 1 10); do
  mkdir -p "$tmp/text/d$d"
  for f in $(seq 1 10); do cp "$tmp/one.txt" "$tmp/text/d$d/f$f.txt"; done
done
tmux -L "$sock" new-session -d -x 80 -y 25 \
  "cd $tmp/home && HOME=$tmp/home TEMP=$tmp/temp $build/discview $tmp/text; sleep 30"
sleep 1
tmux -L "$sock" send-keys F7
sleep 0.5
tmux -L "$sock" send-keys -l zebra
start=$(date +%s.%N)
tmux -L "$sock" send-keys Enter
until [[ $(tmux -L "$sock" capture-pane -p) == *"No more occurrences"* ]]; do sleep 0.05; done
end=$(date +%s.%N)
printf 'direct F7 scan, 100 MB in 100 files: %.2f s\n' "$(echo "$end - $start" | bc)"
