/*
 * Finds the widest usable bitmap in an icon held in memory and unpacks it to top-first pixels. One
 * pass over the directory skips entries that fail the bounds or format tests; only the winner is
 * then copied. Without one, the caller's image stays untouched.
 */
#include "platform/ico.h"

namespace platform {
namespace {

uint32_t read16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t read32(const unsigned char* p) { return read16(p) | read16(p + 2) << 16; }

constexpr size_t directory_size = 6;
constexpr size_t entry_size = 16;
constexpr size_t bitmap_header_size = 40;

}  // namespace

bool decode_icon(const unsigned char* data, size_t size, IconImage& image) {
    if (size < directory_size || read16(data) != 0 || read16(data + 2) != 1) return false;
    size_t count = read16(data + 4);
    const unsigned char* best = nullptr;
    int best_width = 0, best_height = 0;
    // A directory cut short ends the loop early: with 30 bytes and a count of 5, only entry 0,
    // ending at 22, is read.
    for (size_t i = 0; i < count && directory_size + (i + 1) * entry_size <= size; ++i) {
        const unsigned char* entry = data + directory_size + i * entry_size;
        size_t bytes = read32(entry + 8), offset = read32(entry + 12);
        // Testing the offset first keeps size - offset from wrapping; the 40-byte minimum covers
        // the header reads below.
        if (offset > size || bytes > size - offset || bytes < bitmap_header_size) continue;
        const unsigned char* bitmap = data + offset;
        int width = static_cast<int32_t>(read32(bitmap + 4));
        int height = static_cast<int32_t>(read32(bitmap + 8)) / 2;  // the mask's rows are counted too
        bool plain_32_bit = read32(bitmap) == bitmap_header_size && read16(bitmap + 14) == 32 &&
                            read32(bitmap + 16) == 0;
        if (!plain_32_bit || width <= 0 || height <= 0 || width > 256 || height > 256) continue;
        // Only the colour rows must fit, 4096 bytes for 32×32; the mask is not read.
        if (bitmap_header_size + size_t(width) * height * 4 > bytes) continue;
        // Of equal widths the first entry stays.
        if (width > best_width) {
            best = bitmap;
            best_width = width;
            best_height = height;
        }
    }
    if (!best) return false;
    image.width = best_width;
    image.height = best_height;
    image.argb.resize(size_t(best_width) * best_height);
    const unsigned char* pixels = best + bitmap_header_size;
    for (int y = 0; y < best_height; ++y)  // stored bottom row first
        for (int x = 0; x < best_width; ++x)
            image.argb[size_t(y) * best_width + x] = read32(pixels + (size_t(best_height - 1 - y) * best_width + x) * 4);
    return true;
}

}  // namespace platform
