// The run, frame by frame on the tests' own platform: the input taken from SDL's queue and
// what the platform makes of it, the hand-overs between the title screen and the game after
// a shown and paced frame, the pointer asked for, and the end of the run.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "game/random.h"
#include "case_name.h"
#include "fake_platform.h"
#include "fixture.h"
#include "game/world.h"
#include "gfx/segments.h"
#include "pixels.h"
#include "sdl_events.h"
#include "record/play.h"
#include "record/recorder.h"
#include "shell/run.h"
#include "sound/sound.h"

namespace {

constexpr rgb_color MAGENTA = {255, 0, 255};  // a colour neither screen draws
constexpr rgb_color MENU_GREEN = {0, 255, 0};

int count_in_rows(int y0, int y1, rgb_color c)
{
    const Uint32 value = map_color(screen, c);
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            n += read_pixel(screen, x, y) == value ? 1 : 0;
        }
    }
    return n;
}

int bullets_in_flight()
{
    int n = 0;
    for (const bullet_rec& b : world.bullets) {
        n += b.timer > 0 ? 1 : 0;
    }
    return n;
}

// The pointer as the shell last asked for it: "pointer shown", "pointer hidden", or "".
std::string pointer()
{
    for (auto call = fake_calls.rbegin(); call != fake_calls.rend(); ++call) {
        if (call->rfind("pointer ", 0) == 0) {
            return *call;
        }
    }
    return "";
}

// What the platform makes of every event, in the cases that set it.
platform_event the_report;

platform_event report_every_event(const SDL_Event&)
{
    return the_report;
}

// The platform's report that the player left (SDL's focus events), every other event
// the shell's.
platform_event left_on_focus_events(const SDL_Event& event)
{
    return {event.type == SDL_ACTIVEEVENT ? PLATFORM_LEFT : PLATFORM_NOT_MINE, 0, 0};
}

// A hand-made world at rest with a game pending, a rock far from the ship so that the
// field is never cleared, and a run about to start on a platform that takes no event,
// keeps its display and whose clock stands still but for the sleeps.
class RunTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        place_rock(14, 20, 200, 1);
        run = {};
        fake_calls.clear();
        fake_take_event = nullptr;
        fake_display_lost = false;
        fake_now = 1000;
        fake_sleeps.clear();
    }

    // From the start of a run into the game, continuing the pending world: the title's
    // first frame takes SPACE, the next frame enters the game and runs its first frame.
    void enter_game()
    {
        push_key(SDL_KEYDOWN, SDLK_SPACE);
        ASSERT_TRUE(run_frame());
        ASSERT_EQ(run.on, RUN_TITLE);
        ASSERT_TRUE(run.ended);
        ASSERT_TRUE(run_frame());
        ASSERT_EQ(run.on, RUN_GAME);
        ASSERT_EQ(run.game.frame_count, 1);
    }
};

// ---- input -------------------------------------------------------------------

TEST_F(RunTest, ReadInputTakesEveryQueuedEventInOrder)
{
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    push_button(150, 185, SDL_BUTTON_RIGHT, SDL_MOUSEBUTTONDOWN);
    push_quit();
    push_key(SDL_KEYUP, SDLK_LEFT);
    frame_input in{};
    read_input(in);
    ASSERT_EQ(in.count, 4);
    EXPECT_EQ(in.events[0].kind, INPUT_PRESS);
    EXPECT_EQ(in.events[0].key, KEY_LEFT);
    EXPECT_EQ(in.events[1].kind, INPUT_CLICK);
    EXPECT_EQ(in.events[1].x, 150);
    EXPECT_EQ(in.events[1].y, 185);
    EXPECT_EQ(in.events[2].kind, INPUT_QUIT);
    EXPECT_EQ(in.events[3].kind, INPUT_RELEASE);
    EXPECT_EQ(in.events[3].key, KEY_LEFT);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0) << "events left in the queue";

    read_input(in);
    EXPECT_EQ(in.count, 0) << "nothing queued, nothing taken";
}

TEST_F(RunTest, AGameFrameTakesEveryEventQueuedSinceTheLastFrame)
{
    enter_game();
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    push_key(SDL_KEYDOWN, SDLK_UP);
    ASSERT_TRUE(run_frame());
    EXPECT_EQ(bullets_in_flight(), 2);
    EXPECT_EQ(run.game.left_held, 1);
    EXPECT_EQ(run.game.up_held, 1);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0) << "events left in the queue";
}

