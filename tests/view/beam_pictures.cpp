// Beam pictures for the tests: shown at a size, read back, downsampled, kept as files.
#include "beam_pictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "gfx/screen.h"

// Renders segment lists through the beam look into memory and turns the pixels into figures that
// tests can compare. A picture starts in show, which sets the look up for a size and background
// before drawing, because the draw call takes only the frame, the rows and their pitch. The
// resulting picture is either averaged to one level per frame pixel, and those levels held against
// the pixel look's lines, or written to and compared with a PPM file. The busy frame and the test
// background are built on their first call and shared by later ones.
shown show(const segment_list& frame, int w, int h, const uint32_t* background, pixel_order order)
{
    constexpr int SPARE = 7;
    constexpr uint32_t UNTOUCHED = 0xA5A5A5A5u;
    // At w = 640 the rows start 647 pixels apart, so drawing that took the width for the pitch
    // would land in the wrong columns and overwrite spare pixels.
    const int pitch = w + SPARE;
    beam_setup(w, h, background, order);
    std::vector<uint32_t> rows(std::size_t(pitch) * std::size_t(h), UNTOUCHED);
    draw_beams(frame, rows.data(), pitch);
    shown s{w, h, std::vector<uint32_t>(std::size_t(w) * std::size_t(h))};
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = rows.data() + std::size_t(y) * std::size_t(pitch);
        std::copy(row, row + w, s.pixels.begin() + std::ptrdiff_t(y) * w);
        for (int x = w; x < pitch; ++x) {
            EXPECT_EQ(row[x], UNTOUCHED) << "stored beyond the output at " << x << ", " << y;
        }
    }
    return s;
}

namespace {

// Per frame pixel, the mean over the output pixels it covers of the most that a component
// stands above the same pixel of `base` (above 0 where there is none).
std::vector<int> downsampled(const shown& s, const shown* base)
{
    const beam_place place = place_beams(s.w, s.h);
    std::vector<int> out(std::size_t(SCREEN_W) * SCREEN_H);
    for (int fy = 0; fy < SCREEN_H; ++fy) {
        for (int fx = 0; fx < SCREEN_W; ++fx) {
            // Each cell ends where the next begins, so no output pixel is counted twice or left
            // out. With a place 1000 wide, frame pixel 1 covers columns 3 to 5 and frame pixel 7
            // covers four, 21 to 24.
            const int x0 = place.x + fx * place.w / SCREEN_W, x1 = place.x + (fx + 1) * place.w / SCREEN_W;
            const int y0 = place.y + fy * place.h / SCREEN_H, y1 = place.y + (fy + 1) * place.h / SCREEN_H;
            int sum = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const uint32_t p = s.at(x, y);
                    const uint32_t q = base != nullptr ? base->at(x, y) : 0;
                    // Starting from 0 makes a pixel darker than the base count as nothing added:
                    // 0x204060 over 0x304050 differs by -16, 0 and 16, and gives 16.
                    int most = 0;
                    for (int shift = 0; shift < 24; shift += 8) {
                        most = std::max(most, int(p >> shift & 0xFF) - int(q >> shift & 0xFF));
                    }
                    sum += most;
                }
            }
            // A place smaller than the frame leaves some cells without output pixels; the divisor
            // of 1 makes those 0.
            out[std::size_t(fy * SCREEN_W + fx)] = sum / std::max(1, (x1 - x0) * (y1 - y0));
        }
    }
    return out;
}

} // namespace

std::vector<int> downsampled_brightest(const shown& s)
{
    return downsampled(s, nullptr);
}

std::vector<int> downsampled_added(const shown& s, const shown& base)
{
    return downsampled(s, &base);
}

beam_places where_beams_stand(const std::vector<int>& beam, const pixel_look_lines& lines, level_within near,
                              level_within stray, const std::string& label)
{
    const auto at = [](int x, int y) { return std::size_t(y) * SCREEN_W + std::size_t(x); };
    // Searches a square, so a reach of 1 covers nine pixels with the diagonals; neighbours outside
    // the frame are skipped, and the first match ends the search.
    const auto any_within = [&](int x, int y, int reach, auto&& test) {
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < SCREEN_W && ny < SCREEN_H && test(nx, ny)) {
                    return true;
                }
            }
        }
        return false;
    };
    beam_places count{0, 0, 0};
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            if (lines.lit[at(x, y)]) {
                ++count.lit;
                // The count sits last in the condition, so it rises only on a miss, and goes on
                // rising after the ten reports.
                if (!any_within(x, y, near.reach, [&](int bx, int by) { return beam[at(bx, by)] >= near.level; }) &&
                    count.misses++ < 10) {
                    ADD_FAILURE() << "no beam at " << x << ", " << y << " " << label;
                }
            }
            // Strays are held against stored pixels rather than lit ones, so a beam over a line's
            // shadow is not a stray.
            if (beam[at(x, y)] >= stray.level &&
                !any_within(x, y, stray.reach, [&](int bx, int by) { return bool(lines.stored[at(bx, by)]); }) &&
                count.strays++ < 10) {
                ADD_FAILURE() << "a beam where no line is, at " << x << ", " << y << " " << label;
            }
        }
    }
    return count;
}

