// Little-endian byte buffers and the two simple containers the generator writes: WAV and BMP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

using bytes = std::vector<uint8_t>;

void put_u8(bytes& out, uint32_t v);
void put_u16(bytes& out, uint32_t v);
void put_u32(bytes& out, uint32_t v);
void put_text(bytes& out, const char* text, std::size_t width);
void pad_to(bytes& out, std::size_t multiple);
void poke_u16(bytes& out, std::size_t at, uint32_t v);

// A mono 16-bit PCM WAV at the given rate.
bytes encode_wav(const std::vector<int16_t>& samples, uint32_t rate);

// One pixel of a picture, 8 bits a component.
struct rgb8 {
    uint8_t r, g, b;
};

// An uncompressed 24-bit BMP; pixels given top row first.
bytes encode_bmp(const std::vector<rgb8>& pixels, int32_t width, int32_t height);

// Writes the file, creating its directories; ends the program with a message on failure.
void write_file(const std::string& path, const bytes& content);

} // namespace mkdata
