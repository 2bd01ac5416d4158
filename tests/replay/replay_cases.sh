#!/usr/bin/env bash
# The cases of starshards-replay itself, each run as a real process: recordings made from
# the scripts beside this file, verified, described, refused.
# usage: replay_cases.sh CASE PROGRAM
set -euo pipefail

case_name=$1
replay=$2
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAIL ($case_name): $*" >&2
    exit 1
}

expect() {
    [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# Runs the program with the arguments, standard input from $stdin (or nothing), within a
# time limit that no case comes near: $status, $out and $err are what it gave.
stdin=/dev/null
run() {
    set +e
    timeout 20 "$replay" "$@" <"$stdin" >out.txt 2>err.txt
    status=$?
    set -e
    [ "$status" -ne 124 ] || fail "starshards-replay $* did not end"
    out="$(cat out.txt)"
    err="$(cat err.txt)"
}

# The value of a field of info's output.
field() {
    sed -n "s/^$1: //p" <<<"$2"
}

# A recording made from a script on a seed, which must succeed silently.
make_recording() {
    run make --seed "$1" --keys "$here/$2" "$3"
    expect "make $2: status" 0 "$status"
    expect "make $2: output" "" "$out$err"
}

# The script's inputs: its lines that are not comments.
inputs_of() {
    grep -cv '^#' "$here/$1"
}

verified_line() {
    local info
    run info "$1"
    info="$out"
    echo "$1: score $(field score "$info"), level $(field level "$info"), $(field frames "$info") frames: verified"
}

case "$case_name" in
make_and_verify)
    # A game left with Escape at frame 400, and one played to its end.
    make_recording 3 leave.keys left.replay
    run info left.replay
    expect "frames of the game left" 400 "$(field frames "$out")"
    [ "$(field score "$out")" -gt 0 ] || fail "the game left scored nothing"
    line="$(verified_line left.replay)"
    run verify left.replay
    expect "verify status" 0 "$status"
    expect "verify line" "$line" "$out"

    make_recording 3 crash.keys crash.replay
    run info crash.replay
    expect "the crashed game's end" over "$(field state "$out")"
    frames="$(field frames "$out")"
    [ "$frames" -lt 5001 ] || fail "the game must end before the script does: $frames frames"
    line="$(verified_line crash.replay)"
    run verify crash.replay
    expect "verify status" 0 "$status"
    expect "verify line" "$line" "$out"
    ;;
several_files)
    # In order, one line each: verified, cut short, a raised score, verified.
    make_recording 3 leave.keys a.replay
    make_recording 8 crash.keys b.replay
    head -c 100 a.replay >cut.replay
    cp a.replay raised.replay
    size=$(stat -c %s raised.replay)
    printf '\377\377\377\177' | dd of=raised.replay bs=1 seek=$((size - 20)) conv=notrunc status=none
    first="$(verified_line a.replay)"
    last="$(verified_line b.replay)"
    run verify a.replay cut.replay raised.replay b.replay
    expect "status with one failing" 1 "$status"
    expect "lines" "$first
cut.replay: not a replay: cut short in part 1's start
raised.replay: out of sync at frame 400
$last" "$out"
    expect "standard error" "" "$err"
    run verify a.replay b.replay
    expect "status when all verify" 0 "$status"
    for one in cut raised; do
        run verify a.replay $one.replay
        expect "status with $one.replay failing" 1 "$status"
    done
    ;;
standard_input)
    # A recording read from standard input, and a script too.
    make_recording 3 leave.keys a.replay
    line="$(verified_line a.replay)"
    stdin=a.replay run verify -
    expect "status" 0 "$status"
    expect "line" "-: ${line#a.replay: }" "$out"
    stdin="$here/leave.keys" run make --seed 3 --keys - b.replay
    expect "make from standard input" 0 "$status"
    run info a.replay
    a="$(field identity "$out")"
    run info b.replay
    expect "the same game from a script on standard input" "$a" "$(field identity "$out")"
    ;;
