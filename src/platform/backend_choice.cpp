// Every backend call of the program goes to the backend chosen at start-up.
#include "platform/backend_choice.h"

#include "platform/backend.h"

namespace platform {
namespace sdl_backend {
#include "platform/backend_calls.h"
}
namespace virtual_backend {
#include "platform/backend_calls.h"
}

namespace {
// Each forwarder below reads this flag anew on every call, with no lock or atomic, so it has to be
// set before other threads start calling.
bool in_virtual_time = false;
}

// Nothing here sets the flag back. A switch after a window or sound device was opened would send
// the closing calls to the other backend.
void use_virtual_backend() { in_virtual_time = true; }

}  // namespace platform

// Yields only the function, and the arguments follow it: CHOSEN(idle)() calls either
// virtual_backend::idle or sdl_backend::idle. The full qualification matters, as a bare idle
// inside platform::backend would name the forwarder itself.
#define CHOSEN(call) (platform::in_virtual_time ? platform::virtual_backend::call : platform::sdl_backend::call)

namespace platform::backend {

// Signatures from here on must match backend_calls.h, or the declared call stays without a
// definition.
bool create_window(const char* title, int width, int height) { return CHOSEN(create_window)(title, width, height); }
void show_window(bool visible) { CHOSEN(show_window)(visible); }
void destroy_window() { CHOSEN(destroy_window)(); }
void set_window_icon(const unsigned char* ico, size_t size) { CHOSEN(set_window_icon)(ico, size); }
void set_cursor_visible(bool visible) { CHOSEN(set_cursor_visible)(visible); }
void pump_events() { CHOSEN(pump_events)(); }
void idle() { CHOSEN(idle)(); }
void wait_events() { CHOSEN(wait_events)(); }
// Meaningful only with counter_frequency() of the same backend: SDL counts 10,000,000 a second, so
// 5,000,000 counts are half a second.
int64_t counter() { return CHOSEN(counter)(); }
int64_t counter_frequency() { return CHOSEN(counter_frequency)(); }
void sleep(DWORD milliseconds) { CHOSEN(sleep)(milliseconds); }
// Moved, so that what the function object captured isn't copied once more on the way.
void run_thread(std::function<void()> body) { CHOSEN(run_thread)(std::move(body)); }
bool display_565() { return CHOSEN(display_565)(); }
int pitch_padding_bytes() { return CHOSEN(pitch_padding_bytes)(); }
void present(const uint16_t* pixels, int pitch_bytes, int width, int height, bool is565) {
    CHOSEN(present)(pixels, pitch_bytes, width, height, is565);
}
void display_released(const uint16_t* pixels, int pitch_bytes, int width, int height) {
    CHOSEN(display_released)(pixels, pitch_bytes, width, height);
}
void surface_restored(uint16_t* pixels, int pitch_bytes, int width, int height, bool is565) {
    CHOSEN(surface_restored)(pixels, pitch_bytes, width, height, is565);
}
void message_box(const char* text, const char* caption, UINT type) { CHOSEN(message_box)(text, caption, type); }
void debug_text(const char* text) { CHOSEN(debug_text)(text); }
const EmbeddedResource* resource_override(unsigned id, unsigned type) { return CHOSEN(resource_override)(id, type); }
// SDL writes latency_frames only on success: 2048 when the device grants the 1024-frame buffer
// asked for.
bool audio_open(int rate, int* latency_frames) { return CHOSEN(audio_open)(rate, latency_frames); }
void audio_start(AudioPull pull, void* context) { CHOSEN(audio_start)(pull, context); }
void audio_stop() { CHOSEN(audio_stop)(); }
void audio_catch_up() { CHOSEN(audio_catch_up)(); }
void audio_close() { CHOSEN(audio_close)(); }
void raise_thread_priority() { CHOSEN(raise_thread_priority)(); }
// Always zero from SDL, so injected failures can come only in virtual time.
HRESULT injected_failure(Call call) { return CHOSEN(injected_failure)(call); }
bool lock_without_pointer() { return CHOSEN(lock_without_pointer)(); }

}  // namespace platform::backend
