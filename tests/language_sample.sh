#!/bin/bash
# The sample disc's translation files pair every program text that passes
# through tr, keep every line within 78 characters, and load in discview's
# language list.
set -u
check=$(python3 "$SOURCE_DIR/tools/trn_texts.py" check "$SOURCE_DIR/view" \
  "$SOURCE_DIR/sample-disc/lang/deutsch.trn" "$SOURCE_DIR/sample-disc/lang/francais.trn")
status=$?
if [ $status != 0 ]; then
  echo "$check"
  echo "FAIL: translation files incomplete (tools/trn_texts.py list view shows every text)"
  exit 1
fi
# The list of texts is not empty and holds texts of every screen family.
texts=$(python3 "$SOURCE_DIR/tools/trn_texts.py" list "$SOURCE_DIR/view")
# (Help texts handed to tr by a helper or a loop over a braced list count.)
for t in '"Select Language...\n\n"' '"Press any key to continue..."' '"00_index.txt"' \
  ' <Enter>-View File <F7>-Search Another Word <F8>-Find More Occur' \
  '"F8          - Find more occurrences of the same word.\n"' '"C           - Copy file.\n"'; do
  grep -qF -- "$t" <<<"$texts" || { echo "FAIL: text not found in the sources: $t"; exit 1; }
done
exit 0
