/*
 * Loads the module into a libxmp context of its own and reads the total time right after starting
 * the player, so no sound is mixed; if creating, loading or starting fails, the result stays 0.
 */
#include "kit/song_length.h"

#include <xmp.h>

namespace modplayer {

int64_t song_length_ms(const unsigned char* module, size_t size) {
    constexpr int any_rate = 44100;  // the length does not depend on it
    xmp_context xmp = xmp_create_context();
    if (!xmp) return 0;
    int64_t length = 0;
    if (xmp_load_module_from_memory(xmp, module, static_cast<long>(size)) == 0) {
        if (xmp_start_player(xmp, any_rate, 0) == 0) {
            xmp_frame_info info;
            xmp_get_frame_info(xmp, &info);
            length = info.total_time;
            xmp_end_player(xmp);
        }
        xmp_release_module(xmp);
    }
    xmp_free_context(xmp);
    return length;
}

}  // namespace modplayer
