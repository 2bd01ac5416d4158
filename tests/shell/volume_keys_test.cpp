// The hold-repeat of a held volume key.
#include <gtest/gtest.h>

#include <vector>

#include "shell/volume_keys.h"

namespace {

// The frames after the press (frame 0, whose step the press itself makes) in which
// a key held for `frames` frames steps again.
std::vector<int> repeats(key_repeat& r, int frames)
{
    std::vector<int> due;
    for (int f = 1; f <= frames; ++f) {
        if (repeat_due(r)) {
            due.push_back(f);
        }
    }
    return due;
}

TEST(KeyRepeat, AHeldKeyStepsAfterTwentyFramesThenEverySecondFrame)
{
    key_repeat r{};
    repeat_press(r);
    EXPECT_EQ(repeats(r, 30), (std::vector<int>{20, 22, 24, 26, 28, 30}));
}

TEST(KeyRepeat, AKeyLetGoBeforeTheDelayStepsOnlyOnce)
{
    key_repeat r{};
    repeat_press(r);
    EXPECT_EQ(repeats(r, 19), std::vector<int>{});
    repeat_release(r);
    EXPECT_EQ(repeats(r, 100), std::vector<int>{});
}

TEST(KeyRepeat, APressAfterAReleaseWaitsTheWholeDelayAgain)
{
    key_repeat r{};
    repeat_press(r);
    repeats(r, 25);
    repeat_release(r);
    repeat_press(r);
    EXPECT_EQ(repeats(r, 22), (std::vector<int>{20, 22}));
}

TEST(KeyRepeat, NothingRepeatsWithoutAPress)
{
    key_repeat r{};
    EXPECT_EQ(repeats(r, 100), std::vector<int>{});
}

// From 0 to 100: the press, a step after 0.4 s and 98 more of two frames each, the
// last of them in frame 216 (4.32 s).
TEST(KeyRepeat, ALongHoldKeepsItsPace)
{
    key_repeat r{};
    repeat_press(r);
    const std::vector<int> due = repeats(r, 20000);
    ASSERT_EQ(due.size(), 9991u);
    EXPECT_EQ(due[99 - 1], 216);
    EXPECT_EQ(due.back(), 20000);
}

} // namespace