// ---- what the platform makes of the events -----------------------------------------

// Space pressed (or a click pushed) on the title screen or in the game, and what the
// platform reports for it: the screen sees what the platform leaves to the shell, at the
// frame's pixel the platform gives, and a frame that left the platform without a display
// ends the run after its other events.
struct report_case {
    const char* name;
    bool in_game;
    bool click;              // a left click far off the frame in place of Space
    platform_event report;   // for every event of the frame
    bool display_lost;
    bool ended;              // the frame ended its screen
    int bullets;             // in flight after the frame
    int pending;             // the game pending after the frame
    int on_next;             // run_screen after the next hand-over
};

constexpr report_case REPORTS[] = {
    // name                        game   click  report                       lost   ended  shots pend next
    {"title: the shell's",         false, false, {PLATFORM_NOT_MINE, 0, 0},   false, true,  0,    1,   RUN_GAME},
    {"title: taken",               false, false, {PLATFORM_TAKEN, 0, 0},      false, false, 0,    1,   RUN_TITLE},
    {"title: left",                false, false, {PLATFORM_LEFT, 0, 0},       false, false, 0,    1,   RUN_TITLE},
    {"title: keys lost",           false, false, {PLATFORM_KEYS_LOST, 0, 0},  false, false, 0,    1,   RUN_TITLE},
    {"title: click on START",      false, true,  {PLATFORM_CLICK, 150, 185},  false, true,  0,    0,   RUN_GAME},
    {"title: click on CONTINUE",   false, true,  {PLATFORM_CLICK, 150, 205},  false, true,  0,    1,   RUN_GAME},
    {"title: click on no item",    false, true,  {PLATFORM_CLICK, 10, 10},    false, false, 0,    1,   RUN_TITLE},
    {"title: closed",              false, false, {PLATFORM_CLOSED, 0, 0},     false, true,  0,    1,   RUN_OVER},
    {"title: display lost",        false, false, {PLATFORM_NOT_MINE, 0, 0},   true,  true,  0,    1,   RUN_OVER},
    {"game: the shell's",          true,  false, {PLATFORM_NOT_MINE, 0, 0},   false, false, 1,    1,   RUN_GAME},
    {"game: taken",                true,  false, {PLATFORM_TAKEN, 0, 0},      false, false, 0,    1,   RUN_GAME},
    {"game: left",                 true,  false, {PLATFORM_LEFT, 0, 0},       false, true,  0,    1,   RUN_TITLE},
    {"game: keys lost",            true,  false, {PLATFORM_KEYS_LOST, 0, 0},  false, false, 0,    1,   RUN_GAME},
    {"game: closed",               true,  false, {PLATFORM_CLOSED, 0, 0},     false, true,  0,    1,   RUN_OVER},
    {"game: display lost",         true,  false, {PLATFORM_NOT_MINE, 0, 0},   true,  true,  1,    1,   RUN_OVER},
};

class PlatformReport : public RunTest, public testing::WithParamInterface<report_case> {};

INSTANTIATE_TEST_SUITE_P(Cases, PlatformReport, testing::ValuesIn(REPORTS), case_name());

TEST_P(PlatformReport, TheScreenSeesWhatThePlatformLeavesToTheShell)
{
    const report_case& c = GetParam();
    if (c.in_game) {
        enter_game();
    } else {
        ASSERT_TRUE(run_frame());  // the title's first frame, with nothing pressed
    }
    ASSERT_FALSE(run.ended);
    the_report = c.report;
    fake_take_event = report_every_event;
    fake_display_lost = c.display_lost;
    if (c.click) {
        push_button(900, 700, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN);
    } else {
        push_key(SDL_KEYDOWN, SDLK_SPACE);
    }
    ASSERT_TRUE(run_frame());
    EXPECT_EQ(run.ended != 0, c.ended);
    EXPECT_EQ(bullets_in_flight(), c.bullets);
    EXPECT_EQ(world.game_pending, c.pending);
    fake_take_event = nullptr;
    fake_display_lost = false;
    EXPECT_EQ(run_frame(), c.on_next != RUN_OVER);
    EXPECT_EQ(run.on, c.on_next);
}

