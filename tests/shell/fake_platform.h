// The platform of the shell's own tests: a clock the test sets, the sleeps asked of it, a
// kept look the test sets and the looks it was asked to keep, and every other call of
// shell/platform.h doing nothing.
#pragma once

#include <cstdint>
#include <vector>

// What platform_ticks() gives; a sleep moves it on by what was slept.
extern uint32_t fake_now;

// Each platform_sleep's milliseconds, in order.
extern std::vector<uint32_t> fake_sleeps;

// What platform_recall_look() gives: a look_kind, or -1 for none kept.
extern int fake_kept_look;

// Each platform_remember_look's look, in order.
extern std::vector<int> fake_remembered_looks;
