// Writes the program's icons into a directory: PNG at each installed size and at the
// browser's two (192 and 512, for the web app manifest), and one SVG.
#include <cstdio>
#include <string>

#include "files.h"
#include "icon.h"
#include "png.h"

namespace {

constexpr int32_t PNG_SIZES[] = {32, 64, 128, 192, 512};
constexpr int32_t SVG_SIZE = 128;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string root = std::string(argv[1]) + "/";
    for (const int32_t size : PNG_SIZES) {
        mkdata::write_file(root + "starshards-" + std::to_string(size) + ".png",
                           mkicon::encode_png(mkicon::paint_icon(size), size, size));
    }
    const std::string svg = mkicon::icon_svg(SVG_SIZE);
    mkdata::write_file(root + "starshards.svg", mkdata::bytes(svg.begin(), svg.end()));
    return 0;
}
