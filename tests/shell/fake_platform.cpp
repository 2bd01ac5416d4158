// The platform of the shell's own tests: the clock and the sleeps under the test's control.
#include "fake_platform.h"

#include "shell/platform.h"

uint32_t fake_now;
std::vector<uint32_t> fake_sleeps;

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

bool platform_take_event(event_state&, frame_input&, const SDL_Event&, bool)
{
    return false;
}

void platform_end_input(frame_input&) {}

void platform_show_pointer(bool) {}

bool platform_load_music(const char*)
{
    return false;
}

void platform_start_music() {}

void platform_keep_state(const char*) {}

int platform_recall_look()
{
    return -1;
}

void platform_remember_look(int) {}
