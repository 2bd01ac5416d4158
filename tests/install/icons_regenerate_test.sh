#!/bin/sh
# Regenerates the icons into a fresh directory and fails if one byte differs from the
# committed icons, or if a file stands on one side only.
# Usage: icons_regenerate_test.sh GENERATOR ICONS_DIR
set -eu
generator=$1
icons=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$generator" "$out"
if ! diff -r "$out" "$icons"; then
    echo "stale: $icons differs from what $generator writes; run it on that directory"
    exit 1
fi
