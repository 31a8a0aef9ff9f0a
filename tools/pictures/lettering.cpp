/*
 * Turns a line of text into a high-resolution coverage mask and paints it on a canvas with shadow,
 * outline and bevel. render_text has FreeType draw the glyphs at a multiple of the final size,
 * merges them into one mask and measures the ink. draw_lettering then derives its layers from that
 * mask, using distance fields for the outline, shadow and bevel, and averages each block of fine
 * pixels into one canvas pixel. The pen and baseline recorded with the mask are what tie its
 * blocks to canvas positions, so they are kept in whole final pixels.
 */
#include "lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

// A const at namespace scope would be local to this file; the extern declarations in the header
// are what let other files link to these.
const char* const font_sans_bold = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf";
const char* const font_gothic_demi = "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf";
const char* const font_script = "/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf";
const char* const font_serif_bold = "/usr/share/fonts/opentype/urw-base35/C059-Bold.otf";

namespace {

struct FreeType {
    FT_Library library{};
    FreeType() {
        if (FT_Init_FreeType(&library)) throw std::runtime_error("FreeType does not start");
    }
    ~FreeType() { FT_Done_FreeType(library); }
};

FT_Library freetype() {
    // Created at the first call and released at program exit. Faces must be gone by then, which
    // holds because render_text keeps its Face as a local.
    static FreeType instance;
    return instance.library;
}

struct Face {
    FT_Face face{};
    explicit Face(const char* path) {
        if (FT_New_Face(freetype(), path, 0, &face)) throw std::runtime_error(std::string("no font ") + path);
    }
    ~Face() { FT_Done_Face(face); }
};

// FreeType reuses the glyph slot at the next load, so the pixels are copied here and only the size
// and pitch are read from the bitmap afterwards.
struct Placed {
    FT_Bitmap bitmap;
    std::vector<unsigned char> pixels;
    double x, top;  // scaled pixels, relative to the pen start and baseline
};

void measure_ink(Lettering& t) {
    // The bounds start inside out, so the first inked pixel sets all four.
    int x0 = t.mask.width, x1 = -1, y0 = t.mask.height, y1 = -1;
    for (int y = 0; y < t.mask.height; ++y)
        for (int x = 0; x < t.mask.width; ++x)
            if (t.mask.at(x, y) > 0)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    double s = t.scale;
    t.ink_left = x0 / s - t.pen_x;
    // The far edge is one past the last inked pixel: at scale 4 with pen_x 6, a last column of 103
    // gives 104 / 4 - 6 = 20.
    t.ink_right = (x1 + 1) / s - t.pen_x;
    t.ink_top = y0 / s - t.baseline;
    t.ink_bottom = (y1 + 1) / s - t.baseline;
}

}  // namespace

// Works in two passes: the first renders each glyph and grows a bounding box, the second copies
// the glyphs into a mask of that size. Each byte of the text is taken as one character code.
// Throws if the font or a glyph fails to load.
Lettering render_text(const char* font_path, const std::string& text, double pixel_size, int scale, int margin,
                      double tracking, double slant, double width_scale) {
    Face face(font_path);
    FT_Set_Pixel_Sizes(face.face, 0, FT_UInt(std::lround(pixel_size * scale)));
    // The matrix is in 16.16 fixed point, so 0x10000 is 1. The slant moves a point sideways in
    // proportion to its height: 0.2 leans the top of a 50-pixel letter 10 pixels to the right.
    FT_Matrix shear{FT_Fixed(std::lround(width_scale * 0x10000)), FT_Fixed(std::lround(slant * 0x10000)), 0, 0x10000};
    FT_Set_Transform(face.face, &shear, nullptr);

    std::vector<Placed> placed;
    double pen = 0, left = 0, right = 0, top = 0, bottom = 0;
    for (char ch : text) {
        // No hinting: the same outlines at every size, and no grid fitting that
        // would differ between FreeType builds.
        if (FT_Load_Char(face.face, FT_ULong(static_cast<unsigned char>(ch)), FT_LOAD_RENDER | FT_LOAD_NO_HINTING))
            throw std::runtime_error("glyph missing");
        FT_GlyphSlot g = face.face->glyph;
        // bitmap_top counts upwards from the baseline while mask rows count downwards, hence the
        // sign.
        Placed p{g->bitmap, {}, pen + g->bitmap_left, double(-g->bitmap_top)};
        p.pixels.assign(g->bitmap.buffer,
                        g->bitmap.buffer + size_t(g->bitmap.rows) * size_t(std::abs(g->bitmap.pitch)));
        left = std::min(left, p.x);
        right = std::max(right, p.x + g->bitmap.width);
        top = std::min(top, p.top);
        bottom = std::max(bottom, p.top + g->bitmap.rows);
        placed.push_back(std::move(p));
        // Advances come in 1/64 pixel: 1600 is 25 fine pixels, and a tracking of 0.5 at scale 4
        // adds 2 more.
        pen += g->advance.x / 64.0 + tracking * scale;
    }

    Lettering t;
    t.scale = scale;
    // Rounded up to whole final pixels so that the pen falls on a block boundary: with left = -5,
    // scale 4 and margin 6, pen_x is 6 + 2 = 8.
    t.pen_x = margin + int(std::ceil(-left / scale));
    t.baseline = margin + int(std::ceil(-top / scale));
    t.mask.width = (t.pen_x + int(std::ceil(right / scale)) + margin) * scale;
    t.mask.height = (t.baseline + int(std::ceil(bottom / scale)) + margin) * scale;
    t.mask.value.assign(size_t(t.mask.width) * size_t(t.mask.height), 0.0);
    for (const Placed& p : placed) {
        int ox = t.pen_x * scale + int(std::lround(p.x)), oy = t.baseline * scale + int(p.top);
        for (unsigned r = 0; r < p.bitmap.rows; ++r)
            for (unsigned c = 0; c < p.bitmap.width; ++c) {
                double v = p.pixels[size_t(r) * size_t(std::abs(p.bitmap.pitch)) + c] / 255.0;
                double& m = t.mask.at(ox + int(c), oy + int(r));
                m = std::max(m, v);  // script letters join without doubling
            }
    }
    measure_ink(t);
    return t;
}

