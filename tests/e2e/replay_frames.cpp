// Plays a recording with the game's own drawing into a surface like the window's, and
// finds the frames that screenshots of starshards-replay watch show.
//
//   e2e_replay_frames RECORDING DEPTH LAST.ppm [565] [--view K X Y] [SHOT.ppm...]
//
// Run from the repository root (the background comes from data/), on SDL's dummy video
// driver, with no sound. DEPTH is the depth of the watching window's surface. Every frame
// of the recording is drawn as the game draws it; LAST.ppm is the last. Prints "frames F"
// (the frames played), "last_drawn M" (the last frame's pixels that are not plain
// background) and, for each SHOT, "SHOT N": the first frame, counted from 1, that the
// shot shows pixel for pixel at the precision of that surface, or 0 where it shows none.
// --view and 565 are those of e2e_still_world. Exits 1 when the recording does not
// verify as it plays.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "game/loop.h"
#include "gfx/segments.h"
#include "gfx/screen.h"
#include "record/play.h"
#include "record/recording.h"
#include "sound/sound.h"

#include "frames.h"

namespace {

// Too large for the stack: every frame's input and every check of the longest game.
recording watched;

bool read_recording_file(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::perror(path);
        return false;
    }
    std::vector<uint8_t> bytes(recording_file_limit() + 1);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (const char* bad = decode_recording(bytes.data(), n, watched)) {
        std::fprintf(stderr, "%s: %s\n", path, bad);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool on_565 = false;
    frame_view view;
    std::vector<const char*> shot_paths;
    bool usage_ok = argc >= 4;
    for (int i = 4; i < argc && usage_ok; ++i) {
        if (std::strcmp(argv[i], "565") == 0) {
            on_565 = true;
        } else if (std::strcmp(argv[i], "--view") == 0 && i + 3 < argc) {
            view = {std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3])};
            usage_ok = view.k >= 1;
            i += 3;
        } else {
            shot_paths.push_back(argv[i]);
        }
    }
    if (!usage_ok) {
        std::fprintf(stderr, "usage: %s RECORDING DEPTH LAST.ppm [565] [--view K X Y] [SHOT.ppm...]\n", argv[0]);
        return 2;
    }
    const int depth = std::atoi(argv[2]);
    if (!read_recording_file(argv[1])) {
        return 1;
    }
    std::vector<picture> shots(shot_paths.size());
    for (size_t i = 0; i < shots.size(); ++i) {
        if (!read_ppm(shot_paths[i], shots[i])) {
            return 1;
        }
    }

    if (!open_game_surface(depth)) {
        return 1;
    }
    use_sound = 0;
    for (const picture& shot : shots) {
        if (!view_fits(picture{SCREEN_W, SCREEN_H, {}}, shot, view)) {
            std::fprintf(stderr, "a screenshot of %dx%d does not hold the frame at %d from %d,%d\n", shot.w,
                         shot.h, view.k, view.x, view.y);
            return 1;
        }
    }

    const match how = on_565 ? match::near_565 : match::in_format;
    std::vector<int32_t> shown_at(shots.size(), 0);
    replay_player p;
    replay_begin(p, watched);
    picture frame;
    while (p.status == REPLAY_PLAYING) {
        frame_input in;
        replay_input(p, in);
        clear_segments();
        game_frame(p.loop, in);
        replay_frame_done(p);
        frame = surface_picture(screen);
        for (size_t i = 0; i < shots.size(); ++i) {
            if (shown_at[i] == 0 && shows_frame(frame, shots[i], view, how, screen->format)) {
                shown_at[i] = p.played;
            }
        }
    }
    if (p.status != REPLAY_VERIFIED) {
        std::fprintf(stderr, "%s: does not verify: status %d at frame %d\n", argv[1], p.status, p.played);
        return 1;
    }
    if (!write_ppm(argv[3], frame)) {
        return 1;
    }
    std::printf("frames %d\n", p.played);
    std::printf("last_drawn %ld\n", count_drawn(screen, bkgd));
    for (size_t i = 0; i < shots.size(); ++i) {
        std::printf("%s %d\n", shot_paths[i], shown_at[i]);
    }
    SDL_Quit();
    return 0;
}
