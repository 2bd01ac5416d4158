#!/usr/bin/env bash
# The installed launcher, for installs staged under a DESTDIR and made straight into a
# prefix, with blanks and the characters that a shell or a desktop entry treats specially
# in the paths (all but the backslash, which CMake itself takes for a path separator):
# it runs from any directory, by any path it is called by, names itself as called in
# the usage text, and starts the game where its data is; so does its desktop entry, and
# its manual page names the data directory. The launcher of starshards-replay stays
# where the player stands: a recording made by the installed `make` in another
# directory verifies there by its relative name, as the built program verifies it.
# Usage: installed_launcher.sh BUILD_DIR FAKE_MIXER
set -euo pipefail
source "$(dirname "$0")/install_lib.sh"

build="$1"
fake_mixer="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
expect_eq() {
    [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"
}

# The versions as the built program prints them, to compare the installed one with.
expected_version="$("$build/starshards" --version)"
case "$expected_version" in
"Starshards - Version "*) ;;
*) echo "the built program's --version is unexpected: $expected_version"; exit 1 ;;
esac

# A game made by the built program, and what the built program says of it.
cat >"$tmp/keys" <<'KEYS'
5 press left
20 release left
25 press up
40 release up
45 press space
46 release space
70 press up
70 press return
70 press right
KEYS
"$build/starshards-replay" make --seed 7 --keys "$tmp/keys" "$tmp/built.replay"
expected_verified="$("$build/starshards-replay" verify "$tmp/built.replay")"
case "$expected_verified" in
"$tmp/built.replay: score "*", level "*" frames: verified") ;;
*) echo "the built program's verify is unexpected: $expected_verified"; exit 1 ;;
esac
expected_verified="game.replay: ${expected_verified#"$tmp/built.replay: "}"

