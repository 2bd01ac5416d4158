#!/usr/bin/env bash
# The installed desktop entry, metainfo, manual pages and icons, staged under a DESTDIR:
# each passes its validator without a warning (and a spoilt copy does not, so that the
# validator is known to look), the manual pages tell what the programs take, and the
# icons are the committed ones at their sizes.
# Usage: installed_files.sh BUILD_DIR ICONS_DIR
set -euo pipefail
source "$(dirname "$0")/install_lib.sh"

build="$1"
icons="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
install_into "$build" "$tmp/stage" /usr
share="$tmp/stage/usr/share"
desktop="$share/applications/starshards.desktop"
metainfo="$share/metainfo/example.greyfern.starshards.metainfo.xml"
manual="$share/man/man6/starshards.6"
replay_manual="$share/man/man6/starshards-replay.6"

check_desktop() {
    desktop-file-validate "$1" 2>&1
}

# Infos (I:) pass; warnings and errors do not.
check_metainfo() {
    local rc=0
    appstreamcli validate --no-net --pedantic "$1" >"$tmp/appstream" 2>&1 || rc=$?
    grep -E '^[EW]:' "$tmp/appstream" || true
    [ "$rc" -eq 0 ] || cat "$tmp/appstream"
}

check_manual() {
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$1" 2>&1 >/dev/null
    groff -man -Tutf8 -ww -z "$1" 2>&1
}

# validator | installed file | a sed script that spoils a copy of it
cases="check_desktop|$desktop|s/^Type=Application/Type=Game/
check_metainfo|$metainfo|s|<name>Starshards</name>||
check_manual|$manual|s/^\\.TP\$/.TPX/
check_manual|$replay_manual|s/^\\.RS\$/.RSX/"

while IFS='|' read -r check file spoil; do
    complaints="$("$check" "$file")"
    [ -z "$complaints" ] || fail "$check $(basename "$file"): $complaints"
    spoilt="$tmp/spoilt.$(basename "$file")"
    sed "$spoil" "$file" >"$spoilt"
    ! cmp -s "$file" "$spoilt" || fail "$check: the spoiling '$spoil' changed nothing"
    [ -n "$("$check" "$spoilt")" ] || fail "$check passes a spoilt $(basename "$file")"
done <<<"$cases"

grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "the desktop entry's categories"
grep -qx 'Icon=starshards' "$desktop" || fail "the desktop entry's icon"
screenshots="$(xmllint --xpath 'count(/component/screenshots/screenshot/image)' "$metainfo")"
[ "$screenshots" = 2 ] || fail "metainfo screenshots: $screenshots, not 2"

# The manual page tells every option the program takes, short and long form together.
for option in f:fullscreen q:nosound h:help v:version u:usage c:copying; do
    grep -qxF ".BR \\-${option%%:*} \", \" \\-\\-${option#*:}" "$manual" ||
        fail "the manual page does not tell -${option%%:*}, --${option#*:}"
done

# The recordings' manual page gives the program's own usage as its synopsis, and each
# page names the other.
LC_ALL=C.UTF-8 MANWIDTH=400 man -l "$replay_manual" 2>/dev/null | col -bx |
    sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/{/^ /s/^ *//p}' >"$tmp/synopsis"
"$build/starshards-replay" --help | sed -n 's/^\(Usage:\)\? *\(starshards-replay .*\)/\2/p' >"$tmp/usage"
[ -s "$tmp/usage" ] || fail "starshards-replay --help gives no usage"
diff -u --label "starshards-replay --help" --label "the synopsis of starshards-replay.6" \
    "$tmp/usage" "$tmp/synopsis" || fail "the synopsis of starshards-replay.6 is not the program's usage"
grep -qxF '.BR starshards\-replay (6).' "$manual" || fail "starshards.6 does not name starshards-replay(6)"
grep -qxF '.BR starshards (6).' "$replay_manual" || fail "starshards-replay.6 does not name starshards(6)"

for size in 32 64 128; do
    png="$share/icons/hicolor/${size}x${size}/apps/starshards.png"
    cmp -s "$png" "$icons/starshards-$size.png" || fail "the ${size}px icon is not the committed one"
    got="$(identify -regard-warnings -format '%m %w %h' "$png" 2>&1)" || true
    [ "$got" = "PNG $size $size" ] || fail "the ${size}px icon reads as: $got"
done
svg="$share/icons/hicolor/scalable/apps/starshards.svg"
cmp -s "$svg" "$icons/starshards.svg" || fail "the SVG icon is not the committed one"
xmllint --noout "$svg" 2>&1 || fail "the SVG icon is not well-formed"
got="$(identify -regard-warnings -format '%w %h' "$svg" 2>&1)" || true
[ "$got" = "128 128" ] || fail "the SVG icon reads as: $got"

finish
