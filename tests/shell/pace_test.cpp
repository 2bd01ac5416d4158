// The pace of the run on a clock the test sets: a frame sleeps what is left of its 20 ms
// from its start, and a frame that ran long is followed at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fake_platform.h"
#include "shell/run.h"

namespace {

constexpr uint32_t WRAP = UINT32_MAX;  // the millisecond clock wraps after 49.7 days

struct pace_case {
    const char* name;
    uint32_t start;  // the frame's start
    uint32_t now;    // the clock when the frame is paced
    std::vector<uint32_t> sleeps;
};

const pace_case PACE_CASES[] = {
    {"nothing done yet",                      1000,     1000,          {20}},
    {"1 ms done",                             1000,     1001,          {19}},
    {"15 ms done",                            1000,     1015,          {5}},
    {"19 ms done",                            1000,     1019,          {1}},
    {"the whole 20 ms done",                  1000,     1020,          {}},
    {"1 ms over",                             1000,     1021,          {}},
    {"35 ms over",                            1000,     1055,          {}},
    {"the clock wraps before the frame ends", WRAP - 9, WRAP - 4,      {15}},
    {"the clock wraps during the frame",      WRAP - 4, 10,            {5}},
    {"the clock wraps, the frame ran long",   WRAP - 9, 15,            {}},
};

TEST(Pace, SleepsWhatIsLeftOfTwentyMillisecondsFromTheFramesStart)
{
    for (const pace_case& c : PACE_CASES) {
        fake_now = c.now;
        fake_sleeps.clear();
        pace(c.start);
        EXPECT_EQ(fake_sleeps, c.sleeps) << c.name;
        if (!c.sleeps.empty()) {
            EXPECT_EQ(fake_now, c.start + 20) << c.name << ": the next frame starts 20 ms after this one";
        }
    }
}

} // namespace
