# Harness of the end-to-end cases: an Xvfb of their own, runs of the real program with a
# fresh HOME, key presses and clicks through xdotool, screenshots, and checks.
# Sourced by each case script. It needs:
#   STARSHARDS   the built program
#   E2E_ROOT     the repository root (the program runs there, where data/ is)
#   E2E_BIN      the folder of the helper programs (e2e_statefile, e2e_wm_close, ...)
#   E2E_FAKE_MIXER  the fake mixer device library; every run preloads it, so that no
#                run ever sets the volume of a real "/dev/mixer"
# and, for the cases of a gamepad, E2E_FAKE_JOYSTICK: the fake joystick library; for
# the cases of recordings, STARSHARDS_REPLAY: the built starshards-replay.
# Every case bounds itself: the whole script runs under timeout(1), E2E_LIMIT seconds.
# E2E_KEEP=1 keeps the case's files (screenshots, outputs, state files) also on success.

set -euo pipefail

if [ -z "${E2E_BOUNDED:-}" ]; then
    export E2E_BOUNDED=1
    exec timeout -k 5 "${E2E_LIMIT:-60}" bash "$0" "$@"
fi

: "${STARSHARDS:?set STARSHARDS to the built program}"
: "${E2E_ROOT:?set E2E_ROOT to the repository root}"
: "${E2E_BIN:?set E2E_BIN to the folder of the helper programs}"
: "${E2E_FAKE_MIXER:?set E2E_FAKE_MIXER to the fake mixer library}"

E2E_NAME="$(basename "$0" .sh)${1:+.$1}"
E2E_TMP="$(mktemp -d "${TMPDIR:-/tmp}/starshards-e2e.XXXXXX")"
chmod 755 "$E2E_TMP"          # a run as another user must reach its HOME inside
E2E_HOME="$E2E_TMP/home"
E2E_REPLAYS="$E2E_HOME/.local/share/starshards/replays"
mkdir -p "$E2E_HOME"
E2E_STATE="$E2E_HOME/.starshards-state"   # where the program keeps its state
E2E_START_SECONDS=$SECONDS

XVFB_PID=""
GAME_PID=""
GAME_WIN=""
GAME_RC=""
GAME_RUNS=0
GAME_OUT=""
GAME_ERR=""
E2E_FAILED=0

e2e_log() {
    printf '[%s %2ds] %s\n' "$E2E_NAME" $((SECONDS - E2E_START_SECONDS)) "$*"
}

e2e_cleanup() {
    local rc=$?
    if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        kill -KILL "$GAME_PID" 2>/dev/null || true
        wait "$GAME_PID" 2>/dev/null || true
    fi
    e2e_stop_xvfb
    if [ "$rc" -ne 0 ] || [ "$E2E_FAILED" -ne 0 ] || [ -n "${E2E_KEEP:-}" ]; then
        local f
        for f in "$E2E_TMP"/run*.out "$E2E_TMP"/run*.err; do
            [ -s "$f" ] || continue
            echo "---- $(basename "$f")"
            head -c 4000 "$f"
        done
        echo "the files of this case are kept in $E2E_TMP"
    else
        rm -rf "$E2E_TMP"
    fi
}
trap e2e_cleanup EXIT
trap 'e2e_log "stopped by a signal"; exit 124' TERM INT

e2e_fail() {
    E2E_FAILED=1
    e2e_log "FAIL: $*"
    exit 1
}

# ---- the X server -------------------------------------------------------------

# e2e_start_xvfb [WxHxDEPTH]: an Xvfb on a display number it picks itself.
e2e_start_xvfb() {
    local screen="${1:-640x480x24}" fdfile="$E2E_TMP/display"
    : >"$fdfile"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
        3>"$fdfile" >"$E2E_TMP/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 100); do
        if grep -q '^[0-9]' "$fdfile"; then
            export DISPLAY=":$(head -n 1 "$fdfile")"
            e2e_log "Xvfb $screen on $DISPLAY"
            return 0
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    cat "$E2E_TMP/xvfb.log" >&2
    e2e_fail "Xvfb did not start"
}

