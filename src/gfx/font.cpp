// The stroke font: the glyph table and the drawing of characters and texts.
#include "gfx/font.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "gfx/line.h"

namespace {

// One stroke on the 2 x 3 grid: x is 0 or 1, y is 0, 1 or 2. The end points'
// order matters, since a line leaves out its last end point's column.
struct stroke {
    int32_t x1, y1, x2, y2;
};

// An unused slot; only x1 is looked at, and unused slots come last.
constexpr stroke NO_STROKE = {-1, -1, -1, -1};

constexpr int GLYPH_STROKES = 5;
using glyph = std::array<stroke, GLYPH_STROKES>;

// '0'..'9' at 0..9, 'A'..'Z' at 10..35. '1' and 'I', '0' and 'O', '7' and 'T'
// are the same strokes.
constexpr std::array<glyph, 36> char_vectors = {{
    {{ {0, 0, 1, 0}, {1, 0, 1, 2}, {1, 2, 0, 2}, {0, 2, 0, 0}, NO_STROKE    }}, // '0'
    {{ {1, 0, 1, 2}, NO_STROKE,    NO_STROKE,    NO_STROKE,    NO_STROKE    }}, // '1'
    {{ {1, 0, 0, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 0, 2}, {1, 2, 0, 2} }}, // '2'
    {{ {0, 0, 1, 0}, {1, 0, 1, 2}, {0, 1, 1, 1}, {0, 2, 1, 2}, NO_STROKE    }}, // '3'
    {{ {1, 0, 1, 2}, {0, 0, 0, 1}, {0, 1, 1, 1}, NO_STROKE,    NO_STROKE    }}, // '4'
    {{ {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 2}, {1, 2, 0, 2} }}, // '5'
    {{ {1, 0, 0, 0}, {0, 0, 0, 2}, {0, 2, 1, 2}, {1, 2, 1, 1}, {1, 1, 0, 1} }}, // '6'
    {{ {0, 0, 1, 0}, {1, 0, 1, 2}, NO_STROKE,    NO_STROKE,    NO_STROKE    }}, // '7'
    {{ {0, 0, 1, 0}, {0, 0, 0, 2}, {1, 0, 1, 2}, {0, 2, 1, 2}, {0, 1, 1, 1} }}, // '8'
    {{ {1, 0, 1, 2}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 1, 1, 1}, NO_STROKE    }}, // '9'
    {{ {0, 2, 0, 1}, {0, 1, 1, 0}, {1, 0, 1, 2}, {0, 1, 1, 1}, NO_STROKE    }}, // 'A'
    {{ {0, 2, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 2}, {1, 2, 0, 2} }}, // 'B'
    {{ {1, 0, 0, 0}, {0, 0, 0, 2}, {0, 2, 1, 2}, NO_STROKE,    NO_STROKE    }}, // 'C'
    {{ {0, 0, 1, 1}, {1, 1, 0, 2}, {0, 2, 0, 0}, NO_STROKE,    NO_STROKE    }}, // 'D'
    {{ {1, 0, 0, 0}, {0, 0, 0, 2}, {0, 2, 1, 2}, {0, 1, 1, 1}, NO_STROKE    }}, // 'E'
    {{ {1, 0, 0, 0}, {0, 0, 0, 2}, {0, 1, 1, 1}, NO_STROKE,    NO_STROKE    }}, // 'F'
    {{ {1, 0, 0, 0}, {0, 0, 0, 2}, {0, 2, 1, 2}, {1, 2, 1, 1}, NO_STROKE    }}, // 'G'
    {{ {0, 0, 0, 2}, {1, 0, 1, 2}, {0, 1, 1, 1}, NO_STROKE,    NO_STROKE    }}, // 'H'
    {{ {1, 0, 1, 2}, NO_STROKE,    NO_STROKE,    NO_STROKE,    NO_STROKE    }}, // 'I'
    {{ {1, 0, 1, 2}, {1, 2, 0, 2}, {0, 2, 0, 1}, NO_STROKE,    NO_STROKE    }}, // 'J'
    {{ {0, 0, 0, 2}, {1, 0, 0, 1}, {0, 1, 1, 2}, NO_STROKE,    NO_STROKE    }}, // 'K'
    {{ {0, 0, 0, 2}, {0, 2, 1, 2}, NO_STROKE,    NO_STROKE,    NO_STROKE    }}, // 'L'
    {{ {0, 0, 0, 2}, {1, 0, 1, 2}, {0, 0, 1, 1}, {0, 1, 1, 0}, NO_STROKE    }}, // 'M'
    {{ {0, 2, 0, 0}, {0, 0, 1, 2}, {1, 2, 1, 0}, NO_STROKE,    NO_STROKE    }}, // 'N'
    {{ {0, 0, 1, 0}, {1, 0, 1, 2}, {1, 2, 0, 2}, {0, 2, 0, 0}, NO_STROKE    }}, // 'O'
    {{ {0, 2, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, NO_STROKE    }}, // 'P'
    {{ {0, 0, 1, 0}, {1, 0, 1, 2}, {1, 2, 0, 2}, {0, 2, 0, 0}, {0, 1, 1, 2} }}, // 'Q'
    {{ {0, 2, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 2} }}, // 'R'
    {{ {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 2}, {1, 2, 0, 2} }}, // 'S'
    {{ {0, 0, 1, 0}, {1, 0, 1, 2}, NO_STROKE,    NO_STROKE,    NO_STROKE    }}, // 'T'
    {{ {0, 0, 0, 2}, {0, 2, 1, 2}, {1, 2, 1, 0}, NO_STROKE,    NO_STROKE    }}, // 'U'
    {{ {0, 0, 0, 1}, {0, 1, 1, 2}, {1, 2, 1, 0}, NO_STROKE,    NO_STROKE    }}, // 'V'
    {{ {0, 0, 0, 2}, {1, 0, 1, 2}, {0, 1, 1, 2}, {0, 2, 1, 1}, NO_STROKE    }}, // 'W'
    {{ {0, 0, 1, 2}, {0, 2, 1, 0}, NO_STROKE,    NO_STROKE,    NO_STROKE    }}, // 'X'
    {{ {0, 0, 1, 1}, {1, 0, 1, 2}, NO_STROKE,    NO_STROKE,    NO_STROKE    }}, // 'Y'
    {{ {0, 0, 1, 0}, {1, 0, 0, 2}, {0, 2, 1, 2}, NO_STROKE,    NO_STROKE    }}, // 'Z'
}};

// A row left out of the table would come out as zero-length strokes at (0, 0),
// and a slip of the pen as a point off the grid: both are refused here.
constexpr bool strokes_are_well_formed()
{
    for (const glyph& g : char_vectors) {
        bool unused_seen = false;
        for (const stroke& s : g) {
            if (s.x1 == -1) {
                unused_seen = true;
                continue;
            }
            const bool on_grid = s.x1 >= 0 && s.x1 <= 1 && s.x2 >= 0 && s.x2 <= 1 &&
                                 s.y1 >= 0 && s.y1 <= 2 && s.y2 >= 0 && s.y2 <= 2;
            const bool has_length = s.x1 != s.x2 || s.y1 != s.y2;
            if (unused_seen || !on_grid || !has_length) {
                return false;
            }
        }
    }
    return true;
}
static_assert(strokes_are_well_formed());

} // namespace

void draw_char(char ch, int x, int y, int size, rgb_color color)
{
    int index;
    if (ch >= '0' && ch <= '9') {
        index = ch - '0';
    } else if (ch >= 'A' && ch <= 'Z') {
        index = ch - 'A' + 10;
    } else {
        return;
    }
    for (const stroke& s : char_vectors[index]) {
        if (s.x1 == -1) {
            continue;
        }
        draw_line(x + size * s.x1, y + size * s.y1, color, x + size * s.x2, y + size * s.y2);
    }
}

void draw_text(const char* str, int x, int y, int size, rgb_color color)
{
    for (int i = 0; str[i] != '\0'; ++i) {
        draw_char(str[i], x + i * (size + 3), y, size, color);
    }
}

// A text wider than the screen gets a negative x, the halving truncated toward
// zero, and is centred all the same.
void draw_centered_text(const char* str, int y, int size, rgb_color color)
{
    const int n = static_cast<int>(std::strlen(str));
    draw_text(str, (SCREEN_W - n * (size + 3)) / 2, y, size, color);
}

void draw_bold_text(const char* str, int x, int y, int size, rgb_color color)
{
    draw_text(str, x, y, size, color);
    draw_text(str, x + 1, y + 1, size, color);
}
