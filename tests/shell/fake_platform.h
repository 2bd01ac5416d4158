// The platform of the shell's own tests: a clock the test sets, the sleeps asked of it, the
// calls of the run that a player would notice, the events the test makes the platform's
// own, a kept look the test sets and the looks it was asked to keep, and every other call
// of shell/platform.h doing nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/platform.h"

// The run's calls that a player would notice, in order: "show" (a frame), "sleep 20",
// "pointer shown", "pointer hidden" (as the shell asks, over the title screen or not),
// "music" (started) and "game begun".
extern std::vector<std::string> fake_calls;

// What platform_take_event makes of each event; while null, no event is the platform's.
extern platform_event (*fake_take_event)(const SDL_Event& event);

// What platform_end_input gives after each frame's last event: true when the frame's
// events left no display.
extern bool fake_display_lost;

// What platform_ticks() gives; a sleep moves it on by what was slept.
extern uint32_t fake_now;

// Each platform_sleep's milliseconds, in order.
extern std::vector<uint32_t> fake_sleeps;

// What platform_recall_look() gives: a look_kind, or -1 for none kept.
extern int fake_kept_look;

// Each platform_remember_look's look, in order.
extern std::vector<int> fake_remembered_looks;