e2e_stop_xvfb() {
    if [ -n "$XVFB_PID" ]; then
        kill -TERM "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
}

# ---- runs of the program ------------------------------------------------------

# e2e_start_game [NAME=VALUE...] [-- ARGS...]: starts the program in the repository
# root with the fake mixer, HOME=$E2E_HOME (and no XDG_DATA_HOME, so that its
# recordings go to $E2E_REPLAYS) and the dummy audio driver unless the NAME=VALUE pairs
# say otherwise; its output goes to $GAME_OUT and $GAME_ERR.
# E2E_RUN_AS, when set, is a command prefix (setpriv ...) that the program runs under.
e2e_start_game() {
    local envs=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        envs+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    GAME_RUNS=$((GAME_RUNS + 1))
    GAME_OUT="$E2E_TMP/run$GAME_RUNS.out"
    GAME_ERR="$E2E_TMP/run$GAME_RUNS.err"
    GAME_WIN=""
    GAME_RC=""
    # shellcheck disable=SC2086
    (cd "$E2E_ROOT" && exec env -u XDG_DATA_HOME LD_PRELOAD="$E2E_FAKE_MIXER" HOME="$E2E_HOME" \
        SDL_AUDIODRIVER=dummy "${envs[@]}" ${E2E_RUN_AS:-} "$STARSHARDS" "$@") \
        >"$GAME_OUT" 2>"$GAME_ERR" &
    GAME_PID=$!
    e2e_log "run $GAME_RUNS: $(basename "$STARSHARDS") $* (pid $GAME_PID)"
}

# e2e_start_watch [NAME=VALUE...] -- FILE [OPTIONS...]: starshards-replay watch FILE, run
# as e2e_start_game runs the game (in the repository root: FILE must be absolute).
e2e_start_watch() {
    : "${STARSHARDS_REPLAY:?set STARSHARDS_REPLAY to the built starshards-replay}"
    local envs=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        envs+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    STARSHARDS="$STARSHARDS_REPLAY" e2e_start_game "${envs[@]}" -- watch "$@"
}

# Waits for the window "Starshards" (its caption is set last in start-up) and a frame.
e2e_wait_window() {
    local i
    for i in $(seq 100); do
        GAME_WIN="$(xdotool search --onlyvisible --name '^Starshards$' 2>/dev/null | head -n 1 || true)"
        [ -n "$GAME_WIN" ] && break
        kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the program ended before its window showed"
        sleep 0.1
    done
    [ -n "$GAME_WIN" ] || e2e_fail "no window named Starshards"
    sleep 0.3
}

# e2e_wait_exit [SECONDS]: waits for the program to end; its status goes to GAME_RC.
e2e_wait_exit() {
    local limit="${1:-10}" i
    for i in $(seq $((limit * 10))); do
        kill -0 "$GAME_PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$GAME_PID" 2>/dev/null; then
        e2e_fail "the program did not end within ${limit}s"
    fi
    GAME_RC=0
    wait "$GAME_PID" || GAME_RC=$?
    GAME_PID=""
    e2e_log "the program ended with status $GAME_RC"
}

# ---- input --------------------------------------------------------------------

# Without a window manager, focus the window first and then send to it.
e2e_focus() {
    timeout 5 xdotool windowfocus --sync "$GAME_WIN" || e2e_fail "cannot focus the window"
}