// ---- the title screen's end ------------------------------------------------------

struct title_end_case {
    const char* name;
    void (*push)();
    int pending;
    int result;
    int pending_after;
    std::vector<std::string> next_frame;  // the platform's calls in the frame after
};

const std::vector<std::string> ENTERED_CONTINUED = {"music", "pointer hidden", "show"};
const std::vector<std::string> ENTERED_NEW = {"game begun", "music", "pointer hidden", "show"};

const title_end_case TITLE_ENDS[] = {
    {"SPACE",          [] { push_key(SDL_KEYDOWN, SDLK_SPACE); },                        1, 0, 1, ENTERED_CONTINUED},
    {"click START",    [] { push_button(150, 185, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN); }, 1, 0, 0, ENTERED_NEW},
    {"click CONTINUE", [] { push_button(150, 205, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN); }, 1, 0, 1, ENTERED_CONTINUED},
    {"Escape",         [] { push_key(SDL_KEYDOWN, SDLK_ESCAPE); },                       0, 1, 0, {}},
    {"quit request",   [] { push_quit(); },                                              1, 1, 1, {}},
};

class TitleEnd : public RunTest, public testing::WithParamInterface<title_end_case> {};

INSTANTIATE_TEST_SUITE_P(Cases, TitleEnd, testing::ValuesIn(TITLE_ENDS), case_name());

TEST_P(TitleEnd, TheTitleEndsAfterADrawnShownAndPacedFrame)
{
    const title_end_case& c = GetParam();
    world.game_pending = c.pending;
    SDL_FillRect(screen, nullptr, map_color(screen, MAGENTA));
    c.push();
    ASSERT_TRUE(run_frame());
    pace(run.frame_start);
    EXPECT_EQ(run.on, RUN_TITLE);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.title.result, c.result);
    EXPECT_EQ(world.game_pending, c.pending_after);
    EXPECT_EQ(fake_calls, (std::vector<std::string>{"pointer shown", "show", "sleep 20"}))
        << "the title's frame is shown and paced before anything is handed over";
    EXPECT_EQ(count_in_rows(0, SCREEN_H - 1, MAGENTA), 0) << "the title clears the screen";
    EXPECT_GT(count_in_rows(180, 196, MENU_GREEN), 0) << "and draws its menu";

    // The next frame is the game's first, entered before it is run, or there is none.
    fake_calls.clear();
    EXPECT_EQ(run_frame(), c.result == 0);
    EXPECT_EQ(run.on, c.result == 0 ? RUN_GAME : RUN_OVER);
    EXPECT_EQ(fake_calls, c.next_frame);
}

// Escape comes 300 ms into the run: until then the title screen goes on by itself, a
// shown and paced frame at a time.
TEST_F(RunTest, TheTitleRunsPacedFramesUntilInputArrives)
{
    const uint32_t start = fake_now;
    int frames = 0;
    int shown = 0;
    while (run_frame() && frames < 100) {
        ++frames;
        pace(run.frame_start);
        if (fake_now - start == 300) {
            push_key(SDL_KEYDOWN, SDLK_ESCAPE);
        }
    }
    for (const std::string& call : fake_calls) {
        shown += call == "show" ? 1 : 0;
    }
    EXPECT_EQ(frames, 300 / FRAME_MS + 1) << "the frame after Escape is the title's last";
    EXPECT_EQ(shown, frames);
    EXPECT_EQ(fake_sleeps, std::vector<uint32_t>(static_cast<size_t>(frames), FRAME_MS));
    EXPECT_EQ(run.title.title_frame, frames) << "one title frame per frame of the run";
    EXPECT_EQ(run.on, RUN_OVER);
}

// ---- the game's end --------------------------------------------------------------

struct game_end_case {
    const char* name;
    bool escape;
    bool quit;
    bool game_over;
    int score, high;
    bool run_goes_on;
    int expect_pending;
    int expect_high;
};

constexpr game_end_case GAME_ENDS[] = {
    // name                escape quit   over   score high  on     pend high
    {"escape",              true,  false, false, 500,  300,  true,  1,  500},
    {"quit request",        false, true,  false, 100,  300,  false, 1,  300},
    {"escape and quit",     true,  true,  false, 300,  300,  false, 1,  300},
    {"game over",           false, false, true,  800,  900,  true,  0,  900},
    {"game over and quit",  false, true,  true,  950,  900,  false, 0,  950},
};

