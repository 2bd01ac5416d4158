#!/bin/sh
# The suite's fuzz run on a target that fails on its seed input: the run must fail and keep
# that input as a finding. Usage: fuzz_finding_test.sh RUN_FUZZER FUZZER CORPUS
set -u
run_fuzzer=$1
fuzzer=$2
corpus=$3

findings=$(mktemp -d)
trap 'rm -rf "$findings"' EXIT
if sh "$run_fuzzer" "$fuzzer" "$corpus" "$findings" 5 >"$findings/log" 2>&1; then
    cat "$findings/log"
    echo "FAIL: the fuzz run passed on a target that fails" >&2
    exit 1
fi
grep -q "heap-buffer-overflow" "$findings/log" || {
    cat "$findings/log"
    echo "FAIL: the run failed, but not on the sanitizer's report" >&2
    exit 1
}
for kept in "$findings"/crash-*; do
    cmp -s "$kept" "$corpus/bad-input" && exit 0
done
echo "FAIL: the failing input was not kept as a finding" >&2
exit 1
