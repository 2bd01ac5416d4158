#!/usr/bin/env bash
# The check that ./check makes of the source tree, on small git trees: what was there
# before the suite and stays the same passes; a file the suite adds, changes or removes
# fails, named. The small trees ignore what the project's own .gitignore does.
set -euo pipefail
tree_state="$1"
ignored="$(realpath "$2")"
failures=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# case NAME EXPECTED-STATUS EXPECTED-NAMES BEFORE-COMMANDS SUITE-COMMANDS
case_() {
    local name="$1" want="$2" names="$3" before="$4" suite="$5" root="$work/$1" got out
    mkdir -p "$root"
    (cd "$root" && git init -q && cp "$ignored" .gitignore && echo kept >kept &&
        mkdir -p src && echo code >src/code.cpp && git add . &&
        git -c user.email=t@t -c user.name=t commit -qm start && eval "$before")
    "$tree_state" "$root" >"$work/$name.state"
    (cd "$root" && eval "$suite")
    set +e
    out="$("$tree_state" --since "$work/$name.state" "$root" 2>&1)"
    got=$?
    set -e
    local listed
    listed="$(sed -n 's/^  //p' <<<"$out" | tr '\n' ' ' | sed 's/ $//')"
    if [ "$got" != "$want" ] || [ "$listed" != "$names" ]; then
        echo "FAIL $name: status $got (want $want), named [$listed] (want [$names])"
        failures=$((failures + 1))
    fi
}

case_ untouched             0 ""                  ":"                      ":"
case_ own-edits-kept        0 ""                  "echo mine >>kept; echo wip >wip.txt" ":"
case_ build-folder          0 ""                  ":"                      "mkdir -p build-x && echo o >build-x/out.o"
case_ python-cache          0 ""                  ":"                      "mkdir -p src/__pycache__ && echo c >src/__pycache__/m.cpython-311.pyc"
case_ new-file              1 "actual-beams-2x.ppm" ":"                    "echo p >actual-beams-2x.ppm"
case_ new-file-deep         1 "src/diff.log"      ":"                      "echo l >src/diff.log"
case_ changed-file          1 "src/code.cpp"      ":"                      "echo more >>src/code.cpp"
case_ own-edit-changed      1 "kept"              "echo mine >>kept"       "echo again >>kept"
case_ own-edit-undone       1 "kept"              "echo mine >>kept"       "git checkout -q kept"
case_ removed-file          1 "kept"              ":"                      "rm kept"
case_ renamed-file          1 "kept moved"        ":"                      "git mv kept moved"
case_ name-with-space       1 "a picture.ppm"     ":"                      "echo p >'a picture.ppm'"

[ "$failures" -eq 0 ] && echo "all cases passed"
exit "$((failures > 0))"
