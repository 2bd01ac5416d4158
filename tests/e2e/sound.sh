#!/usr/bin/env bash
# Sound through SDL's disk audio driver, which writes the mixed output to a file.
#   disk: silent on the first title screen, music once a game is entered, and the music
#         still playing back on the title screen;
#   off:  with "--nosound" no audio device is opened at all (the file never appears) and
#         no sound or music file is read.
source "$(dirname "$0")/lib.sh"

mode="${1:?disk or off}"
audio="$E2E_TMP/audio.raw"
opens="$E2E_TMP/opens.log"
args=()
[ "$mode" = off ] && args=(--nosound)

audio_size() { stat -c %s "$audio"; }

# nonzero_bytes FROM TO: the bytes of the audio file in [FROM, TO) that are not 0;
# silence in signed 16-bit samples is all zero bytes.
nonzero_bytes() {
    tail -c +$(($1 + 1)) "$audio" | head -c $(($2 - $1)) | tr -d '\000' | wc -c
}

# listen SECONDS NAME: lets the program play for a while, then checks that the audio
# file grew by at least a quarter of that time (22050 Hz, 4 bytes a frame) and sets
# NAME to the number of nonzero bytes in what was added.
listen() {
    local from to
    from="$(audio_size)"
    sleep "$1"
    to="$(audio_size)"
    e2e_expect_range "audio bytes written in ${1}s" $((to - from)) \
        "$(awk -v s="$1" 'BEGIN { print int(s * 22050 * 4 / 4) }')" 100000000
    printf -v "$2" '%s' "$(nonzero_bytes "$from" "$to")"
    e2e_log "audio bytes $from..$to: ${!2} not zero"
}

e2e_start_xvfb
e2e_start_game SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" SDL_DISKAUDIODELAY=20 \
    FAKE_MIXER_OPEN_LOG="$opens" -- "${args[@]}"
e2e_wait_window

if [ "$mode" = disk ]; then
    [ -f "$audio" ] || e2e_fail "the disk audio device was not opened"
    listen 1.5 title_sound
    e2e_expect_eq "nonzero audio bytes on the first title screen" "$title_sound" 0
    e2e_key space
    e2e_await_game_frame "$E2E_TMP/game.png"
    listen 1.5 game_sound
    e2e_expect_range "nonzero audio bytes in the game" "$game_sound" 1000 100000000
    e2e_key Escape
    e2e_await_pixels "CONTINUE back on the title" "$E2E_TMP/title.png" 20 600 "${E2E_CONTINUE[@]}"
    listen 1.5 title_music
    e2e_expect_range "nonzero audio bytes back on the title" "$title_music" 1000 100000000
else
    e2e_await_title_frame "$E2E_TMP/title-1.png"
    e2e_key space
    e2e_await_game_frame "$E2E_TMP/game.png"
    sleep 0.5
    e2e_key Escape
    e2e_await_title_frame "$E2E_TMP/title-2.png"
fi

e2e_key Escape
e2e_wait_exit 10
e2e_expect_eq "exit status" "$GAME_RC" 0
e2e_expect_empty "standard output" "$GAME_OUT"
grep -q 'Error\|could not set up audio' "$GAME_ERR" && e2e_fail "start-up complained: $(cat "$GAME_ERR")"

sound_files="$(grep -c '^data/sounds/\|^data/music/' "$opens" || true)"
if [ "$mode" = disk ]; then
    e2e_expect_eq "sound and music files opened" "$sound_files" 10
else
    [ ! -e "$audio" ] || e2e_fail "an audio device was opened despite --nosound"
    e2e_expect_eq "sound and music files opened" "$sound_files" 0
    e2e_expect_empty "standard error" "$GAME_ERR"
fi

e2e_pass
