#!/usr/bin/env bash
# starshards-replay watch shows a recording as the game drew it: a game made with
# `starshards-replay make` from a script of keys, turned, thrust, fired and flown into
# the rocks to its GAME OVER, watched in a window at twice the frame's size. A frame
# shown while Space pauses, and the last frame, which stands until a key, are each,
# pixel for pixel, a frame that the game's own drawing makes of the recording (the last
# one its last); the picture stands still while paused and moves again after; a key at
# the end and Escape in the middle each end the watching with status 0. A file that is
# no playable recording is refused in one line, status 1, and no window is opened.
# The X server's depth is the argument: 24 (a 32-bit surface) or 16 (a 16-bit one).
source "$(dirname "$0")/lib.sh"

xdepth="${1:?24 or 16}"
display_rounding=()
case "$xdepth" in
24) surface_depth=32 ;;
16) surface_depth=16 ;;
*)  e2e_fail "no surface depth known for an X server of depth $xdepth" ;;
esac
if [ "$xdepth" = 16 ] && e2e_on_sdl12_compat; then
    display_rounding=(565)
fi

recording="$E2E_TMP/into-the-rocks.replay"
cat >"$E2E_TMP/into-the-rocks.keys" <<'KEYS'
# Turn, thrust, fire twice, then fly into the rocks with Return held, turning.
5 press left
20 release left
25 press up
40 release up
45 press space
46 release space
60 press space
61 release space
70 press up
70 press return
70 press right
5000 release up
KEYS
"$STARSHARDS_REPLAY" make --seed 7 --keys "$E2E_TMP/into-the-rocks.keys" "$recording" ||
    e2e_fail "starshards-replay make"
e2e_expect_eq "the made game's end" "$(e2e_replay_info "$recording" state)" over
frames="$(e2e_replay_info "$recording" frames)"
e2e_log "the recording: $frames frames"

# shots_equal A B: whether two screenshots are the same, pixel for pixel.
shots_equal() {
    [ "$(e2e_pixels_differ "$1" "$2")" = 0 ]
}

# await_standing WHAT NAME: waits until two screenshots half a second apart are the
# same; the second is NAME.ppm.
await_standing() {
    local end=$((SECONDS + ${E2E_AWAIT:-10})) n=0
    e2e_shot "$E2E_TMP/$2-0.ppm"
    while :; do
        sleep 0.5
        n=$((n + 1))
        e2e_shot "$E2E_TMP/$2-$n.ppm"
        if shots_equal "$E2E_TMP/$2-$((n - 1)).ppm" "$E2E_TMP/$2-$n.ppm"; then
            cp "$E2E_TMP/$2-$n.ppm" "$E2E_TMP/$2.ppm"
            return 0
        fi
        [ "$SECONDS" -lt "$end" ] || e2e_fail "$1: the picture does not stand still"
    done
}

e2e_start_xvfb "800x600x$xdepth"
E2E_VIEW=(2 0 0)
E2E_SHOOTER=e2e_shot_frame

# ---- watched to its end, paused on the way -------------------------------------------
e2e_start_watch -- "$recording"
e2e_wait_window
e2e_expect_eq "the window's size" "$(e2e_window_size)" 640x480
e2e_await_game_frame "$E2E_TMP/frame-1.ppm"
e2e_shot "$E2E_TMP/playing-1.ppm"
sleep 0.5
e2e_shot "$E2E_TMP/playing-2.ppm"
! shots_equal "$E2E_TMP/playing-1.ppm" "$E2E_TMP/playing-2.ppm" || e2e_fail "the recording does not play"

e2e_key space
await_standing "paused" paused
sleep 1
e2e_shot "$E2E_TMP/paused-later.ppm"
shots_equal "$E2E_TMP/paused.ppm" "$E2E_TMP/paused-later.ppm" || e2e_fail "the picture moved while paused"

