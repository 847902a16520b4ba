#!/usr/bin/env bash
# Compression ratio and speed of "zq32 a" next to "jlha ao5" on the same
# inputs, in the same run (a benchmark, not a test).
#
#   bench/add.sh              build zq32 (Release) into build-bench/, time both
#   ZQ32=path bench/add.sh    use an already built zq32
#   RUNS=3 bench/add.sh       best of RUNS runs per program (default 1)
#
# jlha writes level-2 headers unless told "1"; zq32 reads levels 0 and 1.
# Corpora: about 20 MB of text (C headers from /usr/include) and 20 MB of
# binaries (programs from /usr/bin), each as four files of 5 MB.  Every
# archive is checked with "zq32 t" and "lhasa -t" before its numbers count.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
runs=${RUNS:-1}
zq32_to_time
need jlha lhasa

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/text" "$work/binary"
text_corpus 20000000 "$work/text.all"
binary_corpus 20000000 "$work/binary.all"
for c in text binary; do
  (cd "$work/$c" && split -b 5000000 -d "$work/$c.all" part && rm "$work/$c.all")
done

printf '%-8s %-10s %12s %12s %7s %8s %8s\n' corpus program input packed ratio seconds MB/s
for c in text binary; do
  in=$(du -cb "$work/$c"/* | tail -1 | cut -f1)
  cd "$work/$c"
  for prog in zq32 jlha; do
    arc="$work/$c-$prog.lzh"
    if [ $prog = zq32 ]; then
      secs=$(best_seconds "$arc" "$ZQ32" a "$arc" 'part*')
    else
      secs=$(best_seconds "$arc" jlha a1o5q "$arc" part00 part01 part02 part03)
    fi
    "$ZQ32" t "$arc" /o >/dev/null || { echo "bench: zq32 t failed on $arc" >&2; exit 1; }
    lhasa -t "$arc" >/dev/null || { echo "bench: lhasa -t failed on $arc" >&2; exit 1; }
    out=$(stat -c %s "$arc")
    awk -v c="$c" -v p="$prog" -v i="$in" -v o="$out" -v s="$secs" \
      'BEGIN { printf "%-8s %-10s %12d %12d %6.2f%% %8.2f %8.2f\n", c, p, i, o, 100 * o / i, s, i / 1e6 / s }'
  done
  cd - >/dev/null
done
