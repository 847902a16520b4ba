# Sourced by the benchmark scripts (run from the source tree's top): the
# zq32 to time, the corpora taken from this machine, the best of several
# timed runs.

# ZQ32 names the zq32 to time; unset, a Release zq32 is built into
# $BUILD_DIR (default build-bench) and named.
zq32_to_time() {
  if [ -z "${ZQ32:-}" ]; then
    local build=${BUILD_DIR:-build-bench} out
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    if ! out=$(cmake --build "$build" -j2 --target zq32 2>&1); then
      echo "$out" >&2
      exit 1
    fi
    ZQ32=$PWD/$build/zq32
  fi
}

# need TOOL...: ends the benchmark when a tool is missing.
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
  done
}

# text_corpus BYTES FILE: BYTES of C headers from /usr/include, in a stable
# order.  binary_corpus BYTES FILE: programs from /usr/bin, likewise.
text_corpus() {
  find /usr/include -name '*.h' -type f -print0 | sort -z | xargs -0 cat 2>/dev/null |
    head -c "$1" >"$2" || true
}
binary_corpus() {
  find /usr/bin -maxdepth 1 -type f -size +100k -print0 | sort -z | xargs -0 cat 2>/dev/null |
    head -c "$1" >"$2" || true
}

# best_seconds ARCHIVE COMMAND...: the shortest time on the clock of $runs
# runs of COMMAND (its output thrown away), ARCHIVE removed before each.
best_seconds() {
  local arc=$1 b="" t0 t1 d i
  shift
  for ((i = 0; i < runs; i++)); do
    rm -f "$arc"
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    d=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$b" ] || awk -v d="$d" -v b="$b" 'BEGIN { exit !(d < b) }'; then b=$d; fi
  done
  echo "$b"
}
