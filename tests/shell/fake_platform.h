// The platform of the shell's own tests: a clock the test sets, the sleeps asked of it, and
// every other call of shell/platform.h doing nothing.
#pragma once

#include <cstdint>
#include <vector>

// What platform_ticks() gives; a sleep moves it on by what was slept.
extern uint32_t fake_now;

// Each platform_sleep's milliseconds, in order.
extern std::vector<uint32_t> fake_sleeps;
