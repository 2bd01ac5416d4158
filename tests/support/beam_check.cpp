// Every lit pixel near a beam of its colour, every beam over changed pixels.
#include "beam_check.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "gfx/segments.h"
#include "pixels.h"

namespace {

constexpr int MAX_REPORTED = 8;
constexpr double PIXEL = SEGMENT_UNIT;
// A line's row is the truncation of a float, which can leave a pixel a hair more than
// a pixel from the line between its ends' centres.
constexpr double SLACK = 0.01;
// Every pixel of a line lies within a pixel, across or down, of the line between its
// ends' centres, and every point of that line within a pixel of one of its pixels (a
// line leaves out its last column). Finer ends lie less than two pixels from the
// pixels the line is drawn from: the ship's position and each polar corner are
// rounded down to a pixel (a corner's row up), each by less than one.
constexpr double CENTRE_REACH = PIXEL + SLACK;
constexpr double FINE_REACH = 3 * PIXEL + SLACK;
// Points along a beam a quarter of a pixel apart.
constexpr double SAMPLE_STEP = PIXEL / 4;

double centre(int p)
{
    return PIXEL * p + PIXEL / 2;
}

bool at_centres(const line_segment& s)
{
    const auto whole = [](int32_t v) { return ((v % SEGMENT_UNIT) + SEGMENT_UNIT) % SEGMENT_UNIT == SEGMENT_UNIT / 2; };
    return whole(s.x1) && whole(s.y1) && whole(s.x2) && whole(s.y2);
}

double reach(const line_segment& s)
{
    return at_centres(s) ? CENTRE_REACH : FINE_REACH;
}

// Across or down, whichever is farther, from (px, py) to the nearest point of the beam:
// the least of a convex function of the position along it, found at an end, where one
// of the two differences is zero, or where they are equal.
double distance(const line_segment& s, double px, double py)
{
    const double ax = s.x1 - px;
    const double ay = s.y1 - py;
    const double dx = s.x2 - s.x1;
    const double dy = s.y2 - s.y1;
    const auto at = [&](double t) { return std::max(std::abs(ax + t * dx), std::abs(ay + t * dy)); };
    double nearest = std::min(at(0), at(1));
    const auto consider = [&](double numerator, double denominator) {
        if (denominator != 0) {
            const double t = numerator / denominator;
            if (t > 0 && t < 1) {
                nearest = std::min(nearest, at(t));
            }
        }
    };
    consider(-ax, dx);
    consider(-ay, dy);
    consider(ay - ax, dx - dy);
    consider(-ay - ax, dx + dy);
    return nearest;
}

// The nearest pixel centre that differs between the frames, across or down whichever is
// farther, looked for within `reach` of (sx, sy); HUGE_VAL when there is none.
double nearest_changed(const SDL_Surface* frame, const SDL_Surface* empty, double sx, double sy,
                       double reach)
{
    const auto first = [](double v) { return static_cast<int>(std::ceil((v - PIXEL / 2) / PIXEL)); };
    const auto last = [](double v) { return static_cast<int>(std::floor((v - PIXEL / 2) / PIXEL)); };
    double nearest = HUGE_VAL;
    for (int y = std::max(0, first(sy - reach)); y <= std::min(SCREEN_H - 1, last(sy + reach)); ++y) {
        for (int x = std::max(0, first(sx - reach)); x <= std::min(SCREEN_W - 1, last(sx + reach)); ++x) {
            if (read_pixel(frame, x, y) != read_pixel(empty, x, y)) {
                nearest = std::min(nearest, std::max(std::abs(centre(x) - sx), std::abs(centre(y) - sy)));
            }
        }
    }
    return nearest;
}

} // namespace

beam_agreement check_beams(const SDL_Surface* frame, const SDL_Surface* empty)
{
    beam_agreement a{"", 0};
    std::ostringstream out;
    int faults = 0;
    const auto fault = [&](const std::ostringstream& what) {
        if (faults < MAX_REPORTED) {
            out << what.str() << "\n";
        }
        ++faults;
    };
    const uint32_t black = map_color(frame, {0, 0, 0});
    std::vector<uint32_t> colors;
    for (int i = 0; i < frame_segments.count; ++i) {
        colors.push_back(map_color(frame, frame_segments.segments[i].color));
    }

    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const uint32_t v = read_pixel(frame, x, y);
            if (v == read_pixel(empty, x, y) || v == black) {
                continue;
            }
            ++a.lit;
            double nearest = HUGE_VAL;
            bool near = false;
            for (int i = 0; i < frame_segments.count; ++i) {
                if (colors[i] == v) {
                    const line_segment& s = frame_segments.segments[i];
                    const double d = distance(s, centre(x), centre(y));
                    nearest = std::min(nearest, d);
                    near = near || d <= reach(s);
                }
            }
            if (!near) {
                std::ostringstream what;
                what << "pixel (" << x << ", " << y << ") 0x" << std::hex << v << std::dec << " lies "
                     << nearest << " from the nearest beam of its colour";
                fault(what);
            }
        }
    }

    // Where the empty frame is black, a shadow stores what was there: a line that runs
    // up and to the left covers most of its own pixels with the shadows of the next ones.
    // There a beam has only to pass near a changed pixel somewhere.
    const uint32_t empty_black = map_color(empty, {0, 0, 0});
    for (int i = 0; i < frame_segments.count; ++i) {
        const line_segment& s = frame_segments.segments[i];
        const double r = reach(s);
        const int steps = static_cast<int>(std::ceil(std::hypot(s.x2 - s.x1, s.y2 - s.y1) / SAMPLE_STEP));
        bool passed_any = false;
        bool missed_on_black = false;
        for (int k = 0; k <= steps; ++k) {
            const double t = steps == 0 ? 0 : static_cast<double>(k) / steps;
            const double sx = s.x1 + t * (s.x2 - s.x1);
            const double sy = s.y1 + t * (s.y2 - s.y1);
            const double nearest = nearest_changed(frame, empty, sx, sy, r);
            if (nearest <= r) {
                passed_any = true;
                continue;
            }
            const int x = std::clamp(static_cast<int>(std::floor(sx / PIXEL)), 0, SCREEN_W - 1);
            const int y = std::clamp(static_cast<int>(std::floor(sy / PIXEL)), 0, SCREEN_H - 1);
            if (read_pixel(empty, x, y) == empty_black) {
                missed_on_black = true;
                continue;
            }
            std::ostringstream what;
            what << "beam " << i << " (" << s.x1 << ", " << s.y1 << ") - (" << s.x2 << ", " << s.y2
                 << ") passes (" << sx << ", " << sy << ") with no changed pixel within " << r;
            fault(what);
            break;
        }
        if (missed_on_black && !passed_any) {
            std::ostringstream what;
            what << "beam " << i << " (" << s.x1 << ", " << s.y1 << ") - (" << s.x2 << ", " << s.y2
                 << ") passes no changed pixel";
            fault(what);
        }
    }
    if (faults > MAX_REPORTED) {
        out << "... " << faults << " disagreements in all\n";
    }
    a.faults = out.str();
    return a;
}