# e2e_key KEY...: one press and release of each key, in turn. A key that ends the
# program (Escape on the title screen) may have its window closed before its release is
# sent, and xdotool then fails with BadWindow: that is the program's doing, judged by the
# case's own checks of its ending, so only a window still there makes a failure here.
e2e_key() {
    e2e_focus
    xdotool key --window "$GAME_WIN" --delay 40 "$@" 2>"$E2E_TMP/xdotool.err" && return 0
    if xwininfo -id "$GAME_WIN" >/dev/null 2>&1; then
        cat "$E2E_TMP/xdotool.err" >&2
        e2e_fail "cannot send the keys $*"
    fi
    e2e_log "the window closed while the keys $* were sent"
}

# e2e_key_alone KEY N: N separate presses of one key, 60 ms apart, and nothing else
# (xdotool adds a Shift_L to a Shift_R).
e2e_key_alone() {
    "$E2E_BIN/e2e_xkey" "$GAME_WIN" "$1" "$2" 60 || e2e_fail "cannot send $1"
}

e2e_keydown() {
    e2e_focus
    xdotool keydown --window "$GAME_WIN" "$1"
}

e2e_keyup() {
    e2e_focus
    xdotool keyup --window "$GAME_WIN" "$1"
}

# e2e_hold KEY SECONDS: holds a key down for a while.
e2e_hold() {
    e2e_keydown "$1"
    sleep "$2"
    e2e_keyup "$1"
}

# e2e_click X Y: a click of the first button at window coordinates.
e2e_click() {
    timeout 5 xdotool mousemove --window "$GAME_WIN" --sync "$1" "$2" || true
    xdotool click 1
}

# ---- screenshots and pixels ---------------------------------------------------

# e2e_shot FILE: the window as it is now (PNG or PPM by the file's extension).
e2e_shot() {
    xwd -id "$GAME_WIN" -silent | convert xwd:- -depth 8 "$1"
}

# e2e_shot_screen FILE: the whole screen, for a window that does not fit on it.
e2e_shot_screen() {
    xwd -root -silent | convert xwd:- -depth 8 "$1"
}

# e2e_count_pixels FILE X0 Y0 X1 Y1 CONDITION: the pixels of the box (bounds
# included) whose r, g, b (0..255) make the awk CONDITION true.
e2e_count_pixels() {
    local file="$1" x0="$2" y0="$3" x1="$4" y1="$5" cond="$6"
    convert "$file" -crop "$((x1 - x0 + 1))x$((y1 - y0 + 1))+$x0+$y0" +repage -depth 8 txt:- |
        awk -F'[()]' '!/^#/ { split($2, c, ","); r = c[1] + 0; g = c[2] + 0; b = c[3] + 0;
                              if ('"$cond"') n++ } END { print n + 0 }'
}

# Green text such as START and CONTINUE: (0, 255, 0).
E2E_GREEN='g >= 200 && r <= 60 && b <= 60'
# Anything brighter than black (a 16-bit screen reads back black as (4, 0, 4)).
E2E_LIT='r + g + b > 30'
# START and CONTINUE on the title screen: the box of each word and its colour, as
# the last arguments of e2e_count_pixels or e2e_await_pixels.
E2E_START=(135 180 185 195 "$E2E_GREEN")
E2E_CONTINUE=(120 200 200 215 "$E2E_GREEN")

# e2e_pixels_differ A B [FUZZ%]: how many pixels two pictures of the same size differ
# in, by more than FUZZ (default 0: exactly).
e2e_pixels_differ() {
    compare -metric AE -fuzz "${3:-0}%" "$1" "$2" null: 2>&1 >/dev/null || true
}

# e2e_off_background FILE: the pixels of a screenshot that are not the background
# (give or take the rounding of a 16-bit display). A game frame is the background with
# lines on it, so it has few.
e2e_off_background() {
    local background="$E2E_TMP/background.png"
    [ -f "$background" ] || convert "$E2E_ROOT/data/images/redspot-e.bmp" -depth 8 "$background"
    e2e_pixels_differ "$1" "$background" 4
}

# e2e_lit_pixels FILE: the pixels that are not black. The title screen clears to black
# and draws lines, so it has few.
e2e_lit_pixels() {
    e2e_count_pixels "$1" 0 0 319 239 "$E2E_LIT"
}

