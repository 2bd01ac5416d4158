// The platform of the shell's own tests: the clock, the sleeps, the events and the kept
// look under the test's control, and the calls a player would notice written down.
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

void platform_show_frame()
{
    fake_calls.emplace_back("show");
}

uint32_t platform_ticks()
{
    return fake_now;
}

void platform_sleep(uint32_t ms)
{
    fake_sleeps.push_back(ms);
    fake_now += ms;
    fake_calls.push_back("sleep " + std::to_string(ms));
}

std::vector<std::string> fake_calls;
platform_event (*fake_take_event)(const SDL_Event&);
bool fake_display_lost;

platform_event platform_take_event(const SDL_Event& event)
{
    if (fake_take_event == nullptr) {
        return {PLATFORM_NOT_MINE, 0, 0};
    }
    return fake_take_event(event);
}

bool platform_end_input()
{
    return fake_display_lost;
}

void platform_show_pointer(bool on_title)
{
    fake_calls.emplace_back(on_title ? "pointer shown" : "pointer hidden");
}

bool platform_load_music(const char*)
{
    return false;
}

void platform_start_music()
{
    fake_calls.emplace_back("music");
}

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

void platform_game_begun()
{
    fake_calls.emplace_back("game begun");
}

void platform_game_over(const char*) {}
