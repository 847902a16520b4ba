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
runs=${RUNS:-1}
if [ -z "${ZQ32:-}" ]; then
  build=${BUILD_DIR:-build-bench}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target zq32 >/dev/null 2>&1
  ZQ32=$PWD/$build/zq32
fi
for tool in jlha lhasa; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/text" "$work/binary"
find /usr/include -name '*.h' -type f -print0 | sort -z | xargs -0 cat 2>/dev/null |
  head -c 20000000 > "$work/text.all" || true
find /usr/bin -maxdepth 1 -type f -size +100k -print0 | sort -z | xargs -0 cat 2>/dev/null |
  head -c 20000000 > "$work/binary.all" || true
for c in text binary; do
  (cd "$work/$c" && split -b 5000000 -d "$work/$c.all" part && rm "$work/$c.all")
done

now() { date +%s.%N; }
best() {  # best of $runs: prints seconds; $1 = archive to make, rest = command
  local arc=$1 b="" t0 t1 d
  shift
  for ((i = 0; i < runs; i++)); do
    rm -f "$arc"
    t0=$(now)
    "$@" >/dev/null 2>&1
    t1=$(now)
    d=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$b" ] || awk -v d="$d" -v b="$b" 'BEGIN { exit !(d < b) }'; then b=$d; fi
  done
  echo "$b"
}

printf '%-8s %-10s %12s %12s %7s %8s %8s\n' corpus program input packed ratio seconds MB/s
for c in text binary; do
  in=$(du -cb "$work/$c"/* | tail -1 | cut -f1)
  cd "$work/$c"
  for prog in zq32 jlha; do
    arc="$work/$c-$prog.lzh"
    if [ $prog = zq32 ]; then
      secs=$(best "$arc" "$ZQ32" a "$arc" 'part*')
    else
      secs=$(best "$arc" jlha a1o5q "$arc" part00 part01 part02 part03)
    fi
    "$ZQ32" t "$arc" /o >/dev/null || { echo "bench: zq32 t failed on $arc" >&2; exit 1; }
    lhasa -t "$arc" >/dev/null || { echo "bench: lhasa -t failed on $arc" >&2; exit 1; }
    out=$(stat -c %s "$arc")
    awk -v c="$c" -v p="$prog" -v i="$in" -v o="$out" -v s="$secs" \
      'BEGIN { printf "%-8s %-10s %12d %12d %6.2f%% %8.2f %8.2f\n", c, p, i, o, 100 * o / i, s, i / 1e6 / s }'
  done
  cd - >/dev/null
done
