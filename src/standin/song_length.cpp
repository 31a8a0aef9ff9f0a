// The length of the show's song, known before the show starts it: the first
// module among the embedded resources, measured by libxmp.
#include <xmp.h>

#include <cstring>

#include "standin/backend.h"
#include "standin/resource_table.h"

namespace {

constexpr char xm_signature[] = "Extended Module: ";
constexpr size_t xm_signature_length = 17;

}  // namespace

int64_t platform::embedded_song_length_ms() {
    for (const auto* r = platform::embedded_resources; r->id != 0; ++r) {
        size_t size = static_cast<size_t>(r->end - r->begin);
        if (size < xm_signature_length || std::memcmp(r->begin, xm_signature, xm_signature_length) != 0) continue;
        xmp_context xmp = xmp_create_context();
        if (!xmp) return 0;
        int64_t length = 0;
        if (xmp_load_module_from_memory(xmp, r->begin, static_cast<long>(size)) == 0) {
            xmp_module_info info;
            xmp_get_module_info(xmp, &info);
            length = info.seq_data[0].duration;
            xmp_release_module(xmp);
        }
        xmp_free_context(xmp);
        return length;
    }
    return 0;
}