namespace {

// One-dimensional squared distance transform (Felzenszwalb and Huttenlocher).
void distance_1d(const std::vector<double>& f, std::vector<double>& d, int n) {
    auto count = static_cast<size_t>(n);
    // Each sample p stands for a parabola (q - p)² + f[p]. v lists those that form the lower
    // envelope, and v[k] is the lowest from z[k] to z[k + 1]. n must be at least 1.
    std::vector<int> v(count);
    std::vector<double> z(count + 1);
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<double>::infinity();
    z[1] = std::numeric_limits<double>::infinity();
    for (int q = 1; q < n; ++q) {
        double s;
        while (true) {
            // Where the parabola at q crosses the last one kept: zeros at 0 and 4 cross at 16 / 8
            // = 2. A crossing at or before z[k] means the last one is hidden, so it is dropped.
            s = ((f[size_t(q)] + q * q) - (f[size_t(v[size_t(k)])] + v[size_t(k)] * v[size_t(k)])) /
                (2.0 * q - 2.0 * v[size_t(k)]);
            if (s > z[size_t(k)] || k == 0) break;
            --k;
        }
        if (s <= z[size_t(k)]) s = z[size_t(k)];
        ++k;
        v[size_t(k)] = q;
        z[size_t(k)] = s;
        z[size_t(k) + 1] = std::numeric_limits<double>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[size_t(k) + 1] < q) ++k;
        double dq = q - v[size_t(k)];
        d[size_t(q)] = dq * dq + f[size_t(v[size_t(k)])];
    }
}

std::vector<double> distance_to(const Mask& mask, bool to_ink) {
    // Large but finite, since subtracting two infinities in distance_1d would give NaN. With no
    // target pixel at all, every distance comes out as 1e6.
    constexpr double far = 1e12;
    int w = mask.width, h = mask.height;
    std::vector<double> grid(size_t(w) * size_t(h));
    for (size_t i = 0; i < grid.size(); ++i) grid[i] = ((mask.value[i] >= 0.5) == to_ink) ? 0.0 : far;
    std::vector<double> f(size_t(std::max(w, h))), d(size_t(std::max(w, h)));
    // Columns first, keeping squares, then rows, with the root taken last: a target 3 across and 4
    // down gives 16, then 9 + 16 = 25, then 5.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[size_t(y)] = grid[size_t(y) * size_t(w) + size_t(x)];
        distance_1d(f, d, h);
        for (int y = 0; y < h; ++y) grid[size_t(y) * size_t(w) + size_t(x)] = d[size_t(y)];
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) f[size_t(x)] = grid[size_t(y) * size_t(w) + size_t(x)];
        distance_1d(f, d, w);
        for (int x = 0; x < w; ++x) grid[size_t(y) * size_t(w) + size_t(x)] = std::sqrt(d[size_t(x)]);
    }
    return grid;
}

}  // namespace

std::vector<double> distance_to_ink(const Mask& mask) { return distance_to(mask, true); }
std::vector<double> distance_to_outside(const Mask& mask) { return distance_to(mask, false); }

