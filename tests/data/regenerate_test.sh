#!/bin/sh
# Regenerates every data file into a fresh directory and fails if one byte differs
# from the committed data, or if the generator writes a file that is not committed.
# Usage: regenerate_test.sh GENERATOR DATA_DIR [RUNNER...]
# A runner, such as an emulator with its options, is put before the generator.
set -eu
generator=$1
data=$2
shift 2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One name a line: grep -F -x below takes each line as a whole name.
files="images/redspot-e.bmp
sounds/bullet.wav
sounds/ast1.wav
sounds/ast2.wav
sounds/ast3.wav
sounds/ast4.wav
sounds/thrust.wav
sounds/explode.wav
sounds/gameover.wav
sounds/extralife.wav
music/decision.s3m"

"$@" "$generator" "$out"
status=0
for f in $files; do
    if [ ! -f "$out/$f" ]; then
        echo "not generated: $f"
        status=1
    elif ! cmp -s "$out/$f" "$data/$f"; then
        echo "stale: data/$f differs from what $generator writes; run it on the data directory"
        status=1
    fi
done
extra=$(cd "$out" && find . -type f | sort | sed 's|^\./||' | grep -v -x -F "$files" || true)
if [ -n "$extra" ]; then
    echo "generated but not expected: $extra"
    status=1
fi
exit $status
