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

// Deflate's bits, each value from its lowest bit; a read past the end fails the test.
struct bit_reader {
    const bytes& in;
    std::size_t at;
    int bit = 0;
};

uint32_t read_bits(bit_reader& r, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        if (r.at >= r.in.size()) {
            ADD_FAILURE() << "the deflate stream ends early";
            return 0;
        }
        v |= uint32_t{(r.in[r.at] >> r.bit) & 1u} << i;
        if (++r.bit == 8) {
            r.bit = 0;
            ++r.at;
        }
    }
    return v;
}

// A symbol of the fixed literal/length code, whose codes go most significant bit first.
int fixed_symbol(bit_reader& r)
{
    uint32_t code = 0;
    for (int n = 1; n <= 9; ++n) {
        code = (code << 1) | read_bits(r, 1);
        if (n == 7 && code <= 0x17) {
            return 256 + static_cast<int>(code);
        }
        if (n == 8 && code >= 0x30 && code <= 0xBF) {
            return static_cast<int>(code) - 0x30;
        }
        if (n == 8 && code >= 0xC0 && code <= 0xC7) {
            return 280 + static_cast<int>(code) - 0xC0;
        }
        if (n == 9 && code >= 0x190) {
            return 144 + static_cast<int>(code) - 0x190;
        }
    }
    ADD_FAILURE() << "no fixed code " << code;
    return 256;
}

// The first length of length symbol 257 + i, or the first distance of distance code i,
// from the counts of extra bits the format gives (not from the writer's tables).
uint32_t length_extra(int i) { return i < 8 || i == 28 ? 0 : static_cast<uint32_t>(i / 4 - 1); }
uint32_t distance_extra(int i) { return i < 4 ? 0 : static_cast<uint32_t>(i / 2 - 1); }

uint32_t length_base(int i)
{
    if (i == 28) {
        return 258;
    }
    uint32_t base = 3;
    for (int k = 0; k < i; ++k) {
        base += 1u << length_extra(k);
    }
    return base;
}

uint32_t distance_base(int i)
{
    uint32_t base = 1;
    for (int k = 0; k < i; ++k) {
        base += 1u << distance_extra(k);
    }
    return base;
}

// Reads a PNG of stored or fixed-code deflate blocks; every fault it meets fails the test.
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
    bit_reader r{stream, 2};
    bool last = false;
    while (!last && r.at < stream.size()) {
        last = read_bits(r, 1) != 0;
        const uint32_t kind = read_bits(r, 2);
        ++d.blocks;
        if (kind == 0) {
            if (r.bit != 0) {
                r.bit = 0;
                ++r.at;
            }
            const uint32_t len = read_bits(r, 16);
            EXPECT_EQ(len ^ 0xFFFFu, read_bits(r, 16));
            for (uint32_t i = 0; i < len; ++i) {
                d.raw.push_back(static_cast<uint8_t>(read_bits(r, 8)));
            }
            continue;
        }
        if (kind != 1) {
            ADD_FAILURE() << "block " << d.blocks << " is neither stored nor of fixed codes";
            return d;
        }
        for (int symbol = fixed_symbol(r); symbol != 256; symbol = fixed_symbol(r)) {
            if (symbol < 256) {
                d.raw.push_back(static_cast<uint8_t>(symbol));
                continue;
            }
            const int li = symbol - 257;
            if (li > 28) {
                ADD_FAILURE() << "length symbol " << symbol;
                return d;
            }
            const uint32_t n = length_base(li) + read_bits(r, static_cast<int>(length_extra(li)));
            uint32_t code = 0;
            for (int k = 0; k < 5; ++k) {
                code = (code << 1) | read_bits(r, 1);
            }
            if (code > 29) {
                ADD_FAILURE() << "distance code " << code;
                return d;
            }
            const int di = static_cast<int>(code);
            const uint32_t distance = distance_base(di) + read_bits(r, static_cast<int>(distance_extra(di)));
            if (distance == 0 || distance > d.raw.size() || distance > 32768) {
                ADD_FAILURE() << "distance " << distance << " reaches before the start";
                return d;
            }
            for (uint32_t i = 0; i < n; ++i) {
                d.raw.push_back(d.raw[d.raw.size() - distance]);
            }
        }
    }
    EXPECT_TRUE(last);
    if (r.bit != 0) {
        ++r.at;
    }
    EXPECT_EQ(r.at + 4, stream.size());
    d.adler = be32(stream, r.at);
    return d;
}

struct size_case {
    int32_t width, height;
};

// Rows around the lengths where a writer could go wrong: a single byte, rows longer
// than the 32 KiB window, several windows.
const size_case SIZES[] = {
    {    1,   1},
    { 5461,   3},  // rows of exactly 65535 bytes
    {  128, 128},  // 65664 bytes
    {16384,   2},  // 131074 bytes
};

// Pixels that repeat little, so that literals, short and long matches all occur.
rgba8 pattern_pixel(int32_t x, int32_t y)
{
    const auto v = static_cast<uint32_t>(x * 7 + y * 131);
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(x),
            static_cast<uint8_t>(255 - y)};
}

TEST(mkicon_png, decodes_to_the_pixels_written)
{
    for (const size_case& c : SIZES) {
        std::vector<rgba8> pixels(static_cast<std::size_t>(c.width * c.height));
        bytes rows;
        for (int32_t y = 0; y < c.height; ++y) {
            rows.push_back(0);
            for (int32_t x = 0; x < c.width; ++x) {
                const rgba8 px = pattern_pixel(x, y);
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
        EXPECT_TRUE(d.raw == rows) << name;
        EXPECT_EQ(d.adler, mkicon::adler32_of(rows.data(), rows.size())) << name;
    }
}

// The browser fetches the largest icons with the site: a flat picture shrinks to a
// hundredth of its raw rows, and the real 512-pixel icon, which still decodes to
// itself, to a small part of them.
TEST(mkicon_png, repeated_pixels_are_written_as_matches)
{
    const int32_t side = 512;
    const std::size_t raw_size = static_cast<std::size_t>(side) * (1 + 4 * side);
    const std::vector<rgba8> flat(static_cast<std::size_t>(side * side), rgba8{10, 12, 34, 255});
    const bytes flat_png = mkicon::encode_png(flat, side, side);
    EXPECT_LT(flat_png.size(), raw_size / 100) << "a flat picture is not compressed";
    EXPECT_EQ(decode(flat_png).raw.size(), raw_size);

    const std::vector<rgba8> icon = mkicon::paint_icon(side);
    const bytes icon_png = mkicon::encode_png(icon, side, side);
    EXPECT_LT(icon_png.size(), 64u * 1024u);
    const decoded d = decode(icon_png);
    ASSERT_EQ(d.raw.size(), raw_size);
    for (int32_t y = 0; y < side; y += 37) {
        for (int32_t x = 0; x < side; x += 41) {
            const std::size_t i = static_cast<std::size_t>(y) * (1 + 4 * side) + 1 + 4 * static_cast<std::size_t>(x);
            const rgba8 p = icon[static_cast<std::size_t>(y * side + x)];
            EXPECT_EQ((std::vector<uint8_t>{d.raw[i], d.raw[i + 1], d.raw[i + 2], d.raw[i + 3]}),
                      (std::vector<uint8_t>{p.r, p.g, p.b, p.a})) << x << "," << y;
        }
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
