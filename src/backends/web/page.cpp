/*
 * Owns the one memory area shared with the page and builds the program's side of waiting and
 * waking on Emscripten's futex calls.
 */
#include "backends/web/page.h"

#include <emscripten/threading.h>

#include <mutex>

namespace web {

PageShared& shared() {
    static PageShared area;
    static std::once_flag handed;
    // Threads arriving during the first call block here until the page has the places.
    std::call_once(handed, [] {
        morvane_page_attach(area.words, word_names, area.keys, key_ring_size, area.frames[0], area.frames[1],
                            area.sound, sound_ring_frames);
    });
    return area;
}

void wait_on(Word word, int32_t expected, double milliseconds) {
    // Sleeps only if the word still holds the expected value, so a change just before the call is
    // not missed; the result is dropped, so callers must read the word again.
    emscripten_futex_wait(&shared()[word], static_cast<uint32_t>(expected), milliseconds);
}

void wake(Word word) { emscripten_futex_wake(&shared()[word], INT32_MAX); }

}  // namespace web
