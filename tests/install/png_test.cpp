// The icon generator's PNG writer read back by a plain decoder of its own, and the icon's picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "icon.h"
#include "png.h"

namespace {

using mkdata::bytes;
using mkicon::rgba8;

struct check_value {
    std::string input;
    uint32_t crc;
    uint32_t adler;
};

// Published check values, also what zlib's crc32() and adler32() give.
const check_value CHECK_VALUES[] = {
    {"",                                            0x00000000u, 0x00000001u},
    {"123456789",                                   0xCBF43926u, 0x091E01DEu},
    {"The quick brown fox jumps over the lazy dog", 0x414FA339u, 0x5BDC0FDAu},
    {"Wikipedia",                                   0xADAAC02Eu, 0x11E60398u},
    {std::string(100000, '\xFF'),                   0x68C6CEC4u, 0x149A302Cu},
};

TEST(mkicon_png, checksums_give_the_published_values)
{
    for (const check_value& c : CHECK_VALUES) {
        const auto* data = reinterpret_cast<const uint8_t*>(c.input.data());
        EXPECT_EQ(mkicon::crc32_of(data, c.input.size()), c.crc) << c.input.substr(0, 20);
        EXPECT_EQ(mkicon::adler32_of(data, c.input.size()), c.adler) << c.input.substr(0, 20);
    }
}

// The decoder's own CRC, bit by bit, so that it shares no table with the writer.
uint32_t crc_bitwise(const uint8_t* data, std::size_t size)
{
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) {
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
    }
    return ~c;
}

uint32_t be32(const bytes& b, std::size_t at)
{
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
}

struct decoded {
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, color_type = 0;
    bytes raw;             // the inflated rows, filter bytes included
    int blocks = 0;
    uint32_t adler = 0;
};

// Reads a PNG of stored deflate blocks; every fault it meets fails the test.
decoded decode(const bytes& png)
{
    decoded d;
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0);
    bytes stream;
    std::vector<std::string> types;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = be32(png, at);
        const std::string type(png.begin() + static_cast<long>(at + 4),
                               png.begin() + static_cast<long>(at + 8));
        EXPECT_EQ(be32(png, at + 8 + length), crc_bitwise(png.data() + at + 4, length + 4)) << type;
        const bytes data(png.begin() + static_cast<long>(at + 8),
                         png.begin() + static_cast<long>(at + 8 + length));
        if (type == "IHDR") {
            d.width = be32(data, 0);
            d.height = be32(data, 4);
            d.depth = data[8];
            d.color_type = data[9];
        } else if (type == "IDAT") {
            stream.insert(stream.end(), data.begin(), data.end());
        }
        types.push_back(type);
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    EXPECT_EQ((stream[0] * 256 + stream[1]) % 31, 0);
    EXPECT_EQ(stream[0] & 0x0F, 8); // deflate
    std::size_t p = 2;
    bool last = false;
    while (!last && p + 5 <= stream.size()) {
        last = (stream[p] & 1) != 0;
        EXPECT_EQ(stream[p] >> 1, 0) << "block " << d.blocks << " is not stored";
        const uint32_t len = stream[p + 1] | (uint32_t{stream[p + 2]} << 8);
        const uint32_t nlen = stream[p + 3] | (uint32_t{stream[p + 4]} << 8);
        EXPECT_EQ(len ^ 0xFFFFu, nlen);
        d.raw.insert(d.raw.end(), stream.begin() + static_cast<long>(p + 5),
                     stream.begin() + static_cast<long>(p + 5 + len));
        p += 5 + len;
        ++d.blocks;
    }
    EXPECT_TRUE(last);
    EXPECT_EQ(p + 4, stream.size());
    d.adler = be32(stream, p);
    return d;
}

struct size_case {
    int32_t width, height;
    int blocks;  // stored blocks of at most 65535 bytes for the rows
};

