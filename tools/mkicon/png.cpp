// A minimal PNG encoder: 8-bit RGBA, no filtering, stored (uncompressed) deflate blocks.
#include "png.h"

#include <algorithm>
#include <array>

namespace mkicon {

namespace {

using mkdata::bytes;

constexpr std::array<uint32_t, 256> make_crc_table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = make_crc_table();

// The largest payload of one stored deflate block.
constexpr std::size_t STORED_MAX = 65535;

// PNG's integers are big-endian, unlike the other containers of the generators.
void put_be32(bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        mkdata::put_u8(out, v >> shift);
    }
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(bytes& out, const char* type, const bytes& data)
{
    put_be32(out, static_cast<uint32_t>(data.size()));
    const std::size_t start = out.size();
    mkdata::put_text(out, type, 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32_of(out.data() + start, out.size() - start));
}

bytes zlib_stored(const bytes& raw)
{
    bytes out;
    mkdata::put_u8(out, 0x78); // deflate, 32 KiB window
    mkdata::put_u8(out, 0x01); // no preset dictionary, fastest; 0x7801 is a multiple of 31
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(STORED_MAX, raw.size() - at);
        const bool last = at + n == raw.size();
        mkdata::put_u8(out, last ? 1 : 0);
        mkdata::put_u16(out, static_cast<uint32_t>(n));
        mkdata::put_u16(out, static_cast<uint32_t>(~n & 0xFFFFu));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    put_be32(out, adler32_of(raw.data(), raw.size()));
    return out;
}

} // namespace

uint32_t crc32_of(const uint8_t* data, std::size_t size)
{
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c = CRC_TABLE[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

uint32_t adler32_of(const uint8_t* data, std::size_t size)
{
    uint32_t a = 1;
    uint32_t b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

bytes encode_png(const std::vector<rgba8>& pixels, int32_t width, int32_t height)
{
    bytes header;
    put_be32(header, static_cast<uint32_t>(width));
    put_be32(header, static_cast<uint32_t>(height));
    mkdata::put_u8(header, 8); // bits per component
    mkdata::put_u8(header, 6); // RGBA
    mkdata::put_u8(header, 0); // deflate
    mkdata::put_u8(header, 0); // adaptive filtering, every row filter 0 here
    mkdata::put_u8(header, 0); // not interlaced

    bytes raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * static_cast<std::size_t>(width)));
    for (int32_t y = 0; y < height; ++y) {
        mkdata::put_u8(raw, 0); // filter: none
        for (int32_t x = 0; x < width; ++x) {
            const rgba8 p = pixels[static_cast<std::size_t>(y * width + x)];
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }

    bytes out;
    for (const uint8_t b : {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}) {
        out.push_back(b);
    }
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", zlib_stored(raw));
    put_chunk(out, "IEND", {});
    return out;
}

} // namespace mkicon
