/*
 * Walks the directory of an icon file held in memory and decodes its uncompressed 32-bit bitmaps.
 * An entry that fails a check is skipped, so one bad image does not lose the others. The
 * single-icon call decodes them all, then picks by width.
 */
#include "standin/ico.h"

#include <algorithm>

namespace platform {
namespace {

// Built byte by byte, low byte first, so neither alignment nor the host's byte order matters.
uint32_t read16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t read32(const unsigned char* p) { return read16(p) | read16(p + 2) << 16; }

constexpr size_t directory_size = 6;
constexpr size_t entry_size = 16;
constexpr size_t bitmap_header_size = 40;

}  // namespace

std::vector<IconImage> decode_icons(const unsigned char* data, size_t size) {
    std::vector<IconImage> images;
    if (size < directory_size || read16(data) != 0 || read16(data + 2) != 1) return images;
    size_t count = read16(data + 4);
    // A count larger than the data holds stops at the last whole entry: 40 bytes have room for
    // two, ending at 6 + 2 · 16 = 38.
    for (size_t i = 0; i < count && directory_size + (i + 1) * entry_size <= size; ++i) {
        const unsigned char* entry = data + directory_size + i * entry_size;
        size_t bytes = read32(entry + 8), offset = read32(entry + 12);
        // The offset is tested first, or size - offset could wrap to a huge value.
        if (offset > size || bytes > size - offset || bytes < bitmap_header_size) continue;
        const unsigned char* bitmap = data + offset;
        int width = static_cast<int32_t>(read32(bitmap + 4));
        int height = static_cast<int32_t>(read32(bitmap + 8)) / 2;  // the mask's rows are counted too
        bool plain_32_bit =
            read32(bitmap) == bitmap_header_size && read16(bitmap + 14) == 32 && read32(bitmap + 16) == 0;
        if (!plain_32_bit || width <= 0 || height <= 0 || width > 256 || height > 256) continue;
        // Only the colour rows must fit, as the mask is not read: 32 × 32 needs 40 + 4096 bytes.
        if (bitmap_header_size + size_t(width) * height * 4 > bytes) continue;
        IconImage& image = images.emplace_back();
        image.width = width;
        image.height = height;
        image.argb.resize(size_t(width) * height);
        const unsigned char* pixels = bitmap + bitmap_header_size;
        for (int y = 0; y < height; ++y)  // stored bottom row first
            for (int x = 0; x < width; ++x)
                image.argb[size_t(y) * width + x] = read32(pixels + (size_t(height - 1 - y) * width + x) * 4);
    }
    return images;
}

bool decode_icon(const unsigned char* data, size_t size, IconImage& image) {
    auto images = decode_icons(data, size);
    if (images.empty()) return false;
    // The first of the widest, as before.
    image = std::move(*std::max_element(images.begin(), images.end(),
                                        [](const auto& a, const auto& b) { return a.width < b.width; }));
    return true;
}

}  // namespace platform
