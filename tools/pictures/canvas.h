// Pictures are painted in floating point and only quantised to the display's
// 5 bits per channel when written, with an ordered dither, so that gradients
// never band.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    double r = 0, g = 0, b = 0;  // 0..255
};

Rgb operator+(Rgb a, Rgb b);
Rgb operator-(Rgb a, Rgb b);
Rgb operator*(Rgb a, double s);
Rgb mix(Rgb a, Rgb b, double t);
double clamp01(double v);
double smoothstep(double e0, double e1, double x);

// A colour ramp through evenly or explicitly placed stops.
struct Stop {
    double at;
    Rgb colour;
};
Rgb ramp(const std::vector<Stop>& stops, double t);

// Premultiplied colour with coverage: keyed pictures start fully transparent,
// and whatever ends up with less than half coverage becomes the key colour.
class Canvas {
public:
    Canvas(int width, int height, Rgb fill, double alpha = 1.0);

    int width() const { return width_; }
    int height() const { return height_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Straight colour of a pixel (black where nothing was painted).
    Rgb colour(int x, int y) const;
    double alpha(int x, int y) const { return alpha_[index(x, y)]; }

    void set(int x, int y, Rgb c, double a = 1.0);
    // Paints c over the pixel with coverage a.
    void over(int x, int y, Rgb c, double a);
    void fill_rect(int x0, int y0, int x1, int y1, Rgb c);  // exclusive ends

private:
    size_t index(int x, int y) const { return size_t(y) * size_t(width_) + size_t(x); }
    int width_, height_;
    std::vector<Rgb> premultiplied_;
    std::vector<double> alpha_;
};

constexpr uint16_t key_555 = 0x7C1F;

enum class Keying { opaque, keyed };

// 1-5-5-5 pixels, top row first, dithered with an 8×8 ordered matrix.
std::vector<uint16_t> quantise(const Canvas& canvas, Keying keying);

// Writes an uncompressed 16-bit Targa with origin at the bottom left and a
// Targa 2.0 extension area and footer.
void write_targa(const std::string& path, int width, int height, const std::vector<uint16_t>& pixels, Keying keying);

// An icon entry: straight 8-bit RGBA, top row first.
struct IconImage {
    int size;
    std::vector<uint8_t> rgba;
};
// Writes a .ico of uncompressed 32-bit BGRA bitmaps with their AND masks.
void write_icon(const std::string& path, const std::vector<IconImage>& images);
