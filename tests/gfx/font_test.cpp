// The stroke font: every glyph's strokes, characters without a glyph, text advance and centring.
#include <cstdio>
#include <string>

#include "gfx/font.h"
#include "gfx/line.h"
#include "pixels.h"

namespace {

// Draws characters and strings with the stroke font on surfaces of each pixel size and compares
// the pixels with listed runs of ink and shadow, or with a reference picture built from simpler
// calls. The reference checks stack up: a glyph is held against draw_line, text against draw_char,
// and centred text against draw_text. A wrong stroke therefore shows in the glyph test, while the
// text tests, whose two sides share the same glyphs, check positions only. Both pictures are
// cleared before each such case, so nothing drawn earlier can hide a difference.
class FontTest : public GfxTest {};
INSTANTIATE_FOR_ALL_PIXEL_SIZES(FontTest);

// Every glyph as its strokes "x1,y1-x2,y2" on the 2 x 3 grid, in drawing order.
struct glyph_strokes {
    char ch;
    const char* strokes;
};
// Direction matters as well as place, because sdl_drawline leaves out the end column: at size 5
// from x = 100, "0,0-1,0" inks columns 100 to 104, but "1,0-0,0" inks 105 down to 101. Order
// matters because a later stroke can cover an earlier one's shadow, or blacken its ink.
const glyph_strokes glyphs[] = {
        {'0', "0,0-1,0 1,0-1,2 1,2-0,2 0,2-0,0"},
        {'1', "1,0-1,2"},
        {'2', "1,0-0,0 1,0-1,1 0,1-1,1 0,1-0,2 1,2-0,2"},
        {'3', "0,0-1,0 1,0-1,2 0,1-1,1 0,2-1,2"},
        {'4', "1,0-1,2 0,0-0,1 0,1-1,1"},
        {'5', "1,0-0,0 0,0-0,1 0,1-1,1 1,1-1,2 1,2-0,2"},
        {'6', "1,0-0,0 0,0-0,2 0,2-1,2 1,2-1,1 1,1-0,1"},
        {'7', "0,0-1,0 1,0-1,2"},
        {'8', "0,0-1,0 0,0-0,2 1,0-1,2 0,2-1,2 0,1-1,1"},
        {'9', "1,0-1,2 0,0-1,0 0,0-0,1 0,1-1,1"},
        {'A', "0,2-0,1 0,1-1,0 1,0-1,2 0,1-1,1"},
        {'B', "0,2-0,0 0,0-1,0 1,0-0,1 0,1-1,2 1,2-0,2"},
        {'C', "1,0-0,0 0,0-0,2 0,2-1,2"},
        {'D', "0,0-1,1 1,1-0,2 0,2-0,0"},
        {'E', "1,0-0,0 0,0-0,2 0,2-1,2 0,1-1,1"},
        {'F', "1,0-0,0 0,0-0,2 0,1-1,1"},
        {'G', "1,0-0,0 0,0-0,2 0,2-1,2 1,2-1,1"},
        {'H', "0,0-0,2 1,0-1,2 0,1-1,1"},
        {'I', "1,0-1,2"},
        {'J', "1,0-1,2 1,2-0,2 0,2-0,1"},
        {'K', "0,0-0,2 1,0-0,1 0,1-1,2"},
        {'L', "0,0-0,2 0,2-1,2"},
        {'M', "0,0-0,2 1,0-1,2 0,0-1,1 0,1-1,0"},
        {'N', "0,2-0,0 0,0-1,2 1,2-1,0"},
        {'O', "0,0-1,0 1,0-1,2 1,2-0,2 0,2-0,0"},
        {'P', "0,2-0,0 0,0-1,0 1,0-1,1 1,1-0,1"},
        {'Q', "0,0-1,0 1,0-1,2 1,2-0,2 0,2-0,0 0,1-1,2"},
        {'R', "0,2-0,0 0,0-1,0 1,0-1,1 1,1-0,1 0,1-1,2"},
        {'S', "1,0-0,0 0,0-0,1 0,1-1,1 1,1-1,2 1,2-0,2"},
        {'T', "0,0-1,0 1,0-1,2"},
        {'U', "0,0-0,2 0,2-1,2 1,2-1,0"},
        {'V', "0,0-0,1 0,1-1,2 1,2-1,0"},
        {'W', "0,0-0,2 1,0-1,2 0,1-1,2 0,2-1,1"},
        {'X', "0,0-1,2 0,2-1,0"},
        {'Y', "0,0-1,1 1,0-1,2"},
        {'Z', "0,0-1,0 1,0-0,2 0,2-1,2"},
};

// Draws a glyph from its written-out strokes, each as one draw_line.
void draw_written_glyph(const char* strokes, int x, int y, int size, rgb_color color)
{
    int x1, y1, x2, y2, used;
    // %n stores the characters read without adding to the result, so a whole stroke gives 4. The
    // leading space skips the gap between strokes, and at the end of the string sscanf returns
    // EOF, which ends the loop.
    while (std::sscanf(strokes, " %d,%d-%d,%d%n", &x1, &y1, &x2, &y2, &used) == 4) {
        draw_line(x + size * x1, y + size * y1, color, x + size * x2, y + size * y2);
        strokes += used;
    }
}

TEST_P(FontTest, EveryGlyphIsItsStrokesInOrder)
{
    // Sizes 7 and 10 at different places; at size 0 a glyph shrinks to one point.
    struct place {
        int x, y, size;
    };
    // The two larger sizes stay wholly on the screen, the second reaching (213, 131), so no stroke
    // is dropped or wrapped here.
    const place places[] = {{50, 60, 7}, {203, 111, 10}, {17, 9, 0}};
    for (const glyph_strokes& g : glyphs) {
        for (const place& p : places) {
            SCOPED_TRACE(testing::Message() << "'" << g.ch << "' at size " << p.size);
            clear();
            draw_char(g.ch, p.x, p.y, p.size, INK);
            draw_reference([&] { draw_written_glyph(g.strokes, p.x, p.y, p.size, INK); });
            EXPECT_EQ(diff_surfaces(drawn, reference), "");
        }
    }
}

TEST_P(FontTest, CharacterPixels)
{
    // Each row lists the ink runs, then the shadow runs one pixel right and down, ends included.
    // For '1' at x = 100 and size 5, the stroke stands at 100 + 5 = 105, from row 50 to 50 + 2 * 5
    // = 60.
    check_pictures(drawn, {
        {"'1' is one stroke", [] { draw_char('1', 100, 50, 5, INK); }, {{105, 50, 105, 60}}, {{106, 51, 106, 61}}},
        {"'-' of size 0 is nothing", [] { draw_char('-', 10, 10, 0, INK); }, {}, {}},
        {"'I' of size 0 is a point", [] { draw_char('I', 10, 10, 0, INK); }, {{10, 10, 10, 10}}, {{11, 11, 11, 11}}},
        {"wrapped from the left edge", [] { draw_char('1', -10, 50, 5, INK); }, {{315, 50, 315, 60}}, {{316, 51, 316, 61}}},
        {"three 1s centred", [] { draw_centered_text("111", 10, 4, INK); },
         {{153, 10, 153, 18}, {160, 10, 160, 18}, {167, 10, 167, 18}},
         {{154, 11, 154, 19}, {161, 11, 161, 19}, {168, 11, 168, 19}}},
        {"size 0 text advances 3 a character", [] { draw_text("I1", 50, 60, 0, INK); },
         {{50, 60, 50, 60}, {53, 60, 53, 60}}, {{51, 61, 51, 61}, {54, 61, 54, 61}}},
    });
}

TEST_P(FontTest, CharactersWithoutAGlyphDrawNothing)
{
    // '/' and ':' border the digits, '@' and '[' the capitals. The last three codes are negative
    // where char is signed, so a lookup must not use them as an index; '\xb0' is '0' with the top
    // bit set.
    const char others[] = {'a', 'z', ' ', '-', '/', ':', '@', '[', '`', '\0', '\x7f', '\x80', '\xb0', '\xff'};
    for (const char ch : others) {
        // Going through unsigned char prints '\xff' as 255 rather than -1 where char is signed.
        SCOPED_TRACE(testing::Message() << "character code " << static_cast<int>(static_cast<unsigned char>(ch)));
        fill(drawn, BACKGROUND);
        draw_char(ch, 100, 100, 10, INK);
        EXPECT_EQ(diff_picture(drawn, INK, {}, {}), "");
    }
}

TEST_P(FontTest, TextAdvancesSizePlusThreeForEveryCharacter)
{
    struct char_at {
        char ch;
        int x;
    };
    struct text_case {
        const char* name;
        const char* str;
        int x, y, size;
        // The characters that must leave pixels, with their x; those without a glyph are left out
        // but still take up a step. In "A B" at size 5 the step is 8, so B stands at 10 + 2 * 8 =
        // 26.
        std::vector<char_at> same_as;
    };
    const text_case cases[] = {
        {"a space is a gap",        "A B",     10,  10, 5,  {{'A', 10}, {'B', 26}}},
        {"empty text",              "",        10,  10, 5,  {}},
        {"lower case is skipped",   "1a2",     0,   100, 10, {{'1', 0}, {'2', 26}}},
        {"score digits",            "000120",  3,   3,  10, {{'0', 3}, {'0', 16}, {'0', 29}, {'1', 42}, {'2', 55}, {'0', 68}}},
        {"starting left of the screen", "EXTRA LIFE", -40, 100, 40,
         {{'E', -40}, {'X', 3}, {'T', 46}, {'R', 89}, {'A', 132}, {'L', 218}, {'I', 261}, {'F', 304}, {'E', 347}}},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        draw_text(c.str, c.x, c.y, c.size, INK);
        draw_reference([&] {
            // String order matters where characters overlap: the last E of "EXTRA LIFE", at 347,
            // wraps to columns 27 to 67, over the X that starts at 3.
            for (const char_at& ch : c.same_as) {
                draw_char(ch.ch, ch.x, c.y, c.size, INK);
            }
        });
        EXPECT_EQ(diff_surfaces(drawn, reference), "");
    }
}

TEST_P(FontTest, CentredTextCountsTheGapAfterTheLastCharacter)
{
    struct centre_case {
        const char* str;
        int size;
        int x;  // where draw_text must start it
    };
    // x is (320 - length * (size + 3)) / 2: 16 characters at size 5 take 128 pixels and start at
    // 96. Halving the width first in integers would put "123" at 160 - 10 = 150 instead of 149.
    const centre_case cases[] = {
        {"PRESS FIRE NOW 1",   5,  96},
        {"ABCDEFGHIJKLMNOPQR", 5,  88},
        {"123",                4,  149},  // 149.5 rounded down
        {"A",                  5,  156},
        {"",                   5,  160},
        // Wider than the screen: still centred, at a negative x.
        {"ABCDEFGHIJKLMNOPQRST", 15, -20},
    };
    for (const centre_case& c : cases) {
        SCOPED_TRACE(c.str);
        clear();
        draw_centered_text(c.str, 30, c.size, INK);
        draw_reference([&] { draw_text(c.str, c.x, 30, c.size, INK); });
        EXPECT_EQ(diff_surfaces(drawn, reference), "");
    }
}

} // namespace
