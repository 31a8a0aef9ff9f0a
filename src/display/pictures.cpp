/*
 * Turns 16-bit Targa resources into top-down pixel buffers and packs 8-bit colours for the
 * display. load_picture allocates the buffer, lets load_tga_resource check and copy the data,
 * reports what fails, and passes display pictures through widen_555. Both widen_555 and pack_rgb
 * branch on pixel_565, so that flag must be settled before pictures are loaded or the key colour
 * is computed.
 */
#include "display/pictures.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "display/display.h"
#include "display/errors.h"

uint16_t key_colour = 0;

namespace {

constexpr size_t targa_header_size = 18;
constexpr uint16_t uncompressed_true_colour = 2;
constexpr uint16_t sixteen_bits_bottom_up = 0x0010;  // depth 16, descriptor 0

// Low byte first, at any alignment: the bytes 0x40 and 0x01 give 320.
uint16_t read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The header the caller expects: no image ID, no colour map, uncompressed
// true colour, the caller's size, 16 bits, origin at the bottom left.
bool header_matches(const unsigned char* header, int width, int height) {
    return read16(header + 0) == 0 && read16(header + 2) == uncompressed_true_colour &&
           static_cast<int16_t>(read16(header + 12)) == width && static_cast<int16_t>(read16(header + 14)) == height &&
           read16(header + 16) == sixteen_bits_bottom_up;
}

}  // namespace

bool load_tga_resource(int resource_id, uint16_t* pixels, int width, int height) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(resource_id), RT_RCDATA);
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, resource)));
    if (!data) {
        char text[96];
        std::snprintf(text, sizeof text, "Bild %i im RESOURCE nicht gefunden! Error=%i", resource_id,
                      static_cast<int>(GetLastError()));
        show_failure(text, "error");
        return true;
    }
    // A resource shorter than its header promises fails like a header mismatch.
    size_t size = SizeofResource(module, resource);
    size_t row_bytes = static_cast<size_t>(width) * 2;
    // The signs are tested before the size is used. A 2 × 2 picture needs 18 + 4 * 2 = 26 bytes; a
    // longer resource passes.
    if (width <= 0 || height <= 0 || size < targa_header_size + row_bytes * height) return true;
    if (!header_matches(data, width, height)) return true;
    const unsigned char* rows = data + targa_header_size;
    // Flips the picture: with height 3, stored row 0 lands in row 2.
    for (int stored = 0; stored < height; ++stored)  // stored bottom row first
        std::memcpy(pixels + static_cast<size_t>(height - 1 - stored) * width, rows + stored * row_bytes, row_bytes);
    return false;
}

PictureBuffer load_picture(int resource_id, int width, int height, const char* label, NoRamReport no_ram,
                           PictureFormat format) {
    int count = width * height;
    PictureBuffer pixels(new (std::nothrow) uint16_t[count]);
    if (!pixels && no_ram.function_name) {
        fatal_error(no_ram.function_name, no_ram.message);
        return nullptr;
    }
    // A missing buffer gets this far only when no_ram names no function.
    if (!pixels || load_tga_resource(resource_id, pixels.get(), width, height)) {
        report_dx_error(label, picture_not_found);
        return nullptr;
    }
    if (format == PictureFormat::display) widen_555(pixels.get(), count);
    return pixels;
}

void widen_555(uint16_t* pixels, int count) {
    if (!pixel_565) return;
    // Red and green move up one bit and green's new lowest bit stays 0, so 0x7FFF becomes 0xFFDF.
    // A second pass would shift the pixels again.
    for (int i = 0; i < count; ++i) pixels[i] = static_cast<uint16_t>((pixels[i] & 0xFFE0) << 1 | (pixels[i] & 0x001F));
}

uint32_t pack_rgb(uint32_t r, uint32_t g, uint32_t b) {
    auto field = [](uint32_t value, int shift, uint32_t limit) {
        // Scales first, then clamps, so 300 gives 31 and cannot spill into the next field.
        return value >> shift > limit ? limit : value >> shift;
    };
    if (pixel_565) return field(r, 3, 31) * 2048 + field(g, 2, 63) * 32 + field(b, 3, 31);
    return field(r, 3, 31) * 1024 + field(g, 3, 31) * 32 + field(b, 3, 31);
}

// Gives 0xF81F in 5-6-5 and 0x7C1F in 1-5-5-5.
void compute_key_colour() { key_colour = static_cast<uint16_t>(pack_rgb(255, 0, 255)); }
