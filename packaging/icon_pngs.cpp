// Writes each image of the program's icon as a PNG picture where a desktop's
// icon theme looks for it: OUT/<width>x<height>/apps/morvane.png.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "standin/ico.h"
#include "offline/png.h"

// Returns 2 for a wrong argument count, 1 when no image decodes or a picture cannot be written,
// and 0 otherwise; pictures written before a failure stay in OUT.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_pngs ICON.ico OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that did not open yields an empty vector.
    std::vector<unsigned char> icon((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto images = platform::decode_icons(icon.data(), icon.size());
    if (images.empty()) {
        std::fprintf(stderr, "icon_pngs: %s holds no 32-bit image\n", argv[1]);
        return 1;
    }
    for (const auto& image : images) {
        // An image of 48 by 48 goes to OUT/48x48/apps/morvane.png; two images of equal size share
        // one path.
        std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
        std::filesystem::path folder = std::filesystem::path(argv[2]) / size / "apps";
        std::filesystem::create_directories(folder);
        if (!platform::write_png_argb((folder / "morvane.png").string(), image.argb.data(), image.width,
                                      image.height)) {
            std::fprintf(stderr, "icon_pngs: cannot write %s\n", (folder / "morvane.png").c_str());
            return 1;
        }
    }
    return 0;
}