const segment_list& busy_frame()
{
    static segment_list f;
    if (f.count == 0) {
        uint32_t seed = 7;
        const auto next = [&] {
            // Unsigned arithmetic wraps by definition, and the fixed seed gives the same sequence
            // of numbers on every run.
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>(seed >> 16 & 0x7FFF);
        };
        for (int i = 0; i < 300; ++i) {
            const int x = next() % (SCREEN_W * SEGMENT_UNIT), y = next() % (SCREEN_H * SEGMENT_UNIT);
            const int dx = next() % 801 - 400, dy = next() % 801 - 400;
            const rgb_color c = mkcolor(next() % 256, next() % 256, next() % 256);
            // An end can lie up to 400 units from the start on each axis, so it is clamped to the
            // frame's last unit.
            f.segments[f.count++] = {x, y, std::clamp(x + dx, 0, SCREEN_W * SEGMENT_UNIT - 1),
                                     std::clamp(y + dy, 0, SCREEN_H * SEGMENT_UNIT - 1), c, 0};
        }
        f.over_background = 1;
    }
    return f;
}

const std::vector<uint32_t>& test_background()
{
    static std::vector<uint32_t> picture;
    if (picture.empty()) {
        for (int y = 0; y < SCREEN_H; ++y) {
            for (int x = 0; x < SCREEN_W; ++x) {
                const int dx = x - 220, dy = y - 110;
                const bool disc = dx * dx + dy * dy < 70 * 70;
                const uint32_t r = disc ? 220u : uint32_t(x * 150 / SCREEN_W);
                const uint32_t g = disc ? 170u : uint32_t(30 + y / 4);
                const uint32_t b = disc ? 130u : 110u;
                picture.push_back(r << 16 | g << 8 | b);
            }
        }
    }
    return picture;
}

bool write_picture(const std::string& path, const shown& s)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << s.w << " " << s.h << "\n255\n";
    for (const uint32_t p : s.pixels) {
        const char rgb[3] = {char(p >> 16 & 0xFF), char(p >> 8 & 0xFF), char(p & 0xFF)};
        out.write(rgb, 3);
    }
    return bool(out);
}

std::string diff_picture_file(const std::string& path, const shown& s)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, depth = 0;
    in >> magic >> w >> h >> depth;
    // Takes just the one byte that ends the header; skipping all whitespace would also swallow
    // first pixels whose bytes are 0x0A or 0x20.
    in.get();
    if (!in || magic != "P6" || w != s.w || h != s.h || depth != 255) {
        return "no " + std::to_string(s.w) + " x " + std::to_string(s.h) + " picture in " + path;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The exact size keeps the indexing by 3 * i below within the bytes read.
    if (bytes.size() != s.pixels.size() * 3) {
        return path + " is cut short";
    }
    std::ostringstream diffs;
    int count = 0;
    for (std::size_t i = 0; i < s.pixels.size(); ++i) {
        const uint32_t p = s.pixels[i];
        // Going through uint8_t keeps a byte such as 0xFF from being sign-extended where char is
        // signed. The top byte is 0 here, so the shown pixel's must be too.
        const uint32_t want = uint32_t(uint8_t(bytes[3 * i])) << 16 | uint32_t(uint8_t(bytes[3 * i + 1])) << 8 |
                              uint32_t(uint8_t(bytes[3 * i + 2]));
        if (p != want && count++ < 5) {
            diffs << "at " << i % std::size_t(s.w) << ", " << i / std::size_t(s.w) << ": " << std::hex << p
                  << " instead of " << want << std::dec << "\n";
        }
    }
    if (count > 0) {
        diffs << count << " pixels differ from " << path;
    }
    return diffs.str();
}
