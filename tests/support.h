// What the tests share: a fresh program and platform for every test, the
// message boxes shown, failures as rows of a table, a window for messages,
// and Targa fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/errors.h"
#include "fresh_program.h"
#include "window.h"
#include "backends/virtual_time/virtual_time.h"

namespace test {

class Fresh : public ::testing::Test {
protected:
    void SetUp() override { reset_program(); }
    void TearDown() override { reset_program(); }
};

struct Box {
    std::string caption;
    std::string text;
    bool operator==(const Box&) const = default;
};

inline std::vector<Box> boxes() {
    std::vector<Box> shown;
    for (const auto& b : virtual_time::message_boxes()) shown.push_back({b.caption, b.text});
    return shown;
}

inline std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "[" << box.caption << "] " << box.text;
}

struct NothingElse {};

// A failure brought about on purpose, as a row of a table of cases: its
// name, how it is brought about, the boxes it shows, and in `then` whatever
// else the row expects of it (a scene's result, its end, the flags).
template <class Then = NothingElse>
struct Failure {
    const char* what;
    void (*arrange)();
    std::vector<Box> boxes;
    Then then{};
};

// A row is told by its name, also in a failed test's message.
template <class Then>
void PrintTo(const Failure<Then>& failure, std::ostream* out) {
    *out << failure.what;
}
inline const auto row_name = [](const auto& info) { return std::string(info.param.what); };

// The text of the "DX-Error" box for `code` at `label`.
inline std::string dx_box(const char* label, int32_t code) {
    return "DX-ERROR #" + std::to_string(code) + " in Function " + label + "\n ->" + dx_error_message(code) + "\n";
}

// A plain off-screen surface of the open display.
inline LPDIRECTDRAWSURFACE offscreen_surface(int w, int h) {
    LPDIRECTDRAWSURFACE s = nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    EXPECT_EQ(ddraw->CreateSurface(&desc, &s, nullptr), DD_OK);
    return s;
}

// The pixels of a surface's top-left width × height, rows packed.
inline std::vector<uint16_t> surface_pixels(LPDIRECTDRAWSURFACE surface, int width, int height) {
    std::vector<uint16_t> pixels;
    LockedSurface locked;
    bool failed = lock_surface(surface, "read", locked) != Drawing::done;
    EXPECT_FALSE(failed);
    if (failed) return pixels;
    for (int y = 0; y < height && locked.pixels; ++y) pixels.insert(pixels.end(), locked.row(y), locked.row(y) + width);
    surface->Unlock(nullptr);
    return pixels;
}

// A Targa picture as the program's pictures are made: header, 16-bit
// 1-5-5-5 rows from the bottom up, then whatever `trailer` bytes.
struct Targa {
    int width;
    int height;
    std::function<uint16_t(int x, int y)> pixel;  // y counted from the top
    uint8_t id_length = 0;
    uint8_t colour_map_type = 0;
    uint8_t image_type = 2;
    uint8_t depth = 16;
    uint8_t descriptor = 0;
    size_t trailer = 521;

    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out = {id_length,
                                          colour_map_type,
                                          image_type,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          static_cast<unsigned char>(width),
                                          static_cast<unsigned char>(width >> 8),
                                          static_cast<unsigned char>(height),
                                          static_cast<unsigned char>(height >> 8),
                                          depth,
                                          descriptor};
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x) {
                uint16_t p = pixel(x, y);
                out.push_back(static_cast<unsigned char>(p));
                out.push_back(static_cast<unsigned char>(p >> 8));
            }
        out.resize(out.size() + trailer);
        return out;
    }
};

// A 2×2 picture: a Targa that loads, of a size that none of the program's
// pictures has.
inline std::vector<unsigned char> small_picture() {
    return Targa{2, 2, [](int, int) { return uint16_t(0); }}.bytes();
}

}  // namespace test
