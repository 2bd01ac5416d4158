#!/usr/bin/env bash
# Judges lintian's output on the packages, read from standard input: an error or a
# warning fails, and so does an information tag that is not listed below with the
# reason it is accepted. scripts/deb.sh runs it on what lintian printed.
#
# Usage: scripts/deb-lintian-gate.sh <LINTIAN_OUTPUT
set -euo pipefail

# Lintian's information tags that this package is known to get, each with the reason
# it stands.
ACCEPTED_INFO_TAGS="
extra-license-file: the licence is installed with the README that names it, by cmake --install as by the package, whose files are the same
spelling-error-in-binary: \"occured\" is in the game's own start-up error text, kept as the game has always printed it
package-supports-alternative-init-but-no-init.d-script: the score board is a systemd service only, whose hardening is its unit's; it has no init.d script
"

# The reason recorded for the tag, or nothing; the name is matched whole, not as a pattern.
reason_for() {
    local line
    while IFS= read -r line; do
        if [ "${line%%: *}" = "$1" ]; then
            printf '%s\n' "${line#*: }"
            return
        fi
    done <<<"$ACCEPTED_INFO_TAGS"
}

output="$(cat)"
status=0
if grep -E '^[EW]: ' <<<"$output" >&2; then
    echo "deb: lintian gives the errors or warnings above" >&2
    status=1
fi
while IFS= read -r tag; do
    reason="$(reason_for "$tag")"
    if [ -n "$reason" ]; then
        echo "deb: accepted info tag $tag: $reason"
    else
        echo "deb: info tag $tag has no reason recorded in scripts/deb-lintian-gate.sh" >&2
        status=1
    fi
done < <(sed -n 's/^I: [^:]*: \([^ ]*\).*/\1/p' <<<"$output" | sort -u)
exit "$status"
