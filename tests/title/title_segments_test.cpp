// The beams of title frames: from the entry, letters flying in through the edges and the
// rock drifting across them, to the name at home with the credits, scores and menu.
#include <cstdlib>

#include <gtest/gtest.h>

#include <SDL.h>

#include "game/random.h"
#include "beam_check.h"
#include "game/world.h"
#include "gfx/segments.h"
#include "pixels.h"
#include "title/title.h"

namespace {

TEST(TitleBeams, EveryFrameFromTheEntryOnAgreesWithItsPixels)
{
    SDL_Surface* const frame = make_surface(4);
    SDL_Surface* const black = make_surface(4);
    ASSERT_NE(black, nullptr) << SDL_GetError();
    fill(black, {0, 0, 0});
    screen = frame;
    reset_world();
    world.score = 4321;
    world.high = 98765;
    world.game_pending = 1;
    seed_random(17);
    title_screen t;
    title_enter(t);

    static const frame_input no_input{};
    constexpr int FRAMES = 200;
    // Letters whose glyph (10 x 20 pixels) reaches past the right or lower edge, where
    // strokes wholly beyond it are drawn wrapped.
    int cut_by_an_edge = 0;
    for (int f = 0; f < FRAMES; ++f) {
        clear_segments();
        ASSERT_FALSE(title_play_frame(t, no_input));
        const beam_agreement a = check_beams(frame, black);
        ASSERT_EQ(a.faults, "") << "frame " << f;
        ASSERT_GT(a.lit, 0) << "frame " << f;
        EXPECT_EQ(frame_segments.over_background, 0) << "the title screen is drawn on black";
        for (const title_letter& l : t.letters) {
            cut_by_an_edge += l.x + 10 >= SCREEN_W || l.y + 20 >= SCREEN_H ? 1 : 0;
        }
        title_end_frame(t);
    }
    EXPECT_GT(cut_by_an_edge, 0) << "letters flew through the edges";
    EXPECT_EQ(t.letters_home, TITLE_LETTERS);
    EXPECT_EQ(t.rock_divisor, 1);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(black);
}

} // namespace