class GameEnd : public RunTest, public testing::WithParamInterface<game_end_case> {};

INSTANTIATE_TEST_SUITE_P(Cases, GameEnd, testing::ValuesIn(GAME_ENDS), case_name());

TEST_P(GameEnd, TheGameEndsAfterOnePacedFrameByEscapeQuitOrGameOver)
{
    const game_end_case& c = GetParam();
    world.score = c.score;
    world.high = c.high;
    if (c.game_over) {
        world.player_alive = 0;
        world.lives = 0;
        world.player_die_timer = 2;  // the game's first frame lowers it to 1, the next ends it
    }
    enter_game();
    if (c.escape) {
        push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    }
    if (c.quit) {
        push_quit();
    }
    fake_calls.clear();
    ASSERT_TRUE(run_frame());
    pace(run.frame_start);
    EXPECT_EQ(fake_calls, (std::vector<std::string>{"show", "sleep 20"}))
        << "the game's last frame is shown and paced before anything is handed over";
    EXPECT_EQ(run.on, RUN_GAME);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.game.frame_count, 2);

    EXPECT_EQ(run_frame(), c.run_goes_on);
    EXPECT_EQ(run.on, c.run_goes_on ? RUN_TITLE : RUN_OVER);
    EXPECT_EQ(pointer(), c.run_goes_on ? "pointer shown" : "pointer hidden");
    EXPECT_EQ(world.high, c.expect_high);
    if (c.run_goes_on) {
        EXPECT_EQ(run.title.title_frame, 1) << "a fresh title screen";
        EXPECT_EQ(count_in_rows(200, 216, MENU_GREEN) > 0, c.expect_pending == 1)
            << "CONTINUE shows while the game is pending";
    } else {
        EXPECT_FALSE(run_frame()) << "an ended run stays ended";
    }
    EXPECT_EQ(world.game_pending, c.expect_pending);
}

// ---- the pointer -------------------------------------------------------------------

// The shell asks for the pointer over the title screen, whose menu is clicked, and not in
// the game; whether a pointer can show at all is the platform's.
TEST_F(RunTest, ThePointerIsAskedForOverTheTitleScreenOnly)
{
    ASSERT_TRUE(run_frame());
    EXPECT_EQ(pointer(), "pointer shown") << "on the title screen";

    push_key(SDL_KEYDOWN, SDLK_SPACE);
    ASSERT_TRUE(run_frame());
    ASSERT_TRUE(run_frame());
    ASSERT_EQ(run.on, RUN_GAME);
    EXPECT_EQ(pointer(), "pointer hidden") << "in the game";

    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    ASSERT_TRUE(run_frame());
    ASSERT_TRUE(run_frame());
    ASSERT_EQ(run.on, RUN_TITLE);
    EXPECT_EQ(pointer(), "pointer shown") << "back on the title screen";
}

// ---- hand-overs ----------------------------------------------------------------------

TEST_F(RunTest, EachScreenIsEnteredAfreshAfterTheOtherEnds)
{
    seed_random(5);
    enter_game();
    EXPECT_EQ(world.game_pending, 1);
    // The continued world: nothing was reset on entry.
    EXPECT_EQ(world.lives, 3);
    EXPECT_EQ(world.asteroids[14].alive, 1);

    push_key(SDL_KEYDOWN, SDLK_LEFT);
    ASSERT_TRUE(run_frame());
    EXPECT_EQ(run.game.left_held, 1);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    ASSERT_TRUE(run_frame());
    ASSERT_TRUE(run_frame());
    ASSERT_EQ(run.on, RUN_TITLE);
    EXPECT_EQ(run.title.title_frame, 1);
    EXPECT_FALSE(run.ended);

    // A second game: the key flags and the frame count start again.
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    ASSERT_TRUE(run_frame());
    EXPECT_EQ(run.title.title_frame, 2) << "the counters move on between frames";
    ASSERT_TRUE(run_frame());
    ASSERT_EQ(run.on, RUN_GAME);
    EXPECT_EQ(run.game.frame_count, 1);
    EXPECT_EQ(run.game.left_held, 0);
}

// ---- the pad, the focus and the volume level ---------------------------------------

