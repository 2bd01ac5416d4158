// The background scaled once per output size, in whole 256ths, so that it is the same
// on every machine.
#include "view/beam_background.h"

#include <bit>
#include <cstddef>

#include "gfx/screen.h"

namespace {

// Where output pixel i of n falls among `cells` picture pixels: the cell to its left
// and its weight towards the next, in 256ths, from the pixels' centres.
void lerp_at(int n, int cells, int i, int& cell, int& weight)
{
    // The pixel's centre in cells, in 256ths: ((i + 0.5) * cells / n - 0.5) * 256.
    const int64_t pos = ((2 * int64_t(i) + 1) * cells * 256 - int64_t(n) * 256) / (2 * int64_t(n));
    cell = static_cast<int>(pos >= 0 ? pos / 256 : -1);
    weight = static_cast<int>(pos - int64_t(cell) * 256);
    if (cell < 0) {
        cell = 0;
        weight = 0;
    }
    if (cell >= cells - 1) {
        cell = cells - 2;
        weight = 256;
    }
}

int lerp(int a, int b, int weight)
{
    return a + (((b - a) * weight) >> 8);
}

} // namespace

pixel_layout layout_of(pixel_order order)
{
    if (order == pixel_order::rgba && std::endian::native == std::endian::little) {
        return {0, 8, 16, 0xFF000000u};
    }
    if (order == pixel_order::rgba) {
        return {24, 16, 8, 0xFFu};
    }
    return {16, 8, 0, 0};
}

void scale_background(const uint32_t* picture, int w, int h, const pixel_layout& layout, uint32_t* out)
{
    const auto at = [&](int cx, int cy) { return picture ? picture[cy * SCREEN_W + cx] : 0; };
    for (int y = 0; y < h; ++y) {
        int row = 0;
        int row_weight = 0;
        lerp_at(h, SCREEN_H, y, row, row_weight);
        for (int x = 0; x < w; ++x) {
            int col = 0;
            int col_weight = 0;
            lerp_at(w, SCREEN_W, x, col, col_weight);
            const auto channel = [&](int shift) {
                const auto c = [&](int cx, int cy) { return static_cast<int>((at(cx, cy) >> shift) & 0xFF); };
                const int top = lerp(c(col, row), c(col + 1, row), col_weight);
                const int bottom = lerp(c(col, row + 1), c(col + 1, row + 1), col_weight);
                return lerp(top, bottom, row_weight);
            };
            out[std::size_t(y) * std::size_t(w) + std::size_t(x)] = uint32_t(channel(16)) << layout.r |
                                                                   uint32_t(channel(8)) << layout.g |
                                                                   uint32_t(channel(0)) << layout.b | layout.opaque;
        }
    }
}
