#!/usr/bin/env bash
# The files of a git work tree that differ from its last commit (new, changed or gone),
# each with a hash of what it holds now, for telling what a build or a test left there.
#   tree-state.sh ROOT                 prints the state, one "HASH PATH" a line
#   tree-state.sh --since FILE ROOT    compares with a state printed before: names each
#                                      file new, changed or gone since, and fails if any
# Ignored files (the build folders, node_modules) are not the tree's. Outside a git work
# tree there is nothing to compare.
set -euo pipefail

state() {
    local entry path from
    git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
    git -C "$1" status --porcelain=v1 -z --untracked-files=all | while IFS= read -r -d '' entry; do
        path="${entry:3}"
        # A rename's entry is followed by the path it was renamed from, now gone.
        case "${entry:0:1}" in
        R) IFS= read -r -d '' from && printf 'gone %s\n' "$from" ;;
        C) IFS= read -r -d '' _ ;;
        esac
        if [ -f "$1/$path" ] || [ -L "$1/$path" ]; then
            printf '%s %s\n' "$(git -C "$1" hash-object --no-filters -- "$path")" "$path"
        else
            printf 'gone %s\n' "$path"
        fi
    done | LC_ALL=C sort
}

if [ "${1-}" = "--since" ]; then
    [ $# -eq 3 ] || { echo "usage: $0 --since FILE ROOT" >&2; exit 2; }
    now="$(state "$3")"
    # A path in only one of the two states, or in both with other contents.
    left="$(LC_ALL=C comm -3 "$2" <(printf '%s\n' "$now" | sed '/^$/d') | sed 's/^\t//; s/^[^ ]* //' | LC_ALL=C sort -u)"
    if [ -n "$left" ]; then
        echo "The build or the suite left these files in the source tree (new, changed or gone):" >&2
        sed 's/^/  /' <<<"$left" >&2
        exit 1
    fi
    exit 0
fi
[ $# -eq 1 ] || { echo "usage: $0 ROOT | $0 --since FILE ROOT" >&2; exit 2; }
state "$1"
