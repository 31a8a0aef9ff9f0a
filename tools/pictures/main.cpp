// morvane's picture generator: writes every picture and the icon of the show.
//
// Regenerate them with:   bash tools/pictures/regenerate.sh
// (or build this folder with CMake and run `morvane_pictures <folder>`).
// It needs FreeType (libfreetype-dev) and the fonts of fonts-urw-base35, and
// writes the same bytes on every run: no clock, no unseeded randomness.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "pictures.h"

namespace {

void write_picture(const std::string& folder, const char* name, const Canvas& canvas, Keying keying) {
    write_targa(folder + "/" + name, canvas.width(), canvas.height(), quantise(canvas, keying), keying);
}

// The lettering of the bars is data, not a picture: each pixel's low five
// bits are its brightness, so it is written as exact greys without dither.
void write_greys(const std::string& folder, const char* name, const Canvas& canvas) {
    std::vector<uint16_t> pixels;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            auto v = uint16_t(std::lround(clamp01(canvas.colour(x, y).r / 255.0) * 31.0));
            pixels.push_back(uint16_t(v << 10 | v << 5 | v));
        }
    write_targa(folder + "/" + name, canvas.width(), canvas.height(), pixels, Keying::opaque);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resource folder>\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    try {
        write_picture(out, "font.tga", make_font(), Keying::keyed);
        write_picture(out, "digits.tga", make_counter_digits(), Keying::keyed);
        write_picture(out, "sunrise.tga", make_sunrise(), Keying::opaque);
        write_picture(out, "opening.tga", make_opening(), Keying::opaque);
        write_picture(out, "end1.tga", make_ending(0), Keying::opaque);
        write_picture(out, "end2.tga", make_ending(1), Keying::opaque);
        write_picture(out, "end3.tga", make_ending(2), Keying::opaque);
        write_picture(out, "frame.tga", make_overlay(), Keying::keyed);
        write_picture(out, "logo.tga", make_logo(), Keying::keyed);
        write_greys(out, "presents.tga", make_presents());
        write_icon(out + "/morvane.ico", make_icon());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
