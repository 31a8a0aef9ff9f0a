// The web page's icons, made as the page is built: the program's icon, the
// emblem, drawn at the sizes that a web app's manifest asks for. The emblem
// is drawn at each size of the program's icon (resources/morvane.ico) first
// and must come out as that icon, so that the page never shows an emblem
// that the program has stopped showing.
//
//   page_icons ICON.ico FOLDER    writes FOLDER/icon-192.png and FOLDER/icon-512.png
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emblem.h"
#include "offline/png.h"
#include "standin/ico.h"

namespace {

constexpr int page_icon_sizes[] = {192, 512};
// The icon was drawn by another build of the same code: its logarithms may
// round a sample differently.
constexpr int channel_tolerance = 2;

std::vector<uint32_t> argb_of(const std::vector<uint8_t>& rgba) {
    std::vector<uint32_t> argb(rgba.size() / 4);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = uint32_t(rgba[i * 4 + 3]) << 24 | uint32_t(rgba[i * 4]) << 16 | uint32_t(rgba[i * 4 + 1]) << 8 |
                  rgba[i * 4 + 2];
    return argb;
}

bool alike(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > channel_tolerance) return false;
    return true;
}

// The first of the icon's images that the emblem does not draw, or 0.
int unlike_size(const std::vector<platform::IconImage>& icon) {
    for (const platform::IconImage& image : icon) {
        std::vector<uint32_t> drawn = argb_of(emblem(image.width));
        if (image.width != image.height || drawn.size() != image.argb.size()) return image.width;
        for (size_t i = 0; i < drawn.size(); ++i)
            if (!alike(drawn[i], image.argb[i])) return image.width;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ICON.ico FOLDER\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<platform::IconImage> icon = platform::decode_icons(bytes.data(), bytes.size());
    if (icon.empty()) {
        std::fprintf(stderr, "%s holds no icon that can be read\n", argv[1]);
        return 1;
    }
    if (int size = unlike_size(icon)) {
        std::fprintf(stderr, "the emblem drawn at %d pixels is not the icon in %s: regenerate the pictures\n", size,
                     argv[1]);
        return 1;
    }
    for (int size : page_icon_sizes) {
        std::string path = std::string(argv[2]) + "/icon-" + std::to_string(size) + ".png";
        if (!platform::write_png_argb(path, argb_of(emblem(size)).data(), size, size)) {
            std::fprintf(stderr, "%s could not be written\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
