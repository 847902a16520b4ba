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
. bench/common.sh
runs=${RUNS:-3}
mb=${MB:-5}
zq32_to_time
need lhasa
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
text_corpus "$bytes" "$work/text/headers.h"
binary_corpus "$bytes" "$work/binary/programs.bin"

printf '%-7s %-6s %11s %11s %7s %8s %7s\n' corpus method input packed ratio seconds MB/s
for c in tests text binary; do
  in=$(du -cb "$work/$c"/* | tail -1 | cut -f1)
  cd "$work/$c"
  for method in lh5 lh1; do
    arc="$work/$c-$method.lzh"
    if [ $method = lh1 ]; then
      secs=$(best_seconds "$arc" "$ZQ32" a /c "$arc" '*')
    else
      secs=$(best_seconds "$arc" "$ZQ32" a "$arc" '*')
    fi
    "$ZQ32" t "$arc" >/dev/null || { echo "bench: zq32 t failed on $arc" >&2; exit 1; }
    lhasa t "$arc" >/dev/null 2>&1 || { echo "bench: lhasa t failed on $arc" >&2; exit 1; }
    size=$(stat -c %s "$arc")
    printf '%-7s -%-5s %11d %11d %6.1f%% %8.3f %7.2f\n' "$c" "$method-" "$in" "$size" \
      "$(echo "100 * $size / $in" | bc -l)" "$secs" "$(echo "$in / 1000000 / $secs" | bc -l)"
  done
done
