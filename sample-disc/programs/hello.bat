#!/bin/sh
# A program of the sample disc.
echo "Hello from the sample disc."
echo "Running in: $(pwd)"
printf 'Press Enter to return to the browser. '
read -r answer || true