e2e_key space
sleep 0.5
e2e_shot "$E2E_TMP/resumed.ppm"
! shots_equal "$E2E_TMP/paused-later.ppm" "$E2E_TMP/resumed.ppm" || e2e_fail "Space did not resume the watching"

E2E_AWAIT=40 await_standing "the end" last
sleep 1
e2e_shot "$E2E_TMP/last-later.ppm"
shots_equal "$E2E_TMP/last.ppm" "$E2E_TMP/last-later.ppm" || e2e_fail "the last frame does not stand"
kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the watching ended before a key"

(cd "$E2E_ROOT" && "$E2E_BIN/e2e_replay_frames" "$recording" "$surface_depth" "$E2E_TMP/drawn-last.ppm" \
    "${display_rounding[@]}" --view "${E2E_VIEW[@]}" "$E2E_TMP/paused.ppm" "$E2E_TMP/last.ppm") \
    >"$E2E_TMP/frames.txt" || { cat "$E2E_TMP/frames.txt"; e2e_fail "the recording cannot be drawn"; }
cat "$E2E_TMP/frames.txt"
e2e_expect_eq "frames drawn" "$(e2e_field "$E2E_TMP/frames.txt" frames)" "$frames"
# The last frame: the field, the score and GAME OVER over the background.
e2e_expect_range "pixels of the last frame over the background" \
    "$(e2e_field "$E2E_TMP/frames.txt" last_drawn)" 1000 76800
e2e_expect_range "the frame shown while paused" \
    "$(e2e_field "$E2E_TMP/frames.txt" "$E2E_TMP/paused.ppm")" 1 "$((frames - 1))"
e2e_expect_eq "the frame shown at the end" "$(e2e_field "$E2E_TMP/frames.txt" "$E2E_TMP/last.ppm")" "$frames"

e2e_key space
e2e_expect_clean_exit

# ---- Escape in the middle ---------------------------------------------------------------
e2e_start_watch -- "$recording"
e2e_wait_window
e2e_await_game_frame "$E2E_TMP/frame-2.ppm"
e2e_key Escape
e2e_expect_clean_exit

# ---- files that cannot be watched -----------------------------------------------------------
: >"$E2E_TMP/empty.replay"
echo "not a recording" >"$E2E_TMP/text.replay"
head -c 100 "$recording" >"$E2E_TMP/cut.replay"
# The rules' identity is the 8 bytes after the magic, the format and the generator.
cp "$recording" "$E2E_TMP/other-rules.replay"
printf '\x5a' | dd of="$E2E_TMP/other-rules.replay" bs=1 seek=12 conv=notrunc status=none
for file in empty text cut other-rules missing; do
    path="$E2E_TMP/$file.replay"
    rc=0
    (cd "$E2E_ROOT" && env -u XDG_DATA_HOME LD_PRELOAD="$E2E_FAKE_MIXER" HOME="$E2E_HOME" \
        SDL_AUDIODRIVER=dummy "$E2E_BIN/e2e_windows_made" "$E2E_TMP/windows" \
        "$STARSHARDS_REPLAY" watch "$path") >"$E2E_TMP/refused.out" 2>"$E2E_TMP/refused.err" || rc=$?
    e2e_log "$(cat "$E2E_TMP/refused.out")"
    e2e_expect_eq "status of watching $file" "$rc" 1
    e2e_expect_eq "lines printed for $file" "$(wc -l <"$E2E_TMP/refused.out")" 1
    [[ "$(cat "$E2E_TMP/refused.out")" == "$path: not a replay: "?* ]] ||
        e2e_fail "what watch says of $file: $(cat "$E2E_TMP/refused.out")"
    e2e_expect_empty "standard error of watching $file" "$E2E_TMP/refused.err"
    e2e_expect_eq "windows opened for $file" "$(cat "$E2E_TMP/windows")" 0
done
e2e_expect_eq "what watch says of a missing file" "$(cat "$E2E_TMP/refused.out")" \
    "$E2E_TMP/missing.replay: not a replay: No such file or directory"

e2e_pass
