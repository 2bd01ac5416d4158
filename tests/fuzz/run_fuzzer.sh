#!/bin/sh
# Runs a libFuzzer target for a bounded time on a copy of a seed corpus; any finding fails.
# Usage: run_fuzzer.sh FUZZER CORPUS FINDINGS_DIR SECONDS
set -eu
fuzzer=$1
corpus=$2
findings=$3
seconds=$4

if [ ! -x "$fuzzer" ]; then
    echo "no fuzz target at $fuzzer: build the clang tree with -DSTARSHARDS_FUZZERS=ON" >&2
    exit 1
fi

# New inputs found during the run stay out of the checked-in corpus.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$corpus"/* "$work/"
mkdir -p "$findings"

# The target's own stderr (the loader's messages) is closed; libFuzzer and the
# sanitizers still report. A finding (a crash, a sanitizer report, a leak, or an
# input that runs for more than 10 seconds) is kept in FINDINGS_DIR and ends the
# run with a nonzero status.
"$fuzzer" -max_total_time="$seconds" -timeout=10 -close_fd_mask=2 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work"
