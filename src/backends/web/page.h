// The page as the backend reaches it: the memory it shares with the page
// (page_shared.h) and the calls of the page's script (page_calls.js).
#pragma once

#include <cstdint>

#include "backends/web/page_shared.h"

namespace web {

// The area shared with the page, handed to the page at the first use.
PageShared& shared();

// Waits on `word` while it holds `expected`, at most `milliseconds`; returns
// early when the other side changes it and wakes the waiters.
void wait_on(Word word, int32_t expected, double milliseconds);
// Wakes whoever waits on `word`.
void wake(Word word);

}  // namespace web

extern "C" {
void morvane_page_attach(const void* words, const char* word_names, const void* keys, int key_ring_size,
                         const void* frame_0, const void* frame_1, const void* sound, int sound_frames);
void morvane_page_set_title(const char* title);
void morvane_page_set_icon(const uint32_t* argb, int width, int height);
void morvane_page_show_canvas(int visible);
void morvane_page_set_cursor(int visible);
void morvane_page_display_released();
void morvane_page_show_box(const char* text, const char* caption, int is_error);
void morvane_page_debug_text(const char* text, double song_seconds);
int morvane_page_open_sound(int rate, int wake_at_frames);
void morvane_page_close_sound();
void morvane_page_show_ended(int status);
}