bool push_pad(Uint8 type, int number, int value = 0)
{
    SDL_Event e{};
    e.type = type;
    switch (type) {
    case SDL_JOYAXISMOTION:
        e.jaxis.axis = static_cast<Uint8>(number);
        e.jaxis.value = static_cast<Sint16>(value);
        break;
    case SDL_JOYHATMOTION:
        e.jhat.hat = static_cast<Uint8>(number);
        e.jhat.value = static_cast<Uint8>(value);
        break;
    default:
        e.jbutton.button = static_cast<Uint8>(number);
        e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        break;
    }
    return SDL_PushEvent(&e) == 0;
}

TEST_F(RunTest, APadStartsAndPlaysAGameAndLeavesIt)
{
    ASSERT_TRUE(push_pad(SDL_JOYBUTTONDOWN, 0));
    ASSERT_TRUE(run_frame());
    ASSERT_TRUE(run.ended) << "Fire-A on the title screen is Space";
    ASSERT_TRUE(push_pad(SDL_JOYBUTTONUP, 0));
    ASSERT_TRUE(run_frame());
    ASSERT_EQ(run.on, RUN_GAME);

    ASSERT_TRUE(push_pad(SDL_JOYBUTTONDOWN, 0));
    ASSERT_TRUE(push_pad(SDL_JOYAXISMOTION, 0, -30000));
    ASSERT_TRUE(push_pad(SDL_JOYBUTTONDOWN, 1));
    ASSERT_TRUE(run_frame());
    EXPECT_EQ(run.game.up_held, 1) << "Fire-A thrusts";
    EXPECT_EQ(run.game.left_held, 1) << "the stick turns";
    EXPECT_EQ(world.ship.angle, 98);
    EXPECT_EQ(bullets_in_flight(), 1) << "Fire-B fires";

    ASSERT_TRUE(push_pad(SDL_JOYAXISMOTION, 0, 0));
    ASSERT_TRUE(push_pad(SDL_JOYHATMOTION, 0, SDL_HAT_RIGHT));
    ASSERT_TRUE(push_pad(SDL_JOYBUTTONUP, 0));
    ASSERT_TRUE(run_frame());
    EXPECT_EQ(run.game.up_held, 0);
    EXPECT_EQ(run.game.left_held, 0);
    EXPECT_EQ(run.game.right_held, 1) << "the hat turns";

    ASSERT_TRUE(push_pad(SDL_JOYBUTTONDOWN, 6));
    ASSERT_TRUE(run_frame());
    EXPECT_TRUE(run.ended) << "Back leaves the game";
    ASSERT_TRUE(run_frame());
    EXPECT_EQ(run.on, RUN_TITLE);
    EXPECT_EQ(world.game_pending, 1);
}

// The run records every game as it plays it: a new game, left when the focus is lost and
// continued, is one recording of two parts that plays again to the same end, whatever
// the title screen drew from the random sequence between them, and though the volume
// keys, which are not recorded, were pressed in play.
TEST_F(RunTest, AGameLeftAndContinuedIsOneRecordingThatPlaysAgain)
{
    world.game_pending = 0;
    seed_random(31);
    fake_take_event = left_on_focus_events;
    enter_game();
    const SDLKey keys[] = {SDLK_LEFT, SDLK_UP, SDLK_SPACE, SDLK_RIGHT, SDLK_LSHIFT, SDLK_SPACE};
    int played = 1;
    auto play = [&](int frames) {
        for (int f = 0; f < frames && run.on == RUN_GAME && !run.ended; ++f, ++played) {
            const SDLKey key = keys[(played / 7) % std::size(keys)];
            if (played % 7 == 0 || played % 7 == 3) {
                push_key(played % 7 == 0 ? SDL_KEYDOWN : SDL_KEYUP, key);
            }
            ASSERT_TRUE(run_frame());
        }
    };
    play(400);
    SDL_Event lost{};
    lost.type = SDL_ACTIVEEVENT;
    lost.active.state = SDL_APPINPUTFOCUS;
    ASSERT_EQ(SDL_PushEvent(&lost), 0);
    ASSERT_TRUE(run_frame());
    ASSERT_TRUE(run.ended);
    for (int f = 0; f < 30; ++f) {
        ASSERT_TRUE(run_frame());  // the title screen, drawing from the sequence
    }
    ASSERT_EQ(run.on, RUN_TITLE);
    enter_game();
    play(300);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    ASSERT_TRUE(run_frame());
    ASSERT_TRUE(run_frame());
    ASSERT_EQ(run.on, RUN_TITLE);

    const int score = world.score;
    const int level = world.level;
    ASSERT_GT(score, 0) << "the play hit nothing";
    ASSERT_EQ(recorder.on, 1);
    ASSERT_EQ(replay.parts, 2);
    EXPECT_EQ(replay.part[0].start.world.game_pending, 0) << "a new game";
    EXPECT_GT(replay.inputs, 50);
    replay_player p;
    replay_all(p, replay);
    EXPECT_EQ(p.status, REPLAY_VERIFIED) << "out of sync at frame " << p.bad_frame;
    EXPECT_EQ(p.played, replay.frames);
    EXPECT_EQ(world.score, score);
    EXPECT_EQ(world.level, level);
}

