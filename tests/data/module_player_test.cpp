// The music module as a second, independent player (xmp) reads and renders it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <regex>

#include "data_files.h"

namespace {

constexpr int MIN_CHANNELS = 4;
constexpr double MIN_SECONDS = 60.0;

// Runs a command and returns what it printed on both outputs. xmp exits with 0 even
// when a module fails to load, so its words are what count.
std::string run(const std::string& command)
{
    std::string out;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) {
        return out;
    }
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) {
        out.append(buffer, n);
    }
    pclose(p);
    return out;
}

std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

// The value of a "Name : value" line of xmp's report, or "" when there is none.
std::string field(const std::string& report, const std::string& name)
{
    std::smatch m;
    const std::regex line(name + R"( *: *([^\n]*))");
    return std::regex_search(report, m, line) ? m[1].str() : "";
}

int order_count_in_header()
{
    const std::vector<uint8_t> b = read_bytes(data_path(MUSIC_FILE));
    return b.size() >= 0x22 ? static_cast<int>(le16(b, 0x20)) : -1;
}

constexpr int RENDER_RATE = 22050;

// 16-bit stereo at RENDER_RATE, written by xmp as a WAV file: its samples are
// little-endian whatever CPU runs xmp or reads them (xmp's raw writer has the
// byte order of the machine it runs on, and its -Dendian option swaps the bytes
// for "little" on a little-endian machine). xmp 4.1 gives the file a RIFF size
// of its length less 4 instead of less 8; that one field is mended before reading.
struct rendering {
    std::vector<int16_t> samples;
    double seconds() const { return static_cast<double>(samples.size()) / 2 / RENDER_RATE; }
};

rendering render(int start_order)
{
    const std::string path = testing::TempDir() + "starshards-xmp-" + std::to_string(start_order) + "-" +
                             std::to_string(getpid()) + ".wav";
    run(std::string(STARSHARDS_XMP) + " -q -d wav -f " + std::to_string(RENDER_RATE) +
        " -s " + std::to_string(start_order) + " -o " + quoted(path) + " " + quoted(data_path(MUSIC_FILE)));
    std::vector<uint8_t> b = read_bytes(path);
    std::remove(path.c_str());
    if (b.size() >= 8 && le32(b, 4) == b.size() - 4) {
        const auto riff_size = static_cast<uint32_t>(b.size() - 8);
        for (int i = 0; i < 4; ++i) {
            b[4 + i] = static_cast<uint8_t>(riff_size >> (8 * i));
        }
    }
    const wav_file w = parse_wav(b);
    EXPECT_EQ(w.error, "") << "xmp's rendering " << path;
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, RENDER_RATE);
    return rendering{w.samples};
}

TEST(ModuleInXmp, IsAScreamTracker3ModuleOfEnoughChannelsAndLength)
{
    const std::string report = run(std::string(STARSHARDS_XMP) + " --load-only " + quoted(data_path(MUSIC_FILE)));
    EXPECT_NE(field(report, "Module type").find("S3M"), std::string::npos) << report;

    std::smatch m;
    const std::string channels = field(report, "Channels");
    ASSERT_TRUE(std::regex_search(channels, m, std::regex(R"(^(\d+))"))) << report;
    EXPECT_GE(std::stoi(m[1].str()), MIN_CHANNELS);

    const std::string duration = field(report, "Duration");
    ASSERT_TRUE(std::regex_search(duration, m, std::regex(R"((\d+)min(\d+)s)"))) << report;
    EXPECT_GE(std::stoi(m[1].str()) * 60 + std::stoi(m[2].str()), MIN_SECONDS);

    // The order list: as long as the header says, every order one pattern.
    const std::string length = field(report, "Module length");
    ASSERT_TRUE(std::regex_search(length, m, std::regex(R"(^(\d+) patterns)"))) << report;
    EXPECT_EQ(std::stoi(m[1].str()), order_count_in_header());
}

TEST(ModuleInXmp, RendersAudiblyWithoutClipping)
{
    const rendering r = render(0);
    EXPECT_GE(r.seconds(), MIN_SECONDS);
    const int peak = peak_of(r.samples);
    EXPECT_GT(dbfs(peak), -20.0);
    EXPECT_LT(peak, 32767);
}

// Started at any order, the song plays the rest of the order list, one equal pattern
// each, and ends where it loops: so the orders run in turn and only the last jumps back.
TEST(ModuleInXmp, EveryOrderPlaysOnToTheEndOfTheList)
{
    const int orders = order_count_in_header();
    ASSERT_GT(orders, 1);
    const double per_order = render(0).seconds() / orders;
    EXPECT_GE(per_order, 4.0);
    for (int start = 1; start < orders; ++start) {
        EXPECT_NEAR(render(start).seconds(), per_order * (orders - start), 0.2) << "from order " << start;
    }
}

} // namespace
