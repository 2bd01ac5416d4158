// Reads and writes the saved-state file byte by byte, on its own, for the end-to-end cases.
//
//   e2e_statefile dump FILE    prints every field as "name value..." lines
//   e2e_statefile still FILE   writes a world that never moves: rocks at rest without
//                              spin, the ship at rest, no shots and no debris
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* HEADER_LINE  = "Starshards State File\n";
constexpr const char* VERSION_LINE = "2001.12.01e\n";
constexpr std::size_t FILE_SIZE    = 1827;
constexpr int BULLET_SLOTS   = 3;
constexpr int ROCK_SLOTS     = 15;
constexpr int DEBRIS_SLOTS   = 25;
constexpr int SLOT_INTS      = 5;   // timer, x, y, xm, ym
constexpr int ROCK_INTS      = 20;  // alive, size, x, y, xm, ym, angle, angle_m, 6 x (indent, angle)

// ---- reading ---------------------------------------------------------------

int32_t get_i32(const std::vector<unsigned char>& b, std::size_t at)
{
    const uint32_t u = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 |
                       uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    return static_cast<int32_t>(u);
}

void print_ints(const char* name, int slot, const std::vector<unsigned char>& b,
                std::size_t at, int count)
{
    std::printf("%s %d", name, slot);
    for (int i = 0; i < count; ++i) {
        std::printf(" %d", get_i32(b, at + 4 * std::size_t(i)));
    }
    std::printf("\n");
}

int dump(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::perror(path);
        return 1;
    }
    std::vector<unsigned char> b;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        b.push_back(static_cast<unsigned char>(c));
    }
    std::fclose(f);

    std::printf("size %zu\n", b.size());
    const std::size_t head = std::strlen(HEADER_LINE);
    const std::size_t vers = std::strlen(VERSION_LINE);
    const bool lines_ok = b.size() >= head + vers &&
                          std::memcmp(b.data(), HEADER_LINE, head) == 0 &&
                          std::memcmp(b.data() + head, VERSION_LINE, vers) == 0;
    std::printf("lines %s\n", lines_ok ? "ok" : "bad");
    if (b.size() != FILE_SIZE || !lines_ok) {
        return 0;
    }

    std::size_t at = head + vers;
    for (const char* name : {"game_pending", "lives", "level", "player_alive", "player_die_timer"}) {
        std::printf("%s %d\n", name, b[at++]);
    }
    for (const char* name : {"score", "high", "x", "y", "xm", "ym", "angle"}) {
        std::printf("%s %d\n", name, get_i32(b, at));
        at += 4;
    }
    for (int i = 0; i < BULLET_SLOTS; ++i, at += 4 * SLOT_INTS) {
        print_ints("bullet", i, b, at, SLOT_INTS);
    }
    for (int i = 0; i < ROCK_SLOTS; ++i, at += 4 * ROCK_INTS) {
        print_ints("asteroid", i, b, at, ROCK_INTS);
    }
    for (int i = 0; i < DEBRIS_SLOTS; ++i, at += 4 * SLOT_INTS) {
        print_ints("bit", i, b, at, SLOT_INTS);
    }
    return 0;
}

// ---- writing the still world ------------------------------------------------

// Rocks of every size spread over the field, well away from the ship at (200, 60),
// one near each edge so that the wrap-around copies show too.
struct still_rock {
    int32_t size, x, y, angle;
    std::array<int32_t, 12> shape;  // indent, angle six times
};

constexpr std::array<still_rock, 7> STILL_ROCKS = {{
    {4,  60,  60,   0, {0,   0, 1,  60, 2, 120, 0, 180, 1, 240, 2, 300}},
    {4, 250, 170,  37, {2,  10, 0,  70, 1, 130, 2, 190, 0, 250, 1, 310}},
    {3, 110, 190, 200, {1,   0, 1,  55, 0, 115, 2, 170, 0, 235, 1, 290}},
    {3, 315, 100,  90, {0,  20, 2,  80, 0, 140, 1, 200, 2, 260, 0, 320}},
    {2, 150, 120, 300, {1,   5, 0,  65, 2, 125, 1, 185, 0, 245, 2, 305}},
    {2,   3,   5, 123, {0,   0, 0,  60, 0, 120, 0, 180, 0, 240, 0, 300}},
    {1, 280, 230,  45, {2,  30, 1,  90, 0, 150, 2, 210, 1, 270, 0, 330}},
}};

constexpr int32_t STILL_SCORE = 4560;
constexpr int32_t STILL_HIGH  = 98760;
constexpr int32_t STILL_SHIP_X = 200 * 16 + 7;
constexpr int32_t STILL_SHIP_Y = 60 * 16 + 3;
constexpr int32_t STILL_SHIP_ANGLE = 136;

void put_u8(std::vector<unsigned char>& b, int v)
{
    b.push_back(static_cast<unsigned char>(v));
}

void put_i32(std::vector<unsigned char>& b, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) {
        b.push_back(static_cast<unsigned char>(u >> shift));
    }
}

int still(const char* path)
{
    std::vector<unsigned char> b;
    b.insert(b.end(), HEADER_LINE, HEADER_LINE + std::strlen(HEADER_LINE));
    b.insert(b.end(), VERSION_LINE, VERSION_LINE + std::strlen(VERSION_LINE));
    put_u8(b, 1);  // game_pending
    put_u8(b, 4);  // lives
    put_u8(b, 7);  // level
    put_u8(b, 1);  // player_alive
    put_u8(b, 0);  // player_die_timer
    for (int32_t v : {STILL_SCORE, STILL_HIGH, STILL_SHIP_X, STILL_SHIP_Y, 0, 0, STILL_SHIP_ANGLE}) {
        put_i32(b, v);
    }
    // Spent shots: a timer below 0 is neither moved nor drawn.
    for (int i = 0; i < BULLET_SLOTS; ++i) {
        for (int32_t v : {-1, 17, 33, 4, -5}) {
            put_i32(b, v);
        }
    }
    for (int i = 0; i < ROCK_SLOTS; ++i) {
        const bool used = i < int(STILL_ROCKS.size());
        const still_rock r = used ? STILL_ROCKS[std::size_t(i)] : still_rock{};
        for (int32_t v : {int32_t(used), r.size, r.x, r.y, 0, 0, r.angle, 0}) {
            put_i32(b, v);
        }
        for (int32_t v : r.shape) {
            put_i32(b, v);
        }
    }
    for (int i = 0; i < DEBRIS_SLOTS; ++i) {
        for (int32_t v : {0, 40, 50, 1, 1}) {
            put_i32(b, v);
        }
    }
    if (b.size() != FILE_SIZE) {
        std::fprintf(stderr, "still world came out as %zu bytes\n", b.size());
        return 1;
    }

    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::perror(path);
        return 1;
    }
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return (std::fclose(f) == 0 && ok) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        return dump(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "still") == 0) {
        return still(argv[2]);
    }
    std::fprintf(stderr, "usage: %s dump FILE | still FILE\n", argv[0]);
    return 2;
}
