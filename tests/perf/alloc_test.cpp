// No frame of the game or of the title screen allocates, once the first frame has run:
// the real program's start-up with its data files and sound on, then a thousand frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <SDL.h>

#include "game/random.h"
#include "alloc_count.h"
#include "sdl_events.h"
#include "sdl12_compat.h"
#include "game/world.h"
#include "gfx/screen.h"
#include "desktop/display.h"
#include "shell/run.h"
#include "shell/setup.h"
#include "sound/sound.h"
#include "view/beam.h"

namespace {

constexpr int FRAMES = 1000;

// Start-up as the program makes it, once per process: the dummy drivers stand in
// for the display and the sound card, the data files are the tree's own.
void start_up()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char name[] = "starshards";
    char* argv[] = {name, nullptr};
    setup(1, argv);
    // Start-up seeds from the clock; the runs below want the same world every time.
    seed_random(1);
}

// A player who fires, turns, thrusts and steps the volume; over a thousand frames the
// ship dies, rocks split, levels change, and a game ends and another starts.
void play_input(int frame)
{
    const struct {
        int every, at;
        Uint8 type;
        SDLKey key;
    } moves[] = {
        {4,   0, SDL_KEYDOWN, SDLK_SPACE},
        {4,   1, SDL_KEYUP,   SDLK_SPACE},
        {40,  0, SDL_KEYDOWN, SDLK_LEFT },
        {40, 12, SDL_KEYUP,   SDLK_LEFT },
        {55,  5, SDL_KEYDOWN, SDLK_UP   },
        {55, 30, SDL_KEYUP,   SDLK_UP   },
        {70,  3, SDL_KEYDOWN, SDLK_RIGHT},
        {70, 20, SDL_KEYUP,   SDLK_RIGHT},
        {150, 7, SDL_KEYDOWN, SDLK_LSHIFT},
        {150, 8, SDL_KEYDOWN, SDLK_RSHIFT},
    };
    for (const auto& m : moves) {
        if (frame % m.every == m.at) {
            push_key(m.type, m.key);
        }
    }
}

// What a run of frames went through, so that a run that stays quiet is noticed.
struct game_run {
    long allocations;
    int frames;
    int games_ended;
    int best_score;
    int highest_level;
    int deaths;
};

// Shots that hit, a new level, deaths and a game's end: frames of every kind.
bool eventful(const game_run& r)
{
    return r.best_score > 0 && r.highest_level >= 2 && r.deaths >= 3 && r.games_ended >= 1;
}

// From the start of a run into a new game: SPACE ends the title's first frame, and the
// next frame enters the game and runs its first frame.
void into_a_new_game()
{
    world.game_pending = 0;
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    run_frame();
    run_frame();
}

// Allocations made by the frames of the run after the first of a new game, FRAMES of
// them, and more until the run has been eventful (at most ten times as many). A game
// that ends is followed by a new one, entered outside the count: the frames that hand
// over between the screens are not counted.
game_run game_frame_allocations()
{
    game_run r{};
    run = {};
    into_a_new_game();
    for (r.frames = 1; r.frames < FRAMES || (!eventful(r) && r.frames < 10 * FRAMES);) {
        r.frames += 1;
        play_input(r.frames);
        const int was_alive = world.player_alive;
        start_counting_allocations();
        run_frame();
        r.allocations += stop_counting_allocations();
        EXPECT_EQ(run.on, RUN_GAME) << "frame " << r.frames;
        r.deaths += was_alive && !world.player_alive;
        r.best_score = std::max(r.best_score, world.score);
        r.highest_level = std::max(r.highest_level, world.level);
        if (run.ended) {
            r.games_ended += 1;
            run_frame();  // back on the title screen
            into_a_new_game();
        }
    }
    return r;
}

// Allocations made by frames 2..FRAMES of the title screen, with a score to show,
// keys that leave nothing and clicks beside the menu.
long title_frame_allocations()
{
    world.score = 1200;
    world.high = 3400;
    world.game_pending = 1;
    run = {};
    run_frame();
    long seen = 0;
    for (int frame = 2; frame <= FRAMES; ++frame) {
        if (frame % 25 == 0) {
            push_key(SDL_KEYDOWN, SDLK_a);
            push_button(10, 10, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN);
        }
        start_counting_allocations();
        run_frame();
        seen += stop_counting_allocations();
        EXPECT_EQ(run.on, RUN_TITLE);
        EXPECT_FALSE(run.ended) << "the title screen was left in frame " << frame;
    }
    return seen;
}