const size_case SIZES[] = {
    {    1,   1, 1},
    { 5461,   3, 1},  // rows of exactly 65535 bytes: one full block
    {  128, 128, 2},  // 65664 bytes
    {16384,   2, 3},  // 131074 bytes
};

TEST(mkicon_png, decodes_to_the_pixels_written)
{
    for (const size_case& c : SIZES) {
        std::vector<rgba8> pixels(static_cast<std::size_t>(c.width * c.height));
        bytes rows;
        for (int32_t y = 0; y < c.height; ++y) {
            rows.push_back(0);
            for (int32_t x = 0; x < c.width; ++x) {
                const auto v = static_cast<uint32_t>(x * 7 + y * 131);
                const rgba8 px = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                  static_cast<uint8_t>(x), static_cast<uint8_t>(255 - y)};
                pixels[static_cast<std::size_t>(y * c.width + x)] = px;
                rows.insert(rows.end(), {px.r, px.g, px.b, px.a});
            }
        }
        const decoded d = decode(mkicon::encode_png(pixels, c.width, c.height));
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(d.width, static_cast<uint32_t>(c.width)) << name;
        EXPECT_EQ(d.height, static_cast<uint32_t>(c.height)) << name;
        EXPECT_EQ(d.depth, 8) << name;
        EXPECT_EQ(d.color_type, 6) << name;
        EXPECT_EQ(d.blocks, c.blocks) << name;
        EXPECT_TRUE(d.raw == rows) << name;
        EXPECT_EQ(d.adler, mkicon::adler32_of(rows.data(), rows.size())) << name;
    }
}

rgba8 pixel_at(const std::vector<rgba8>& icon, int32_t size, int32_t x, int32_t y)
{
    return icon[static_cast<std::size_t>(y * size + x)];
}

// Places on the 128-pixel icon: the corners lie outside the rounded tile, the tile is
// opaque dark blue, and the ship's left flank (nose to left rear corner, its lightest
// edge) crosses the middle row at about x 51.6.
TEST(mkicon_icon, the_ship_stands_on_a_dark_tile_with_clear_corners)
{
    const int32_t size = 128;
    const std::vector<rgba8> icon = mkicon::paint_icon(size);
    for (const auto& [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}}) {
        EXPECT_EQ(pixel_at(icon, size, x, y).a, 0) << x << "," << y;
    }
    const rgba8 tile = pixel_at(icon, size, 20, 64);
    EXPECT_EQ(tile.a, 255);
    EXPECT_LT(tile.r + tile.g + tile.b, 90);
    const rgba8 flank = pixel_at(icon, size, 51, 64);
    EXPECT_EQ(flank.r, 128);
    EXPECT_EQ(flank.g, 128);
    EXPECT_EQ(flank.b, 255);
    EXPECT_EQ(flank.a, 255);
    // The nose points up: the top of the ship is on the centre line.
    const rgba8 nose = pixel_at(icon, size, 64, 18);
    EXPECT_GT(nose.b, 150);
}

TEST(mkicon_icon, svg_draws_the_same_lines_at_its_size)
{
    const std::string svg = mkicon::icon_svg(128);
    EXPECT_NE(svg.find("viewBox=\"0 0 128 128\""), std::string::npos);
    // The lightest edge, nose to left rear corner: the ship spans 0.74 of the height,
    // 12 + 6 cos 45 game pixels, centred; so the nose stands at 64 - 0.37 * 128 = 16.64
    // and the corner 6 cos 45 * 0.74 * 128 / 16.2426 = 24.741 units left of the centre line.
    EXPECT_NE(svg.find("<line x1=\"64.000\" y1=\"16.640\" x2=\"39.259\" y2=\"111.360\" "
                       "stroke=\"#8080ff\"/>"),
              std::string::npos);
    std::size_t lines = 0;
    for (std::size_t at = svg.find("<line"); at != std::string::npos; at = svg.find("<line", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 8u); // four shadows and four edges
}

} // namespace
