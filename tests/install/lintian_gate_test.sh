#!/usr/bin/env bash
# Gives the package's lintian gate made-up lintian output and checks its verdict: only
# information tags with a recorded reason pass; any other tag, error or warning fails.
# Usage: lintian_gate_test.sh GATE
set -euo pipefail
gate=$1
cases=0
failures=0

# NAME VERDICT (pass or fail) LINTIAN_OUTPUT TEXT_THE_GATE_PRINTS
check() {
    local name=$1 want=$2 input=$3 says=$4 got=pass said
    cases=$((cases + 1))
    said="$(printf '%s' "$input" | "$gate" 2>&1)" || got=fail
    if [ "$got" != "$want" ]; then
        echo "$name: the gate should $want, it did $got; it said: $said"
        failures=$((failures + 1))
    elif ! grep -qF -- "$says" <<<"$said"; then
        echo "$name: the gate did not say \"$says\"; it said: $said"
        failures=$((failures + 1))
    fi
}

listed="I: starshards: extra-license-file [usr/share/doc/starshards/LICENSE]
I: starshards: spelling-error-in-binary occured occurred [usr/games/starshards]
I: starshards: extra-license-file [usr/share/doc/starshards/README.md]
I: starshards-board: package-supports-alternative-init-but-no-init.d-script [lib/systemd/system/starshards-board.service]"

check "nothing to say" pass "" ""
check "only listed tags" pass "$listed" "accepted info tag package-supports-alternative-init-but-no-init.d-script:"
check "an unlisted tag" fail "I: starshards: unlisted-tag [usr/games/starshards]" "info tag unlisted-tag has no reason"
check "an unlisted tag after listed ones" fail "$listed
I: starshards source: unlisted-source-tag" "info tag unlisted-source-tag has no reason"
check "a tag named as the start of a listed one" fail "I: starshards: extra-license [x]" "info tag extra-license has no reason"
check "a tag that matches a listed name only as a pattern" fail "I: starshards: extra.license-file [x]" \
    "info tag extra.license-file has no reason"
check "an error" fail "$listed
E: starshards: some-error [usr/games/starshards]" "E: starshards: some-error"
check "a warning" fail "W: starshards: some-warning [usr/games/starshards]
$listed" "W: starshards: some-warning"

[ "$failures" -eq 0 ] || exit 1
echo "lintian gate: all $cases cases as expected"