TEST(Allocations, GameFramesAfterTheFirstAllocateNothing)
{
    // SDL_mixer words a busy moment ("No free channels available") through SDL_SetError,
    // which allocates on SDL 2: the frames' own code is measured on classic SDL.
    if (on_sdl12_compat()) {
        GTEST_SKIP() << "SDL_SetError allocates under sdl12-compat";
    }
    start_up();
    ASSERT_EQ(use_sound, 1) << "the run must play its sounds";
    const game_run r = game_frame_allocations();
    EXPECT_EQ(r.allocations, 0);
    EXPECT_TRUE(eventful(r)) << r.frames << " frames: best score " << r.best_score << ", level "
                             << r.highest_level << ", " << r.deaths << " deaths, "
                             << r.games_ended << " games ended";
}

TEST(Allocations, TitleFramesAfterTheFirstAllocateNothing)
{
    start_up();
    EXPECT_EQ(title_frame_allocations(), 0);
}

// Shown scaled in a larger window, frames allocate nothing either: the frame's own
// surface is made when the window opens. (SDL 2's dummy driver, under SDL 1.2 on
// SDL 2, offers no window larger than its 1024 x 768 desktop.)
TEST(Allocations, FramesShownScaledAllocateNothing)
{
    start_up();
    SDL_Surface* window = open_window(3 * SCREEN_W, 3 * SCREEN_H);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_TRUE(use_surface(window));
    ASSERT_NE(screen, display.surface) << "the frame is shown scaled";
    EXPECT_EQ(title_frame_allocations(), 0);
    if (!on_sdl12_compat()) {  // as above: SDL_SetError allocates there
        EXPECT_EQ(game_frame_allocations().allocations, 0);
    }
    ASSERT_TRUE(use_surface(open_window(SCREEN_W, SCREEN_H)));
}

// The beam look allocates at its set-up for a size only: a frame of segments all over
// the output, drawn a hundred times at two sizes, allocates nothing.
TEST(Allocations, BeamFramesAllocateNothing)
{
    static segment_list frame;
    frame = {};
    frame.over_background = 1;
    for (int i = 0; i < 400; ++i) {
        const int x = (i * 37) % SCREEN_W, y = (i * 53) % SCREEN_H;
        frame.segments[frame.count++] = {x * SEGMENT_UNIT, y * SEGMENT_UNIT, ((x + 20) % SCREEN_W) * SEGMENT_UNIT,
                                         ((y + 11) % SCREEN_H) * SEGMENT_UNIT, {255, 200, 100}, 0};
    }
    std::vector<uint32_t> background(std::size_t(SCREEN_W) * SCREEN_H, 0x336699);
    for (const auto& [w, h] : {std::pair{1280, 960}, std::pair{1000, 600}}) {
        std::vector<uint32_t> out(std::size_t(w) * std::size_t(h));
        for (const pixel_order order : {pixel_order::xrgb, pixel_order::rgba}) {
            beam_setup(w, h, background.data(), order);
            draw_beams(frame, out.data(), w);
            start_counting_allocations();
            for (int i = 0; i < 100; ++i) {
                frame.over_background = i % 2;
                draw_beams(frame, out.data(), w);
            }
            EXPECT_EQ(stop_counting_allocations(), 0) << w << " x " << h;
        }
    }
}

// The counter must see every way of allocating, or a zero above proves nothing.
void* volatile kept;

struct allocation_kind {
    const char* name;
    void (*allocate)();
};

const allocation_kind KINDS[] = {
    {"malloc",        [] { kept = std::malloc(16); std::free(kept); }},
    {"calloc",        [] { kept = std::calloc(4, 4); std::free(kept); }},
    {"realloc",       [] { kept = std::realloc(nullptr, 16); std::free(kept); }},
    {"aligned_alloc", [] { kept = std::aligned_alloc(64, 64); std::free(kept); }},
    {"new",           [] { kept = new int[4]; delete[] static_cast<int*>(kept); }},
    {"new nothrow",   [] { kept = new (std::nothrow) char[8]; delete[] static_cast<char*>(kept); }},
};

TEST(Allocations, TheCounterSeesEveryKindOfAllocation)
{
    for (const allocation_kind& k : KINDS) {
        start_counting_allocations();
        k.allocate();
        EXPECT_EQ(stop_counting_allocations(), 1) << k.name;
    }
}

TEST(Allocations, AnAllocationInsideAFrameIsSeen)
{
    start_up();
    run = {};
    into_a_new_game();
    start_counting_allocations();
    run_frame();
    kept = std::malloc(1);
    std::free(kept);
    EXPECT_EQ(stop_counting_allocations(), 1);
}

} // namespace
