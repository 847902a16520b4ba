#!/bin/bash
# Rebuilds the sample disc's lookup database after its texts change:
#   tools/make_sample_lookup.sh [BUILD_DIR]
# The disc is a Rock Ridge disc, so files are recorded by their long names;
# small blocks and lists for words in up to five blocks make every kind of
# entry occur.
set -e
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
exec "$build/mklookup" -r -f 2 -l 5 "$src/sample-disc" "$src/sample-disc/lang/lookup.db"
