#!/usr/bin/env bash
# Compares zq32's -lh5- and -lh1- codecs with Debian's LZH programs on a text
# corpus and a binary corpus (a benchmark, not a test):
#   packing:   bench_codecs --pack  vs  jlha a (-lh5-)
#   unpacking: bench_codecs --unpack  vs  bsdtar -xOf  and  lhasa t
# Environment: BUILD_DIR (default build-bench, a Release build), WORK_DIR
# (default /tmp/zq32-codec-bench), CORPUS_MB (default 20), REPEAT (default 3:
# every time shown is the best of that many runs, the machine being shared).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
work=${WORK_DIR:-/tmp/zq32-codec-bench}
mb=${CORPUS_MB:-20}
bytes=$((mb * 1000 * 1000))
repeat=${REPEAT:-3}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_codecs -j2 >/dev/null
bench=$(realpath "$build/bench_codecs")
mkdir -p "$work"
cd "$work"

# Corpora: C headers and documentation as text, programs as binary.
if [ ! -s text.dat ] || [ "$(stat -c %s text.dat)" -ne "$bytes" ]; then
  { find /usr/include /usr/share/doc -type f \( -name '*.h' -o -name '*.txt' -o -name 'copyright' \) \
      -print0 | sort -z | xargs -0 cat 2>/dev/null || true; } | head -c "$bytes" > text.dat
fi
if [ ! -s binary.dat ] || [ "$(stat -c %s binary.dat)" -ne "$bytes" ]; then
  { find /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -size +20k -print0 | sort -z \
      | xargs -0 cat 2>/dev/null || true; } | head -c "$bytes" > binary.dat
fi

# Seconds taken by a command (its output discarded), best of $repeat runs.
seconds() {
  local t0 t1 t best=""
  for _ in $(seq "$repeat"); do
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || echo "  ($* failed)" >&2
    t1=$(date +%s.%N)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}
mbps() { echo "scale=2; $1 / 1000000 / $2" | bc -l; }
row() {  # label, original size, packed size, seconds
  printf '  %-34s %10s -> %10s  %5.1f%%  %6.2f s  %7s MB/s\n' "$1" "$2" "$3" \
    "$(echo "100 * $3 / $2" | bc -l)" "$4" "$(mbps "$2" "$4")"
}

have() { command -v "$1" >/dev/null 2>&1; }

for corpus in text binary; do
  f=$corpus.dat
  size=$(stat -c %s "$f")
  echo "== $corpus corpus: $size bytes"
  echo " packing"
  rm -f z5.lzh z1.lzh j5.lzh
  t=$(seconds "$bench" --pack -lh5- "$f" z5.lzh)
  row "zq32 -lh5-" "$size" "$(stat -c %s z5.lzh)" "$t"
  t=$(seconds "$bench" --pack -lh1- "$f" z1.lzh)
  row "zq32 -lh1-" "$size" "$(stat -c %s z1.lzh)" "$t"
  if have jlha; then
    t=$(seconds sh -c "rm -f j5.lzh && jlha a0o5q j5.lzh $f")
    row "jlha a -o5 (-lh5-)" "$size" "$(stat -c %s j5.lzh)" "$t"
  fi
  echo " unpacking (to nothing, CRC checked)"
  for a in z5.lzh j5.lzh z1.lzh; do
    [ -s "$a" ] || continue
    printf '  %s\n' "$a"
    t=$(seconds "$bench" --unpack "$a")
    row "   zq32 decoder" "$size" "$(stat -c %s "$a")" "$t"
    if have lhasa; then
      t=$(seconds lhasa tq "$a")
      row "   lhasa t" "$size" "$(stat -c %s "$a")" "$t"
    fi
    if have bsdtar && [ "$a" != z1.lzh ]; then  # libarchive has no -lh1- reader
      t=$(seconds bsdtar -xOf "$a")
      row "   bsdtar -xOf" "$size" "$(stat -c %s "$a")" "$t"
    fi
  done
done
