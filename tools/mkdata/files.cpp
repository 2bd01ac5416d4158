// Little-endian byte buffers and the two simple containers the generator writes: WAV and BMP.
#include "files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace mkdata {

// Buffers grow by appending, except in poke_u16, which overwrites in place. Wider integers are
// split low half first until they reach put_u8, and the encoders make their headers from these
// calls, so the order of the calls is the layout of the file. Both encoders work out their sizes
// first, because the headers hold them ahead of the data.
void put_u8(bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFFu));
}

void put_u16(bytes& out, uint32_t v)
{
    put_u8(out, v);
    put_u8(out, v >> 8);
}

void put_u32(bytes& out, uint32_t v)
{
    put_u16(out, v);
    put_u16(out, v >> 16);
}

// Always adds exactly width bytes: longer text is cut without a terminator, shorter text is filled
// up with zeros.
void put_text(bytes& out, const char* text, std::size_t width)
{
    std::size_t i = 0;
    for (; i < width && text[i] != '\0'; ++i) {
        out.push_back(static_cast<uint8_t>(text[i]));
    }
    for (; i < width; ++i) {
        out.push_back(0);
    }
}

// A size already on the boundary stays as it is; 5 bytes padded to 4 become 8. The multiple must
// not be 0.
void pad_to(bytes& out, std::size_t multiple)
{
    while (out.size() % multiple != 0) {
        out.push_back(0);
    }
}

// Both bytes must already be in the buffer, as nothing here grows it or checks the position.
void poke_u16(bytes& out, std::size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v & 0xFFu);
    out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFFu);
}

bytes encode_wav(const std::vector<int16_t>& samples, uint32_t rate)
{
    const auto data_size = static_cast<uint32_t>(samples.size() * 2);
    bytes out;
    out.reserve(44 + data_size);
    put_text(out, "RIFF", 4);
    // Counts what follows this field: the 44 header bytes less the first 8, plus the samples.
    put_u32(out, 36 + data_size);
    put_text(out, "WAVE", 4);
    put_text(out, "fmt ", 4);
    put_u32(out, 16);
    put_u16(out, 1);        // PCM
    put_u16(out, 1);        // mono
    put_u32(out, rate);
    put_u32(out, rate * 2); // bytes per second
    put_u16(out, 2);        // bytes per frame
    put_u16(out, 16);       // bits per sample
    put_text(out, "data", 4);
    put_u32(out, data_size);
    for (const int16_t s : samples) {
        put_u16(out, static_cast<uint16_t>(s));
    }
    return out;
}

bytes encode_bmp(const std::vector<rgb8>& pixels, int32_t width, int32_t height)
{
    // Rows are rounded up to 4 bytes: a width of 2 gives 6 + 3 = 9, masked down to 8.
    const auto row_size = static_cast<uint32_t>((width * 3 + 3) & ~3);
    const uint32_t image_size = row_size * static_cast<uint32_t>(height);
    bytes out;
    out.reserve(54 + image_size);
    put_text(out, "BM", 2);
    put_u32(out, 54 + image_size);
    put_u32(out, 0);
    put_u32(out, 54);
    put_u32(out, 40);
    put_u32(out, static_cast<uint32_t>(width));
    put_u32(out, static_cast<uint32_t>(height)); // positive: bottom row first
    put_u16(out, 1);
    put_u16(out, 24);
    put_u32(out, 0); // no compression
    put_u32(out, image_size);
    put_u32(out, 2835); // 72 dots per inch, in pixels per metre
    put_u32(out, 2835);
    put_u32(out, 0);
    put_u32(out, 0);
    for (int32_t y = height - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int32_t x = 0; x < width; ++x) {
            const rgb8 p = pixels[static_cast<std::size_t>(y * width + x)];
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        // Measured from the row's start, because the 54-byte header puts the buffer's own size off
        // a multiple of 4.
        while (out.size() - start < row_size) {
            out.push_back(0);
        }
    }
    return out;
}

void write_file(const std::string& path, const bytes& content)
{
    const std::filesystem::path p(path);
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // Closing comes first in the test so that it happens even after a short write; it also
    // flushes, so a late disk error is caught here.
    if (std::fclose(f) != 0 || !written) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

} // namespace mkdata
