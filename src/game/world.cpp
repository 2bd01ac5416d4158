// Definitions of the world globals, and the copies the saved game takes of them.
#include "game/world.h"

#include <cstring>

asteroid_rec asteroids[MAX_ASTEROIDS];
bullet_rec bullets[MAX_BULLETS];
bit_rec bits[MAX_BITS];

ship_rec ship;
int player_alive;
int player_die_timer;
int lives;
int score;
int high;
int level;
int game_pending;

int text_zoom;
char zoom_str[ZOOM_STR_SIZE];

void reset_world()
{
    std::memset(asteroids, 0, sizeof(asteroids));
    std::memset(bullets, 0, sizeof(bullets));
    std::memset(bits, 0, sizeof(bits));
    ship = {};
    player_alive = 0;
    player_die_timer = 0;
    lives = 0;
    score = 0;
    high = 0;
    level = 0;
    game_pending = 0;
    text_zoom = 0;
    std::memset(zoom_str, 0, sizeof(zoom_str));
}

saved_world gather_world()
{
    saved_world w{};
    w.game_pending = game_pending;
    w.lives = lives;
    w.level = level;
    w.player_alive = player_alive;
    w.player_die_timer = player_die_timer;
    w.score = score;
    w.high = high;
    w.ship = ship;
    std::memcpy(w.bullets, bullets, sizeof(bullets));
    std::memcpy(w.asteroids, asteroids, sizeof(asteroids));
    std::memcpy(w.bits, bits, sizeof(bits));
    return w;
}

void commit_world(const saved_world& w)
{
    game_pending = w.game_pending;
    lives = w.lives;
    level = w.level;
    player_alive = w.player_alive;
    player_die_timer = w.player_die_timer;
    score = w.score;
    high = w.high;
    ship = w.ship;
    std::memcpy(bullets, w.bullets, sizeof(bullets));
    std::memcpy(asteroids, w.asteroids, sizeof(asteroids));
    std::memcpy(bits, w.bits, sizeof(bits));
}