# replays_from NAME DIR COMMAND...: in DIR, the installed `make` of the same game and
# its `verify`, each given the file by its name in DIR.
replays_from() {
    local name="$1" dir="$2" rc=0
    shift 2
    mkdir -p "$dir"
    (cd "$dir" && "$@" make --seed 7 --keys "$tmp/keys" game.replay) >"$tmp/out" 2>"$tmp/err" || rc=$?
    expect_eq "status of make by $name" "$rc" 0
    [ ! -s "$tmp/err" ] || fail "make by $name wrote on standard error: $(head -c 300 "$tmp/err")"
    [ -f "$dir/game.replay" ] || fail "make by $name did not write game.replay in $dir"
    cmp -s <(cd "$dir" && "$@" info game.replay | grep -v '^started: \|^file: ') \
        <("$build/starshards-replay" info "$tmp/built.replay" | grep -v '^started: \|^file: ') ||
        fail "make by $name made another game than the built program"
    rc=0
    cp "$tmp/built.replay" "$dir/built.replay"
    (cd "$dir" && "$@" verify game.replay built.replay) >"$tmp/out" 2>"$tmp/err" || rc=$?
    expect_eq "status of verify by $name" "$rc" 0
    expect_eq "verify by $name" "$(cat "$tmp/out")" "$expected_verified
built.replay: ${expected_verified#game.replay: }"
    [ ! -s "$tmp/err" ] || fail "verify by $name wrote on standard error: $(head -c 300 "$tmp/err")"
    rm "$dir/game.replay" "$dir/built.replay"
}

# first_usage_line DIR COMMAND...: the first line of --usage, run from DIR.
first_usage_line() {
    local dir="$1"
    shift
    (cd "$dir" && "$@" --usage) | head -n 1
}

# runs_game DIR COMMAND...: the game, run from DIR with a fresh HOME and no display
# but SDL's dummy one, is still running after two seconds (its data was found) and ends
# cleanly on SIGTERM, having written its state file.
runs_game() {
    local dir="$1" home="$tmp/home.$RANDOM" rc=0
    shift
    mkdir -p "$home"
    (cd "$dir" && HOME="$home" SDL_VIDEODRIVER=dummy LD_PRELOAD="$fake_mixer" \
        timeout --preserve-status -s TERM 2 "$@" --nosound) >"$tmp/out" 2>"$tmp/err" || rc=$?
    expect_eq "status of a run of $*" "$rc" 0
    [ ! -s "$tmp/err" ] || fail "a run of $* wrote on standard error: $(head -c 300 "$tmp/err")"
    expect_eq "state file size after a run of $*" "$(stat -c %s "$home/.starshards-state" 2>/dev/null || echo none)" 1827
}

# case name | DESTDIR (empty: none) | prefix
cases="staged_usr|$tmp/stage|/usr
prefix_with_blanks||$tmp/pre  fix
staged_both_with_blanks|$tmp/stage dir|/opt/star shards
prefix_with_shell_characters||$tmp/it's \$HOME \"100%\" \`odd\`"

while IFS='|' read -r CHECK_CONTEXT destdir prefix; do
    install_into "$build" "$destdir" "$prefix" || { fail "cmake --install"; continue; }
    root="$destdir$prefix"
    launcher="$root/games/starshards"

    for f in games/starshards lib/games/starshards/starshards \
             games/starshards-replay lib/games/starshards/starshards-replay \
             share/man/man6/starshards-replay.6 \
             share/games/starshards/data/images/redspot-e.bmp \
             share/games/starshards/data/sounds/extralife.wav \
             share/games/starshards/data/music/decision.s3m \
             share/applications/starshards.desktop share/man/man6/starshards.6 \
             share/metainfo/example.greyfern.starshards.metainfo.xml \
             share/icons/hicolor/scalable/apps/starshards.svg \
             share/doc/starshards/README.md share/doc/starshards/LICENSE; do
        [ -f "$root/$f" ] || fail "not installed: $f"
    done
    [ -x "$launcher" ] || fail "the launcher is not executable"
    [ -x "$root/games/starshards-replay" ] || fail "the launcher of starshards-replay is not executable"

    expect_eq "--version from /" "$(cd / && "$launcher" --version)" "$expected_version"

    # The usage text names the program by the path it was called by.
    usage_tail=" {--help | --usage | --version | --copying }"
    expect_eq "usage by full path" "$(first_usage_line / "$launcher")" "Usage: $launcher$usage_tail"
    expect_eq "usage by ./ from games/" "$(first_usage_line "$root/games" ./starshards)" \
        "Usage: ./starshards$usage_tail"
    expect_eq "usage by a relative path" "$(first_usage_line "$root" games/starshards)" \
        "Usage: games/starshards$usage_tail"
    # Found on PATH, a script is handed the path it was found at.
    expect_eq "usage by PATH" \
        "$(cd / && PATH="$root/games:$PATH" starshards --usage | head -n 1)" \
        "Usage: $launcher$usage_tail"
    mkdir -p "$tmp/links"
    ln -sfn "$launcher" "$tmp/links/$CHECK_CONTEXT"
    expect_eq "usage by a symbolic link" "$(first_usage_line / "$tmp/links/$CHECK_CONTEXT")" \
        "Usage: $tmp/links/$CHECK_CONTEXT$usage_tail"

    rc=0
    (cd / && "$launcher" --no-such-option) >"$tmp/out" 2>"$tmp/err" || rc=$?
    expect_eq "status of a bad argument" "$rc" 1
    [ ! -s "$tmp/out" ] || fail "a bad argument wrote on standard output"
    expect_eq "usage on standard error" "$(head -n 1 "$tmp/err")" "Usage: $launcher$usage_tail"

    runs_game / "$launcher"
    runs_game "$root/games" ./starshards
    runs_game / "$tmp/links/$CHECK_CONTEXT"

    replays_from "full path" "$tmp/work/$CHECK_CONTEXT/full" "$root/games/starshards-replay"
    replays_from "./ from games/" "$root/games" ./starshards-replay
    replays_from PATH "$tmp/work/$CHECK_CONTEXT/path" env PATH="$root/games:$PATH" starshards-replay

    # The desktop entry names the launcher where it will stand, under the prefix.
    exec_path="$(desktop_exec_path "$root/share/applications/starshards.desktop")" ||
        fail "Exec= of the desktop entry cannot be read"
    expect_eq "the desktop entry's program" "$exec_path" "$prefix/games/starshards"
    desktop-file-validate "$root/share/applications/starshards.desktop" >"$tmp/validate" 2>&1 ||
        fail "desktop-file-validate: $(cat "$tmp/validate")"
    if [ -z "$destdir" ]; then
        runs_game / "$exec_path"
    fi

    # The manual page names the data directory where it will stand, under the prefix.
    manual="$root/share/man/man6/starshards.6"
    complaints="$(groff -man -Tutf8 -ww -z "$manual" 2>&1)"
    [ -z "$complaints" ] || fail "groff on the manual page: $complaints"
    LC_ALL=C.UTF-8 MANWIDTH=400 man -l "$manual" 2>/dev/null | col -bx >"$tmp/manual.txt"
    grep -qxF "       $prefix/share/games/starshards/data" "$tmp/manual.txt" ||
        fail "the manual page does not name $prefix/share/games/starshards/data"
    grep -qF "LICENSE in $prefix/share/doc/starshards." "$tmp/manual.txt" ||
        fail "the manual page does not name $prefix/share/doc/starshards"
    manual="$root/share/man/man6/starshards-replay.6"
    complaints="$(groff -man -Tutf8 -ww -z "$manual" 2>&1)"
    [ -z "$complaints" ] || fail "groff on the manual page of starshards-replay: $complaints"
    LC_ALL=C.UTF-8 MANWIDTH=400 man -l "$manual" 2>/dev/null | col -bx >"$tmp/manual.txt"
    grep -qxF "       $prefix/share/games/starshards/data" "$tmp/manual.txt" ||
        fail "the manual page of starshards-replay does not name $prefix/share/games/starshards/data"
    echo "checked: $CHECK_CONTEXT"
done <<<"$cases"

finish