// Where the level goes to SDL_mixer, it is drawn over the frame for a second after a step.
TEST_F(RunTest, TheLevelShowsForASecondAfterAStepWhereSdlMixerHoldsIt)
{
    constexpr rgb_color VOLUME_YELLOW = {255, 255, 128};
    enter_game();
    volume_in_mixer = 1;
    volume = 51;
    run.events.volume_shown = VOLUME_SHOWN_FRAMES;
    int frames_shown = 0;
    for (int f = 0; f < VOLUME_SHOWN_FRAMES + 5; ++f) {
        ASSERT_TRUE(run_frame());
        frames_shown += count_in_rows(40, 50, VOLUME_YELLOW) > 20 ? 1 : 0;
    }
    EXPECT_EQ(frames_shown, VOLUME_SHOWN_FRAMES);

    volume_in_mixer = 0;
    run.events.volume_shown = VOLUME_SHOWN_FRAMES;
    ASSERT_TRUE(run_frame());
    EXPECT_EQ(count_in_rows(40, 50, VOLUME_YELLOW), 0) << "the system mixer's level is not drawn";
}

// A still world draws the same beams every frame: a list that kept the last frame's would
// grow. The title's frame before the game is drawn on black, and a full list is emptied.
TEST_F(RunTest, EveryFrameRecordsItsOwnBeamsAlone)
{
    frame_segments.count = MAX_SEGMENTS;
    frame_segments.dropped = 7;
    frame_segments.over_background = 1;
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    ASSERT_TRUE(run_frame());
    ASSERT_EQ(run.on, RUN_TITLE);
    EXPECT_GT(frame_segments.count, 0);
    EXPECT_LT(frame_segments.count, MAX_SEGMENTS);
    EXPECT_EQ(frame_segments.dropped, 0);
    EXPECT_EQ(frame_segments.over_background, 0);

    ASSERT_TRUE(run_frame());
    ASSERT_EQ(run.on, RUN_GAME);
    const int32_t first = frame_segments.count;
    EXPECT_GT(first, 0);
    EXPECT_EQ(frame_segments.over_background, 1);
    for (int f = 0; f < 3; ++f) {
        ASSERT_TRUE(run_frame());
        EXPECT_EQ(frame_segments.count, first) << "frame " << f;
        EXPECT_EQ(frame_segments.dropped, 0);
    }
}

// The level drawn over the frame is part of the frame's beams.
TEST_F(RunTest, TheLevelShownIsRecordedWithTheFrame)
{
    constexpr rgb_color VOLUME_YELLOW = {255, 255, 128};
    const auto yellow_beams = [&] {
        int n = 0;
        for (int i = 0; i < frame_segments.count; ++i) {
            const rgb_color c = frame_segments.segments[i].color;
            n += c.r == VOLUME_YELLOW.r && c.g == VOLUME_YELLOW.g && c.b == VOLUME_YELLOW.b ? 1 : 0;
        }
        return n;
    };
    enter_game();
    EXPECT_EQ(yellow_beams(), 0);
    volume_in_mixer = 1;
    volume = 51;
    run.events.volume_shown = VOLUME_SHOWN_FRAMES;
    ASSERT_TRUE(run_frame());
    // "VOL 51": V three strokes, O four, L two, 5 five, 1 one.
    EXPECT_EQ(yellow_beams(), 15);
    volume_in_mixer = 0;
}

} // namespace
