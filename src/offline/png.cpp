/*
 * Turns a block of pixels into a complete PNG in memory and writes it to disk in one go. The two
 * public writers differ only in how they unpack a pixel: each builds rows of bytes, every row led
 * by a zero filter byte, and hands them to the shared saving step, which compresses them, wraps
 * them in chunks and reports success. No state is kept between calls.
 */
#include "offline/png.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "standin/pixel_colours.h"

namespace platform {

namespace {

// Most significant byte first, as PNG wants: 640 (0x280) becomes 00 00 02 80.
void put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    // The length counts the data alone, but the checksum covers the type as well, so it starts
    // here, after the length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// `raw` holds the rows, each after its filter byte.
bool save(const std::string& path, int width, int height, unsigned char colour_type,
          const std::vector<unsigned char>& raw) {
    // The worst-case size goes in as the buffer's capacity; compress2 replaces it with the size
    // used, hence the resize.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    packed.resize(packed_size);

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, colour_type, 0, 0, 0});  // 8 bits, deflate, no filter, no interlace
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});

    // Opened only now, so a failed compression leaves an existing file untouched.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // buffered bytes that could not be flushed.
    return std::fclose(f) == 0 && written;
}

constexpr unsigned char rgb_type = 2;
constexpr unsigned char rgba_type = 6;

}  // namespace

bool write_png(const std::string& path, const uint16_t* pixels, int width, int height, bool is565) {
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + width * 3));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            uint32_t rgb = rgb_of(pixels[y * width + x], is565);
            for (int shift = 16; shift >= 0; shift -= 8) raw.push_back(static_cast<unsigned char>(rgb >> shift));
        }
    }
    return save(path, width, height, rgb_type, raw);
}

bool write_png_argb(const std::string& path, const uint32_t* pixels, int width, int height) {
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + width * 4));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[y * width + x];
            // PNG wants alpha last: 0x80112233 becomes 11 22 33 80.
            raw.insert(raw.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                   static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)});
        }
    }
    return save(path, width, height, rgba_type, raw);
}

}  // namespace platform