# e2e_await WHAT FILE MIN MAX MEASURE [ARGS...]: takes screenshots into FILE until
# "MEASURE FILE ARGS..." prints a number within MIN..MAX; fails after E2E_AWAIT seconds
# (default 10). The program's pace is no concern: each step waits for what it needs.
# E2E_SHOOTER names the command that takes the screenshots (default e2e_shot).
e2e_await() {
    local what="$1" file="$2" min="$3" max="$4" measure="$5" n=""
    shift 5
    local end=$((SECONDS + ${E2E_AWAIT:-10}))
    while :; do
        "${E2E_SHOOTER:-e2e_shot}" "$file"
        n="$("$measure" "$file" "$@")"
        if [ "$n" -ge "$min" ] && [ "$n" -le "$max" ]; then
            return 0
        fi
        [ "$SECONDS" -lt "$end" ] || e2e_fail "$what: $n is not within $min..$max ($(basename "$file"))"
        sleep 0.1
    done
}

e2e_await_game_frame() {
    e2e_await "a game frame: pixels off the background" "$1" 1 20000 e2e_off_background
}

e2e_await_title_frame() {
    e2e_await "the title screen: lit pixels" "$1" 1 15000 e2e_lit_pixels
}

# e2e_await_pixels WHAT FILE MIN MAX X0 Y0 X1 Y1 CONDITION
e2e_await_pixels() {
    local what="$1" file="$2" min="$3" max="$4"
    shift 4
    e2e_await "$what" "$file" "$min" "$max" e2e_count_pixels "$@"
}

# Whether the program runs on SDL 1.2 on SDL 2 (sdl12-compat), which differs from
# classic SDL 1.2 in the modes it offers and in how a window reaches the screen.
e2e_on_sdl12_compat() {
    local sdl
    sdl="$(ldd "$STARSHARDS" | awk '$1 == "libSDL-1.2.so.0" { print $3 }')"
    [[ "$(readlink -f "$sdl")" == */sdl12-compat/libSDL-1.2.so* ]]
}

# ---- the window on a desktop ----------------------------------------------------

