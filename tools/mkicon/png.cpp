// A minimal PNG encoder: 8-bit RGBA, no filtering, one deflate block of fixed Huffman
// codes: the icon's flat tile and solid lines repeat, so matches alone shrink it.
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

// Deflate's length and distance codes: the first value of each and its extra bits.
constexpr int32_t LENGTH_BASE[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int32_t LENGTH_EXTRA[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int32_t DISTANCE_BASE[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,
                                     33,   49,   65,   97,   129,  193,   257,   385,   513,   769,
                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int32_t DISTANCE_EXTRA[] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr int32_t MIN_MATCH = 3;
constexpr int32_t MAX_MATCH = 258;
constexpr int32_t WINDOW = 32768;
// How many earlier places of the same three bytes are tried: enough for the icons,
// and the output stays the same on every machine.
constexpr int32_t CHAIN_TRIES = 128;
constexpr int32_t HASH_BITS = 15;

// Bits in deflate's order: each value from its lowest bit, into bytes from their lowest.
struct bit_writer {
    bytes& out;
    uint32_t pending = 0;
    int32_t count = 0;
};

void put_bits(bit_writer& w, uint32_t value, int32_t n)
{
    w.pending |= value << w.count;
    w.count += n;
    while (w.count >= 8) {
        mkdata::put_u8(w.out, w.pending & 0xFFu);
        w.pending >>= 8;
        w.count -= 8;
    }
}

// A Huffman code goes most significant bit first.
void put_code(bit_writer& w, uint32_t code, int32_t n)
{
    uint32_t reversed = 0;
    for (int32_t i = 0; i < n; ++i) {
        reversed |= ((code >> i) & 1u) << (n - 1 - i);
    }
    put_bits(w, reversed, n);
}

// A symbol of the fixed literal/length code.
void put_symbol(bit_writer& w, int32_t symbol)
{
    if (symbol < 144) {
        put_code(w, static_cast<uint32_t>(0x30 + symbol), 8);
    } else if (symbol < 256) {
        put_code(w, static_cast<uint32_t>(0x190 + symbol - 144), 9);
    } else if (symbol < 280) {
        put_code(w, static_cast<uint32_t>(symbol - 256), 7);
    } else {
        put_code(w, static_cast<uint32_t>(0xC0 + symbol - 280), 8);
    }
}

// The code whose range holds value, its extra bits after it.
template <std::size_t N>
void put_ranged(bit_writer& w, int32_t value, const int32_t (&base)[N], const int32_t (&extra)[N],
                int32_t first_symbol, bool is_distance)
{
    std::size_t i = N - 1;
    while (base[i] > value) {
        --i;
    }
    if (is_distance) {
        put_code(w, static_cast<uint32_t>(i), 5);
    } else {
        put_symbol(w, first_symbol + static_cast<int32_t>(i));
    }
    put_bits(w, static_cast<uint32_t>(value - base[i]), extra[i]);
}

uint32_t hash_at(const bytes& raw, std::size_t at)
{
    const uint32_t v = raw[at] | (uint32_t{raw[at + 1]} << 8) | (uint32_t{raw[at + 2]} << 16);
    return (v * 2654435761u) >> (32 - HASH_BITS);
}

// The rows as one fixed-code block: at each place the longest earlier match of at
// least three bytes within the window, else the byte itself.
bytes zlib_fixed(const bytes& raw)
{
    bytes out;
    mkdata::put_u8(out, 0x78); // deflate, 32 KiB window
    mkdata::put_u8(out, 0x01); // no preset dictionary, fastest; 0x7801 is a multiple of 31
    bit_writer w{out};
    put_bits(w, 1, 1); // the last block
    put_bits(w, 1, 2); // fixed codes

    const std::size_t size = raw.size();
    std::vector<int32_t> head(std::size_t{1} << HASH_BITS, -1);
    std::vector<int32_t> previous(size, -1);
    const auto remember = [&](std::size_t at) {
        if (at + MIN_MATCH <= size) {
            const uint32_t h = hash_at(raw, at);
            previous[at] = head[h];
            head[h] = static_cast<int32_t>(at);
        }
    };
    std::size_t at = 0;
    while (at < size) {
        int32_t best = 0;
        int32_t best_distance = 0;
        if (at + MIN_MATCH <= size) {
            const int32_t longest = static_cast<int32_t>(std::min<std::size_t>(MAX_MATCH, size - at));
            int32_t candidate = head[hash_at(raw, at)];
            for (int32_t tries = 0; candidate >= 0 && tries < CHAIN_TRIES; ++tries) {
                const int32_t distance = static_cast<int32_t>(at) - candidate;
                if (distance > WINDOW) {
                    break;
                }
                int32_t n = 0;
                const uint8_t* earlier = raw.data() + candidate;
                const uint8_t* here = raw.data() + at;
                while (n < longest && earlier[n] == here[n]) {
                    ++n;
                }
                if (n > best) {
                    best = n;
                    best_distance = distance;
                }
                candidate = previous[static_cast<std::size_t>(candidate)];
            }
        }
        if (best >= MIN_MATCH) {
            put_ranged(w, best, LENGTH_BASE, LENGTH_EXTRA, 257, false);
            put_ranged(w, best_distance, DISTANCE_BASE, DISTANCE_EXTRA, 0, true);
            for (int32_t i = 0; i < best; ++i) {
                remember(at + static_cast<std::size_t>(i));
            }
            at += static_cast<std::size_t>(best);
        } else {
            put_symbol(w, raw[at]);
            remember(at);
            ++at;
        }
    }
    put_symbol(w, 256); // end of block
    if (w.count > 0) {
        mkdata::put_u8(out, w.pending);
    }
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
    put_chunk(out, "IDAT", zlib_fixed(raw));
    put_chunk(out, "IEND", {});
    return out;
}

} // namespace mkicon
