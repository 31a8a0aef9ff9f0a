// How long a module plays before it starts again, measured as the kit
// measures the song it plays: libxmp's length of the sequence from order 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace modplayer {

// Milliseconds, or 0 for what libxmp cannot load.
int64_t song_length_ms(const unsigned char* module, size_t size);

}  // namespace modplayer