# e2e_window_size: the game window's size, as WxH.
e2e_window_size() {
    xwininfo -id "$GAME_WIN" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

# e2e_await_window_size WHAT WxH: waits (up to 10 s) until the game window has that size.
e2e_await_window_size() {
    local end=$((SECONDS + 10))
    until [ "$(e2e_window_size)" = "$2" ]; do
        [ "$SECONDS" -lt "$end" ] || e2e_fail "$1: the window is $(e2e_window_size), not $2"
        sleep 0.1
    done
}

# Where e2e_shot_frame finds the frame: its scale k and its top-left corner, in the
# window, or on the screen with E2E_FRAME_FROM=screen (a fullscreen mode).
E2E_VIEW=(1 0 0)

# e2e_shot_frame FILE: the frame as it is shown, one pixel for each of its pixels: the
# window's (or the screen's) picture cut to the frame's place and sampled down by k, so
# that the title and game measures above apply to a scaled frame too.
e2e_shot_frame() {
    local k="${E2E_VIEW[0]}" x="${E2E_VIEW[1]}" y="${E2E_VIEW[2]}" from=(-id "$GAME_WIN")
    [ "${E2E_FRAME_FROM:-window}" = screen ] && from=(-root)
    xwd "${from[@]}" -silent |
        convert xwd:- -crop "$((320 * k))x$((240 * k))+$x+$y" +repage -sample 320x240! -depth 8 "$1"
}

# e2e_lit_outside FILE X0 Y0 X1 Y1: the brightest component (0..255) of the picture
# outside the box (bounds included): 0 where everything around the box is black.
e2e_lit_outside() {
    convert "$1" -fill black -draw "rectangle $2,$3 $4,$5" -format '%[fx:int(255 * maxima + 0.5)]' info:
}

# ---- checks -------------------------------------------------------------------

e2e_expect_eq() {
    [ "$2" = "$3" ] || e2e_fail "$1: expected '$3', got '$2'"
}

# e2e_expect_range WHAT VALUE MIN MAX
e2e_expect_range() {
    { [ "$2" -ge "$3" ] && [ "$2" -le "$4" ]; } || e2e_fail "$1: $2 is not within $3..$4"
}

e2e_expect_empty() {
    [ ! -s "$2" ] || e2e_fail "$1 is not empty: $(head -c 400 "$2")"
}

# e2e_expect_clean_exit: the program ends within 10 s, with status 0, having printed nothing.
e2e_expect_clean_exit() {
    e2e_wait_exit 10
    e2e_expect_eq "exit status" "$GAME_RC" 0
    e2e_expect_empty "standard output" "$GAME_OUT"
    e2e_expect_empty "standard error" "$GAME_ERR"
}

# e2e_state_dump FILE: every field of a state file, one "name values..." line each.
e2e_state_dump() {
    "$E2E_BIN/e2e_statefile" dump "$1"
}

# e2e_field DUMP NAME [SLOT COLUMN]: a value from a dump; NAME alone for the single
# fields, NAME SLOT COLUMN for the records (column 1 is the first field of the record).
e2e_field() {
    if [ $# -eq 2 ]; then
        awk -v n="$2" '$1 == n { print $2 }' "$1"
    else
        awk -v n="$2" -v s="$3" -v c="$4" '$1 == n && $2 == s { print $(c + 2) }' "$1"
    fi
}

# e2e_saved_state DUMP: dumps the program's state file into DUMP and checks that it is whole.
e2e_saved_state() {
    e2e_state_dump "$E2E_STATE" >"$1"
    e2e_expect_eq "state file size" "$(e2e_field "$1" size)" 1827
    e2e_expect_eq "state file lines" "$(e2e_field "$1" lines)" ok
}

# ---- recordings -----------------------------------------------------------------

# e2e_one_replay WHAT: the one recording in $E2E_REPLAYS into E2E_REPLAY_FILE; fails
# where the folder holds none or more than one file.
e2e_one_replay() {
    local files=()
    [ -d "$E2E_REPLAYS" ] || e2e_fail "$1: no folder $E2E_REPLAYS"
    mapfile -t files < <(find "$E2E_REPLAYS" -mindepth 1 | sort)
    [ ${#files[@]} -eq 1 ] || e2e_fail "$1: ${#files[@]} files in the recordings' folder: ${files[*]}"
    E2E_REPLAY_FILE="${files[0]}"
}

# e2e_replay_info FILE FIELD: one field of `starshards-replay info FILE`.
e2e_replay_info() {
    "$STARSHARDS_REPLAY" info "$1" | sed -n "s/^$2: //p"
}

# e2e_expect_verified FILE SCORE LEVEL: `starshards-replay verify FILE` says that every
# check holds and the game ends on SCORE and LEVEL, in as many frames as the file's
# header says; it exits with status 0.
e2e_expect_verified() {
    local frames rc=0
    frames="$(e2e_replay_info "$1" frames)"
    "$STARSHARDS_REPLAY" verify "$1" >"$E2E_TMP/verify.out" 2>"$E2E_TMP/verify.err" || rc=$?
    e2e_log "verify: $(cat "$E2E_TMP/verify.out" "$E2E_TMP/verify.err")"
    e2e_expect_eq "verify's line" "$(cat "$E2E_TMP/verify.out")" \
        "$1: score $2, level $3, $frames frames: verified"
    e2e_expect_eq "verify's status" "$rc" 0
    e2e_expect_empty "verify's standard error" "$E2E_TMP/verify.err"
}

e2e_pass() {
    e2e_log "passed"
    exit 0
}
