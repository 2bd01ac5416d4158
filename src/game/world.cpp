// Definitions of the world's globals.
#include "game/world.h"

#include <cstring>

world_rec world;

int text_zoom;
char zoom_str[ZOOM_STR_SIZE];

void reset_world()
{
    world = {};
    text_zoom = 0;
    std::memset(zoom_str, 0, sizeof(zoom_str));
}
