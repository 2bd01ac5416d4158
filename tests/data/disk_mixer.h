// The mixer opened as the game opens it, on SDL's disk driver, and what it mixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr int FRAME_BYTES = 4; // 16-bit stereo

// Opens the mixer as the game does, on the disk driver writing to a file of its own.
// A short delay between buffers makes the driver run far faster than real time.
class disk_mixer {
public:
    explicit disk_mixer(const char* name);
    ~disk_mixer();
    disk_mixer(const disk_mixer&) = delete;
    disk_mixer& operator=(const disk_mixer&) = delete;

    bool is_open() const { return open_; }

    // Bytes the driver has written so far.
    long written() const;

    // Closes the device and returns everything it wrote, channels interleaved.
    std::vector<int16_t> capture();

    // After capture: everything the mixer handed to the device from just after
    // its opening on, the same way.
    std::vector<int16_t> mixed() const;

private:
    void close();

    std::string path_;
    bool open_ = false;
    std::vector<uint8_t> mixed_;
};

// Waits, by the driver's output rather than by the clock, for the given stretch of audio.
bool wait_for_audio(const disk_mixer& mixer, double seconds);

// Samples at either end of the 16-bit range.
int clipped_samples(const std::vector<int16_t>& s);

// The first and one past the last sample index louder than the threshold, or 0, 0.
std::pair<std::size_t, std::size_t> sounding_span(const std::vector<int16_t>& s, int threshold);
