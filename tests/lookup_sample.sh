#!/bin/bash
# The sample disc's lookup database matches its texts, and uses every kind
# of entry.  After changing the disc's texts run tools/make_sample_lookup.sh.
set -u
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cp -r "$SOURCE_DIR/sample-disc" "$T/disc"
out=$("$TOOLS_DIR/mklookup" -r -f 2 -l 5 "$T/disc" "$T/disc/lang/lookup.db") || exit 1
echo "$out"
if ! cmp -s "$T/disc/lang/lookup.db" "$SOURCE_DIR/sample-disc/lang/lookup.db"; then
  echo "FAIL: sample-disc/lang/lookup.db is out of date: run tools/make_sample_lookup.sh"
  exit 1
fi
for kind in one-block two-block list bitmap; do
  if echo "$out" | grep -Eq "$kind 0[,;]"; then
    echo "FAIL: no $kind entry in the sample database"
    exit 1
  fi
done
exit 0
