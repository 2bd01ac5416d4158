// The platform of the shell's own tests: the clock, the sleeps and the kept look under the
// test's control.
#include "fake_platform.h"

#include "shell/platform.h"

uint32_t fake_now;
std::vector<uint32_t> fake_sleeps;
int fake_kept_look = -1;
std::vector<int> fake_remembered_looks;

bool platform_open_display(bool)
{
    return false;
}

void platform_show_frame() {}

uint32_t platform_ticks()
{
    return fake_now;
}

void platform_sleep(uint32_t ms)
{
    fake_sleeps.push_back(ms);
    fake_now += ms;
}

platform_event platform_take_event(const SDL_Event&)
{
    return {PLATFORM_NOT_MINE, 0, 0};
}

bool platform_end_input()
{
    return false;
}

void platform_show_pointer(bool) {}

bool platform_load_music(const char*)
{
    return false;
}

void platform_start_music() {}

void platform_keep_state(const char*) {}

int platform_recall_look()
{
    return fake_kept_look;
}

void platform_remember_look(int kind)
{
    fake_remembered_looks.push_back(kind);
}

void platform_keep_replays(const char*, bool) {}

void platform_game_begun() {}
void platform_game_over(const char*) {}
