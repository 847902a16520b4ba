#!/usr/bin/env bash
# Ratio and speed of "zq32 a /c" (-lh1-) next to "zq32 a" (-lh5-) on the same
# inputs (a benchmark, not a test).
#
#   bench/lh1.sh              build zq32 (Release) into build-bench/, time both
#   ZQ32=path bench/lh1.sh    use an already built zq32
#   RUNS=3 bench/lh1.sh       best of RUNS runs per method (default 3)
#   MB=5 bench/lh1.sh         size of the text and the binary corpus (default 5)
#
# Corpora: "tests", the files of the end-to-end tests (text, runs, random
# data, blanks, sizes around the block edges); "text", C headers from
# /usr/include; "binary", programs from /usr/bin.  Every archive is checked
# with "zq32 t" and "lhasa t" before its numbers count.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
mb=${MB:-5}
if [ -z "${ZQ32:-}" ]; then
  build=${BUILD_DIR:-build-bench}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  if ! out=$(cmake --build "$build" -j2 --target zq32 2>&1); then
    echo "$out" >&2
    exit 1
  fi
  ZQ32=$PWD/$build/zq32
fi
command -v lhasa >/dev/null || { echo "bench: lhasa is missing" >&2; exit 1; }
export ZQ32

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tests" "$work/text" "$work/binary"
python3 - "$work/tests" <<'EOF'
import os, sys
sys.path.insert(0, os.path.join(os.getcwd(), "tests", "zq32_support"))
from lzhtool import corpus, text_bytes, write
files = corpus()
files["blanks4036.dat"] = b" " * 4036
files["blanks_then_text.txt"] = b" " * 4036 + text_bytes(9000, 17)
for n, data in files.items():
    write(os.path.join(sys.argv[1], n), data)
EOF
bytes=$((mb * 1000 * 1000))
find /usr/include -name '*.h' -type f -print0 | sort -z | xargs -0 cat 2>/dev/null |
  head -c "$bytes" > "$work/text/headers.h" || true
find /usr/bin -maxdepth 1 -type f -size +100k -print0 | sort -z | xargs -0 cat 2>/dev/null |
  head -c "$bytes" > "$work/binary/programs.bin" || true

now() { date +%s.%N; }
best() {  # best of $runs seconds; $1 = archive to make, rest = command
  local arc=$1 b="" t0 t1 d
  shift
  for ((i = 0; i < runs; i++)); do
    rm -f "$arc"
    t0=$(now)
    "$@" >/dev/null 2>&1
    t1=$(now)
    d=$(echo "$t1 - $t0" | bc)
    if [ -z "$b" ] || [ "$(echo "$d < $b" | bc)" = 1 ]; then b=$d; fi
  done
  echo "$b"
}

printf '%-7s %-6s %11s %11s %7s %8s %7s\n' corpus method input packed ratio seconds MB/s
for c in tests text binary; do
  in=$(du -cb "$work/$c"/* | tail -1 | cut -f1)
  cd "$work/$c"
  for method in lh5 lh1; do
    arc="$work/$c-$method.lzh"
    if [ $method = lh1 ]; then
      secs=$(best "$arc" "$ZQ32" a /c "$arc" '*')
    else
      secs=$(best "$arc" "$ZQ32" a "$arc" '*')
    fi
    "$ZQ32" t "$arc" >/dev/null || { echo "bench: zq32 t failed on $arc" >&2; exit 1; }
    lhasa t "$arc" >/dev/null 2>&1 || { echo "bench: lhasa t failed on $arc" >&2; exit 1; }
    size=$(stat -c %s "$arc")
    printf '%-7s -%-5s %11d %11d %6.1f%% %8.3f %7.2f\n' "$c" "$method-" "$in" "$size" \
      "$(echo "100 * $size / $in" | bc -l)" "$secs" "$(echo "$in / 1000000 / $secs" | bc -l)"
  done
done
