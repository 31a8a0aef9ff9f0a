// Looks at the Wine virtual desktop for the Wine tests. `shot FILE.png`
// saves the 640×480 at the X screen's top left corner, where the desktop
// shows the show's frames. `judge FILE.png FRAMES_DIR NAME[,NAME...]` says
// which of the program's own pictures in FRAMES_DIR the shot looks like: a
// shot from a real run is not the seeded test frame pixel for pixel (another
// seed, another moment to within a frame or two), but the scene's picture,
// colours and layout must be there. It passes when the nearest picture is
// one of the names and near enough.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png.h"
#include "record/decoded.h"

namespace {

constexpr int width = 640, height = 480;
// The pictures are compared as coarse grids of mean colours: what a viewer
// sees at a glance, not the noise of the fire or the letters' positions.
constexpr int cell = 16;
constexpr int columns = width / cell, rows = height / cell;
// The mean difference of a cell's channel, out of 255, above which a shot is
// not that scene whatever is nearest.
constexpr double largest_distance = 40;

using Grid = std::vector<double>;  // rows × columns × RGB

Grid grid_of(const std::vector<uint8_t>& rgb) {
    Grid grid(rows * columns * 3, 0.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) grid[((y / cell) * columns + x / cell) * 3 + c] += rgb[(y * width + x) * 3 + c];
    for (double& v : grid) v /= cell * cell;
    return grid;
}

double distance(const Grid& a, const Grid& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / a.size();
}

bool read_picture(const std::string& path, std::vector<uint8_t>& rgb) {
    test::Decoded picture = test::decode(path);
    if (!picture.opened || picture.frames.empty() || picture.width != width || picture.height != height) {
        std::fprintf(stderr, "screen_judge: %s is no %dx%d picture\n", path.c_str(), width, height);
        return false;
    }
    rgb = picture.frames.front();
    return true;
}

int shot(const char* path) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return 2;
    std::vector<uint32_t> argb(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) argb[y * width + x] = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    XCloseDisplay(display);
    return platform::write_png_argb(path, argb.data(), width, height) ? 0 : 2;
}

int judge(const std::string& path, const std::string& frames_dir, const std::string& names) {
    std::vector<uint8_t> rgb;
    if (!read_picture(path, rgb)) return 2;
    Grid seen = grid_of(rgb);
    std::vector<std::string> wanted;
    std::stringstream list(names);
    for (std::string name; std::getline(list, name, ',');) wanted.push_back(name);

    std::string nearest;
    double nearest_distance = 1e9;
    for (const auto& entry : std::filesystem::directory_iterator(frames_dir)) {
        if (entry.path().extension() != ".png" || !read_picture(entry.path().string(), rgb)) continue;
        double d = distance(seen, grid_of(rgb));
        if (d < nearest_distance) nearest_distance = d, nearest = entry.path().stem().string();
    }
    bool named = std::find(wanted.begin(), wanted.end(), nearest) != wanted.end();
    bool pass = named && nearest_distance <= largest_distance;
    std::printf("%s: looks most like %s (distance %.1f of at most %.0f)%s\n", path.c_str(), nearest.c_str(),
                nearest_distance, largest_distance, pass ? "" : (" — expected " + names).c_str());
    return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "shot" && argc == 3) return shot(argv[2]);
    if (verb == "judge" && argc == 5) return judge(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: screen_judge shot FILE.png | judge FILE.png FRAMES_DIR NAME[,NAME...]\n");
    return 2;
}
