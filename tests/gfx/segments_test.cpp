// The segments gfx records while it draws: ends at pixel centres in sixteenths of a pixel,
// wrapped copies as drawn, thick lines, points, letters, polar corners before rounding.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/segments.h"
#include "gfx/font.h"
#include "gfx/line.h"
#include "gfx/outline.h"
#include "pixels.h"

namespace {

struct ends {
    int32_t x1, y1, x2, y2;
};

void put(std::ostringstream& out, const ends& e)
{
    out << "(" << e.x1 << ", " << e.y1 << ") - (" << e.x2 << ", " << e.y2 << ")\n";
}

std::string listed(const std::vector<ends>& want)
{
    std::ostringstream out;
    for (const ends& e : want) {
        put(out, e);
    }
    return out.str();
}

// The frame's beams as `listed` puts them; a colour other than `color`, a padding byte
// other than 0 and any beam dropped are told too.
std::string recorded(rgb_color color)
{
    std::ostringstream out;
    for (int i = 0; i < frame_segments.count; ++i) {
        const line_segment& s = frame_segments.segments[i];
        if (s.color.r != color.r || s.color.g != color.g || s.color.b != color.b || s.unused != 0) {
            out << "colour " << int(s.color.r) << ", " << int(s.color.g) << ", " << int(s.color.b)
                << " unused " << int(s.unused) << ": ";
        }
        put(out, {s.x1, s.y1, s.x2, s.y2});
    }
    if (frame_segments.dropped != 0) {
        out << frame_segments.dropped << " dropped\n";
    }
    return out.str();
}

struct beam_case {
    const char* name;
    std::function<void()> draw;
    std::vector<ends> want;
};

class BeamsTest : public GfxTest {
protected:
    // Each case drawn alone in a fresh frame, its beams in INK.
    void check_cases(const std::vector<beam_case>& cases)
    {
        for (const beam_case& c : cases) {
            SCOPED_TRACE(c.name);
            clear();
            clear_segments();
            c.draw();
            EXPECT_EQ(recorded(INK), listed(c.want));
        }
    }
};
INSTANTIATE_FOR_ALL_PIXEL_SIZES(BeamsTest);

TEST_P(BeamsTest, EachSegmentDrawnIsRecordedBetweenItsPixelCentres)
{
    const std::vector<beam_case> cases = {
        {"horizontal line", [] { draw_line(10, 20, INK, 30, 20); }, {{168, 328, 488, 328}}},
        {"point", [] { draw_line(50, 60, INK, 50, 60); }, {{808, 968, 808, 968}}},
        {"across the right edge: nothing drawn", [] { draw_line(315, 40, INK, 325, 44); }, {}},
        {"beyond the right edge: the copy on the left", [] { draw_line(325, 40, INK, 335, 44); },
         {{88, 648, 248, 712}}},
        {"above the top: the copy at the bottom", [] { draw_line(100, -10, INK, 110, -2); },
         {{1608, 3688, 1768, 3816}}},
        {"beyond the right and the bottom: no copy on the screen",
         [] { draw_line(325, 245, INK, 330, 250); }, {}},
        // Shots and debris of a world at its limits: far too far for sixteenths in an int.
        {"far off the screen", [] { draw_line(1 << 28, 5, INK, -(1 << 28), 6); }, {}},
        {"an outline far off the screen", [] { draw_segment(10, 0, INK, 10, 90, 1 << 28, 5, 0); }, {}},
        {"thick line: both strokes", [] { draw_thick_line(10, 10, INK, 20, 10); },
         {{168, 168, 328, 168}, {184, 184, 344, 184}}},
        {"thick line on the last row: the second stroke wrapped to the first",
         [] { draw_thick_line(300, 239, INK, 310, 239); },
         {{4808, 3832, 4968, 3832}, {4824, 8, 4984, 8}}},
        {"sdl_drawline on the screen", [] { sdl_drawline(1, 2, INK, 3, 4); }, {{24, 40, 56, 72}}},
        {"sdl_drawline off the screen: no copy", [] { sdl_drawline(-1, 2, INK, 3, 4); }, {}},
        {"column cut to the screen's rows", [] { drawvertline(5, -3, INK, 4); }, {{88, 8, 88, 72}}},
        {"column upwards below the screen", [] { drawvertline(5, 260, INK, 238); }, {{88, 3816, 88, 3832}}},
        {"column below the screen", [] { drawvertline(5, 250, INK, 260); }, {}},
        {"column right of the screen", [] { drawvertline(320, 0, INK, 5); }, {}},
        {"letter", [] { draw_char('L', 100, 50, 10, INK); },
         {{1608, 808, 1608, 1128}, {1608, 1128, 1768, 1128}}},
        {"bold text: both copies", [] { draw_bold_text("1", 20, 30, 5, INK); },
         {{408, 488, 408, 648}, {424, 504, 424, 664}}},
        {"a character without strokes", [] { draw_char('-', 100, 50, 10, INK); }, {}},
        {"putpixel", [this] { putpixel(drawn, 5, 5, map_color(drawn, INK)); }, {}},
    };
    check_cases(cases);
}

// A polar corner is kept where it falls before its offset is rounded down to pixels:
// 10 at 40 degrees is (7.66, 6.69) pixels, drawn at (7, 6), kept at (122, 107) sixteenths.
TEST_P(BeamsTest, PolarCornersAreRecordedBeforeTheyAreRoundedToPixels)
{
    const std::vector<beam_case> cases = {
        {"out at 40 degrees", [] { draw_segment(10, 40, INK, 0, 0, 100, 100, 0); },
         {{1730, 1501, 1608, 1608}}},
        // -0.57 pixels: drawn at -1, kept at -10 sixteenths; 4.95 up: drawn at 4, kept at 79.
        {"a small negative offset", [] { draw_segment(5, 96, INK, 0, 0, 100, 100, 0); },
         {{1598, 1529, 1608, 1608}}},
        // Drawn at (-5, 50) - (-4, 45), wrapped to (315, 50) - (316, 45).
        {"wrapped past the left edge", [] { draw_segment(10, 180, INK, 10, 150, 5, 50, 0); },
         {{5048, 808, 5072, 719}}},
        {"around a centre in sixteenths", [] { draw_fine_segment(10, 40, INK, 0, 0, 1605, 1609, 0); },
         {{1735, 1510, 1613, 1617}}},
    };
    check_cases(cases);
}

// A centre in sixteenths is drawn in the pixels that hold it, as a whole pixel's centre is.
TEST_P(BeamsTest, AnOutlineAroundSixteenthsDrawsThePixelsOfItsWholePixel)
{
    for (const int fraction : {0, 5, 15}) {
        SCOPED_TRACE(fraction);
        clear();
        draw_fine_segment(12, 0, INK, 6, 135, 16 * 100 + fraction, 16 * 120 + 15 - fraction, 90);
        draw_reference([] { draw_segment(12, 0, INK, 6, 135, 100, 120, 90); });
        EXPECT_EQ(diff_surfaces(drawn, reference), "");
    }
}

TEST_P(BeamsTest, AFullFrameCountsWhatItCannotKeep)
{
    clear_segments();
    for (int i = 0; i < MAX_SEGMENTS + 3; ++i) {
        draw_line(i % SCREEN_W, i / SCREEN_W, INK, i % SCREEN_W, i / SCREEN_W);
    }
    EXPECT_EQ(frame_segments.count, MAX_SEGMENTS);
    EXPECT_EQ(frame_segments.dropped, 3);
    // Point 4095 is the last kept: (255, 12).
    const line_segment& last = frame_segments.segments[MAX_SEGMENTS - 1];
    EXPECT_EQ(last.x1, 4088);
    EXPECT_EQ(last.y1, 200);
    EXPECT_EQ(last.x2, 4088);
    EXPECT_EQ(last.y2, 200);

    frame_segments.over_background = 1;
    clear_segments();
    EXPECT_EQ(frame_segments.count, 0);
    EXPECT_EQ(frame_segments.dropped, 0);
    EXPECT_EQ(frame_segments.over_background, 0);
    draw_line(1, 1, INK, 2, 2);
    EXPECT_EQ(recorded(INK), listed({{24, 24, 40, 40}})) << "a cleared frame fills from its start";
}

} // namespace