info)
    make_recording 3 leave.keys a.replay
    make_recording 3 leave.keys again.replay
    run info a.replay
    expect "status" 0 "$status"
    expect "fields, in order" "file format version rules generator started parts frames time score level state start inputs checks identity" \
        "$(sed 's/:.*//' <<<"$out" | tr '\n' ' ' | sed 's/ $//')"
    info="$out"
    version="$("$replay" --version)"
    expect file a.replay "$(field file "$info")"
    expect format 1 "$(field format "$info")"
    expect version "${version#starshards-replay }" "$(field version "$info")"
    [[ "$(field rules "$info")" =~ ^[0-9a-f]{16}\ \(these\ rules\)$ ]] || fail "rules: $(field rules "$info")"
    expect generator "1 (glibc's rand)" "$(field generator "$info")"
    [[ "$(field started "$info")" =~ ^$(date -u +%Y)-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}\ UTC$ ]] ||
        fail "started: $(field started "$info")"
    expect parts 1 "$(field parts "$info")"
    expect frames 400 "$(field frames "$info")"
    expect time 0:08.00 "$(field time "$info")"
    expect state "waiting as CONTINUE" "$(field state "$info")"
    expect start "a new game" "$(field start "$info")"
    expect inputs "$(inputs_of leave.keys)" "$(field inputs "$info")"
    expect checks 8 "$(field checks "$info")"
    [[ "$(field identity "$info")" =~ ^[0-9a-f]{16}$ ]] || fail "identity: $(field identity "$info")"
    run info again.replay
    expect "identity of the same game made again" "$(field identity "$info")" "$(field identity "$out")"
    run info other
    expect "info of no file" "other: not a replay: No such file or directory" "$out"
    expect "its status" 1 "$status"
    ;;
make_refusals)
    # A script line that is no input: one line naming it, status 1, no recording.
    while IFS='|' read -r name script line; do
        printf '%b' "$script" >bad.keys
        run make --seed 3 --keys bad.keys out.replay
        expect "$name: status" 1 "$status"
        expect "$name: said" "starshards-replay: bad.keys:$line: not FRAME press KEY or FRAME release KEY" "$err"
        expect "$name: printed" "" "$out"
        [ ! -e out.replay ] || fail "$name: a recording was made"
    done <<'ROWS'
frame 0|0 press space\n|1
no such kind|12 jump space\n|1
no such key|12 press shift\n|1
a word more|12 press space now\n|1
a word less|12 press\n|1
a negative frame|-3 press space\n|1
a frame past the most a recording holds|1440000 press space\n|1
no number|x press up\n|1
the third line|# a comment\n5 press up\n6 hold up\n|3
ROWS
    run make --seed 3 --keys missing.keys out.replay
    expect "a missing script" "1|starshards-replay: missing.keys: No such file or directory" "$status|$err"
    # A seed that is no 32-bit number: the usage line, status 2.
    usage="Usage: starshards-replay make --seed N --keys SCRIPT OUT   (N 0 to 4294967295)"
    for seed in -1 4294967296 12x "" 0x10; do
        run make --seed "$seed" --keys "$here/leave.keys" out.replay
        expect "seed [$seed]" "2|$usage|" "$status|$err|$out"
        [ ! -e out.replay ] || fail "seed [$seed]: a recording was made"
    done
    run make --keys "$here/leave.keys" out.replay
    expect "no seed" "2|$usage" "$status|$err"
    ;;
not_recordings)
    # What is no plain file of a recording, each refused in its own line, in order; a FIFO
    # that no one writes to reads as empty rather than waiting for a writer.
    mkdir folder
    mkfifo fifo
    : >empty.replay
    run verify folder /dev/zero fifo empty.replay missing.replay
    expect "status" 1 "$status"
    expect "lines" "folder: not a replay: Is a directory
/dev/zero: not a replay: it is larger than any recording
fifo: not a replay: it does not begin as a recording does
empty.replay: not a replay: it does not begin as a recording does
missing.replay: not a replay: No such file or directory" "$out"
    run info fifo
    expect "info of a FIFO" "1|fifo: not a replay: it does not begin as a recording does" "$status|$out"
    ;;
*)
    fail "no such case"
    ;;
esac