namespace {

struct Layers {
    Mask fill, outline, shadow, shade;
};

// Everything at the fine scale; averaged down afterwards.
Layers shape_layers(const Lettering& text, const LetterStyle& style) {
    const Mask& ink = text.mask;
    double s = text.scale;
    std::vector<double> out_dist = distance_to_ink(ink);
    std::vector<double> in_dist = distance_to_outside(ink);
    Layers l{ink, ink, ink, ink};
    int w = ink.width, h = ink.height;
    // At least one fine pixel, so a style without a bevel does not divide by zero.
    double bevel = std::max(style.bevel * s, 1.0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * size_t(w) + size_t(x);
            // A ramp one fine pixel wide: an outline of 2.5 at scale 4 is full at distance 9.5,
            // half at 10 and gone at 10.5. The layer is no larger than the mask, so the margin
            // must leave room for it.
            l.outline.value[i] = clamp01(style.outline * s - out_dist[i] + 0.5);
            l.shadow.value[i] = clamp01((style.outline + style.shadow_spread) * s - out_dist[i] + 0.5);
            l.shade.value[i] = std::min(in_dist[i], bevel) / bevel;  // a height field for the bevel
        }
    }
    // Light from the upper left: the slope of the height field brightens edges
    // that face it and darkens the others.
    Mask lit = l.shade;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            double gx = l.shade.at(x + 1, y) - l.shade.at(x - 1, y);
            double gy = l.shade.at(x, y + 1) - l.shade.at(x, y - 1);
            // Multiplying by bevel cancels the division above, so a straight vertical slope has
            // strength 2 × 0.35 = 0.7 at any width. The result goes to the copy because later
            // neighbours still need the heights.
            lit.at(x, y) = std::clamp((-gx - gy) * bevel * 0.35, -1.0, 1.0);
        }
    l.shade = lit;
    return l;
}

// Reading back by the offset moves the layer forward: with dx = 3 and s = 4, final pixel 10
// averages fine columns 28 to 31. Reads beyond the mask count as 0.
double average(const Mask& m, int fx, int fy, int s, double dx = 0, double dy = 0) {
    double sum = 0;
    int ox = int(std::lround(dx * s)), oy = int(std::lround(dy * s));
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) sum += m.at(fx * s + x - ox, fy * s + y - oy);
    return sum / (s * s);
}

// Weighted by ink coverage, so the empty part of an edge pixel does not dilute its shading.
double weighted_shade(const Layers& l, int fx, int fy, int s) {
    double sum = 0, weight = 0;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            double w = l.fill.at(fx * s + x, fy * s + y);
            sum += w * l.shade.at(fx * s + x, fy * s + y);
            weight += w;
        }
    return weight > 0 ? sum / weight : 0.0;
}

}  // namespace

void draw_lettering(Canvas& canvas, const Lettering& text, int pen_x, int baseline, const LetterStyle& style) {
    Layers l = shape_layers(text, style);
    int s = text.scale;
    int ox = pen_x - text.pen_x, oy = baseline - text.baseline;
    // A shifted shadow can leave the mask by this many final pixels, so the loops run that much
    // further on every side.
    int shadow_reach = int(std::ceil(std::max(std::abs(style.shadow_dx), std::abs(style.shadow_dy))));
    for (int fy = -shadow_reach; fy < l.fill.height / s + shadow_reach; ++fy) {
        for (int fx = -shadow_reach; fx < l.fill.width / s + shadow_reach; ++fx) {
            int cx = ox + fx, cy = oy + fy;
            if (!canvas.inside(cx, cy)) continue;
            double shadow = average(l.shadow, fx, fy, s, style.shadow_dx, style.shadow_dy);
            double outline = average(l.outline, fx, fy, s);
            double fill = average(l.fill, fx, fy, s);
            if (style.shadow_dx != 0 || style.shadow_dy != 0) canvas.over(cx, cy, style.shadow_colour, shadow);
            // At zero width the layer still holds one half on the ink itself, so it must be
            // skipped rather than painted.
            if (style.outline > 0) canvas.over(cx, cy, style.outline_colour, outline);
            if (fill > 0) {
                // style.fill must be set by the caller: calling an empty std::function throws.
                Rgb c = style.fill(cx + 0.5, cy + 0.5);
                double light = weighted_shade(l, fx, fy, s) * style.bevel_light;
                c = light > 0 ? mix(c, Rgb{255, 255, 255}, light) : mix(c, Rgb{0, 0, 0}, -light);
                canvas.over(cx, cy, c, fill);
            }
        }
    }
}
