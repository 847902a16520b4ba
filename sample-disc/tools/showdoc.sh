#!/bin/sh
# Shows a .doc file of the sample disc.
echo "=== showdoc: $1"
echo "=== running in: $(pwd)"
cat "$1"
echo "=== press any key to return"
