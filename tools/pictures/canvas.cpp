/*
 * Paints in floating point and turns finished pixels into picture files. A Canvas keeps
 * premultiplied colour and coverage in two arrays that share one index, so set and over update
 * both together. quantise reduces a canvas to 16-bit words for write_targa, which needs the same
 * Keying because it records the key colour in the file. write_icon stands apart and takes finished
 * 8-bit RGBA images. Both writers build the whole file in memory through the little-endian put
 * helpers and call write_file last, so a failed size check in put_extension leaves the file on
 * disk untouched.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Rgb operator*(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb mix(Rgb a, Rgb b, double t) { return a * (1.0 - t) + b * t; }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The edges must differ, since their distance is the divisor. For edges 2 and 10, x = 4 gives t =
// 0.25 and a result of about 0.16; x = 6 gives exactly 0.5.
double smoothstep(double e0, double e1, double x) {
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

// Needs at least one stop, in ascending order. Outside the stops the end colours hold. Between
// stops at 0.45 and 0.55, t = 0.5 mixes both neighbours in equal parts.
Rgb ramp(const std::vector<Stop>& stops, double t) {
    if (t <= stops.front().at) return stops.front().colour;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            double span = stops[i].at - stops[i - 1].at;
            return mix(stops[i - 1].colour, stops[i].colour, span > 0 ? (t - stops[i - 1].at) / span : 1.0);
        }
    }
    return stops.back().colour;
}

Canvas::Canvas(int width, int height, Rgb fill, double alpha)
    : width_(width),
      height_(height),
      premultiplied_(size_t(width) * size_t(height), fill * alpha),
      alpha_(size_t(width) * size_t(height), alpha) {}

// Undoes the premultiplication. Neither this nor alpha() checks bounds, unlike set and over, so
// the caller must stay inside the canvas.
Rgb Canvas::colour(int x, int y) const {
    double a = alpha_[index(x, y)];
    return a > 0 ? premultiplied_[index(x, y)] * (1.0 / a) : Rgb{};
}

// Replaces colour and coverage instead of blending, so it can also make a painted pixel
// transparent again.
void Canvas::set(int x, int y, Rgb c, double a) {
    if (!inside(x, y)) return;
    premultiplied_[index(x, y)] = c * a;
    alpha_[index(x, y)] = a;
}

void Canvas::over(int x, int y, Rgb c, double a) {
    if (!inside(x, y) || a <= 0) return;
    // Coverage above 1 would make the weight of the old pixel negative.
    a = std::min(a, 1.0);
    size_t i = index(x, y);
    // Premultiplied values blend without a division. Half coverage over an empty pixel stores c *
    // 0.5 with alpha 0.5, and colour() returns c again, so soft edges pick up no black from the
    // empty background.
    premultiplied_[i] = c * a + premultiplied_[i] * (1.0 - a);
    alpha_[i] = a + alpha_[i] * (1.0 - a);
}

void Canvas::fill_rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) set(x, y, c);
}

namespace {

constexpr int bayer_size = 8;
// Holds each number from 0 to 63 once, so that the thresholds made from it are evenly spread.
constexpr int bayer8[bayer_size][bayer_size] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                                {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                                {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                                {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

int level(double value, double threshold) {
    // A colour that already sits on a 5-bit level stays flat; anything between
    // two levels is spread over them by the threshold matrix.
    return std::clamp(int(std::floor(value * 31.0 / 255.0 + threshold)), 0, 31);
}

}  // namespace

std::vector<uint16_t> quantise(const Canvas& canvas, Keying keying) {
    std::vector<uint16_t> out;
    out.reserve(size_t(canvas.width()) * size_t(canvas.height()));
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (keying == Keying::keyed && canvas.alpha(x, y) < 0.5) {
                out.push_back(key_555);
                continue;
            }
            // The half step keeps t between 1/128 and 127/128. A channel of 128 lies at 15.56 on
            // the 5-bit scale, so 36 of the 64 cells round it up to 16 and the others down to 15.
            double t = (bayer8[y % bayer_size][x % bayer_size] + 0.5) / 64.0;
            // The straight colour is used, so an edge pixel with coverage 0.6 is written at full
            // strength and not darkened. All three channels share one threshold. The key is red
            // 31, green 0, blue 31; a visible pixel that lands on it loses one step of blue.
            Rgb c = canvas.colour(x, y);
            auto p = uint16_t(level(c.r, t) << 10 | level(c.g, t) << 5 | level(c.b, t));
            // A visible pixel must never read as transparent.
            if (keying == Keying::keyed && p == key_555) p = key_555 - 1;
            out.push_back(p);
        }
    }
    return out;
}

namespace {

constexpr int targa_header_size = 18;
constexpr int targa_extension_size = 495;
constexpr int targa_footer_size = 26;

void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t(v >> 8 & 0xFF));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put_text(std::vector<uint8_t>& out, const std::string& text, size_t field) {
    // Writes exactly `field` bytes: longer text is cut, shorter text is padded with zeros. The
    // fixed offsets of the fields after it depend on that.
    for (size_t i = 0; i < field; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state, so this one test covers opening as well
    // as writing.
    if (!file) throw std::runtime_error("cannot write " + path);
}

// The Targa 2.0 extension area, field by field; no date or time, so that a
// regenerated file equals the committed one.
void put_extension(std::vector<uint8_t>& out, Keying keying) {
    size_t start = out.size();
    put16(out, targa_extension_size);
    put_text(out, "morvane", 41);                   // author
    put_text(out, "Made by tools/pictures.", 324);  // comments
    for (int i = 0; i < 6; ++i) put16(out, 0);      // date and time
    put_text(out, "", 41);                          // job name
    for (int i = 0; i < 3; ++i) put16(out, 0);      // job time
    put_text(out, "morvane pictures", 41);          // software
    put16(out, 100);                                // version 1.00
    out.push_back(' ');
    // The key colour widened to 8 bits a channel: 31, 0, 31 becomes 255, 0, 255.
    put32(out, keying == Keying::keyed ? 0xFFFF00FFu : 0);  // key colour, A:R:G:B
    put16(out, 1);                                          // pixel aspect 1:1
    put16(out, 1);
    put16(out, 0);  // gamma not given
    put16(out, 0);
    put32(out, 0);     // colour correction
    put32(out, 0);     // postage stamp
    put32(out, 0);     // scan lines
    out.push_back(0);  // no alpha
    // Catches a field added, dropped or resized above, which would shift everything behind it.
    if (out.size() - start != targa_extension_size) throw std::logic_error("extension size");
}

}  // namespace

// `pixels` must hold width * height words, top row first.
void write_targa(const std::string& path, int width, int height, const std::vector<uint16_t>& pixels, Keying keying) {
    std::vector<uint8_t> out;
    out.reserve(targa_header_size + pixels.size() * 2 + targa_extension_size + targa_footer_size);
    out.insert(out.end(), {0, 0, 2, 0, 0, 0, 0, 0});  // no ID, no colour map, type 2
    put16(out, 0);                                    // x origin
    put16(out, 0);                                    // y origin
    put16(out, unsigned(width));
    put16(out, unsigned(height));
    out.push_back(16);
    out.push_back(0);  // origin bottom left, no attribute bits
    // Rows go out last to first, because the header declares a bottom-left origin while the pixels
    // start at the top.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) put16(out, pixels[size_t(y) * size_t(width) + size_t(x)]);
    // The footer has to point back at the extension area, so its position is taken before it is
    // appended. At 320×240 that is 18 + 153600 = 153618.
    auto extension_offset = uint32_t(out.size());
    put_extension(out, keying);
    put32(out, extension_offset);
    put32(out, 0);  // no developer area
    // Seventeen characters and the closing zero that the signature requires.
    put_text(out, "TRUEVISION-XFILE.", 18);
    write_file(path, out);
}

namespace {

constexpr int icon_dir_size = 6;
constexpr int icon_entry_size = 16;
constexpr int bitmap_header_size = 40;

// One bit a pixel, with rows padded to whole 32-bit words: 16 and 32 pixels both take 4 bytes, 48
// pixels take 8.
size_t mask_row_bytes(int size) { return size_t((size + 31) / 32 * 4); }

// Must equal what put_icon_bitmap appends, because the directory offsets are computed from it
// before any bitmap is written. Size 32 gives 40 + 4096 + 128 = 4264.
size_t icon_bytes(int size) {
    return bitmap_header_size + size_t(size) * size_t(size) * 4 + mask_row_bytes(size) * size_t(size);
}

void put_icon_bitmap(std::vector<uint8_t>& out, const IconImage& image) {
    int n = image.size;
    put32(out, bitmap_header_size);
    put32(out, uint32_t(n));
    put32(out, uint32_t(2 * n));  // colour rows and mask rows
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // BI_RGB
    put32(out, uint32_t(icon_bytes(n) - bitmap_header_size));
    for (int i = 0; i < 4; ++i) put32(out, 0);
    for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; ++x) {
            const uint8_t* p = &image.rgba[(size_t(y) * size_t(n) + size_t(x)) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    for (int y = n - 1; y >= 0; --y) {
        std::vector<uint8_t> row(mask_row_bytes(n), 0);
        // A set mask bit marks a fully transparent pixel; partial alpha leaves it clear. The
        // leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < n; ++x)
            if (image.rgba[(size_t(y) * size_t(n) + size_t(x)) * 4 + 3] == 0)
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
}

}  // namespace

void write_icon(const std::string& path, const std::vector<IconImage>& images) {
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // icon
    put16(out, unsigned(images.size()));
    // Bitmaps start right after the directory: with two images the first is at 6 + 2 * 16 = 38.
    size_t offset = icon_dir_size + icon_entry_size * images.size();
    for (const IconImage& image : images) {
        // A size of 256 wraps to 0 in the byte, which is how the icon format spells 256.
        out.push_back(uint8_t(image.size));
        out.push_back(uint8_t(image.size));
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, uint32_t(icon_bytes(image.size)));
        put32(out, uint32_t(offset));
        offset += icon_bytes(image.size);
    }
    // Same order as the directory loop, or the offsets would point at the wrong bitmaps.
    for (const IconImage& image : images) put_icon_bitmap(out, image);
    write_file(path, out);
}
