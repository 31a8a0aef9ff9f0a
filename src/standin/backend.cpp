// The backend in use: the table main chose, checked, with the stand-in's
// defaults in the slots it left empty; and the lines the stand-in stops or
// reports with.
#include "standin/backend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace platform {

namespace {

using Counts = std::chrono::duration<int64_t, std::ratio<1, counts_per_second>>;

int64_t steady_counter() {
    return std::chrono::duration_cast<Counts>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
void real_sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
void detached_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }
bool display_565() { return true; }
int rows_packed() { return 0; }
void pixels_kept(uint16_t*, int, int, int, bool) {}
void nobody_listens(const char*) {}
void pulls_on_its_own() {}
bool plays_until_closed() { return false; }
void priority_kept() {}

// What a plain system does where a backend leaves a slot empty; the slots
// it must fill stay empty here. Made at compile time: the program's static
// objects read the clock before any other initialisation has run.
constexpr Backend defaults = [] {
    Backend plain{};
    plain.counter = steady_counter;
    plain.sleep = real_sleep;
    plain.run_thread = detached_thread;
    plain.display_565 = display_565;
    plain.pitch_padding_bytes = rows_packed;
    plain.surface_restored = pixels_kept;
    plain.debug_text = nobody_listens;
    plain.audio_catch_up = pulls_on_its_own;
    plain.audio_lost = plays_until_closed;
    plain.raise_thread_priority = priority_kept;
    return plain;
}();

// Every slot is in one of the two lists.
#define MORVANE_COUNT_SLOT(slot) +1
static_assert(sizeof(Backend) ==
                  (0 MORVANE_MUST_FILL(MORVANE_COUNT_SLOT) MORVANE_MAY_LEAVE_EMPTY(MORVANE_COUNT_SLOT)) * sizeof(void*),
              "a slot of the backend's table is in neither list of backend.h");
#undef MORVANE_COUNT_SLOT

constinit Backend in_use = defaults;
bool chosen = false;

[[noreturn]] void left_empty(const char* slot) {
    std::fprintf(stderr, "morvane: the backend leaves %s empty\n", slot);
    std::abort();
}

}  // namespace

void use_backend(const Backend& backend) {
#define MORVANE_CHECK_FILLED(slot) \
    if (!backend.slot) left_empty(#slot);
    MORVANE_MUST_FILL(MORVANE_CHECK_FILLED)
#undef MORVANE_CHECK_FILLED
    Backend filled = backend;
#define MORVANE_FILL_DEFAULT(slot) \
    if (!filled.slot) filled.slot = defaults.slot;
    MORVANE_MAY_LEAVE_EMPTY(MORVANE_FILL_DEFAULT)
#undef MORVANE_FILL_DEFAULT
    // The tests choose the same backend again before each test, while
    // threads of an earlier one may still read the clock: the same table
    // is not written again.
    if (chosen && std::memcmp(&filled, &in_use, sizeof filled) == 0) return;
    in_use = filled;
    chosen = true;
}

bool backend_chosen() { return chosen; }

const Backend& backend() { return in_use; }

const Backend& backend_for(const char* call) {
    if (!chosen) {
        std::fprintf(stderr,
                     "morvane: %s needs a backend, and none has been chosen (platform::use_backend, "
                     "first in main)\n",
                     call);
        std::abort();
    }
    return in_use;
}

void forget_backend() {
    in_use = defaults;
    chosen = false;
}

int64_t counter_now() { return in_use.counter(); }

void misuse(const char* what) {
    std::fprintf(stderr, "morvane: %s\n", what);
    std::abort();
}

void print_box(const char* caption, const char* text) {
    std::string line;
    for (const char* piece = text; *piece;) {
        const char* end = std::strchr(piece, '\n');
        if (!end) end = piece + std::strlen(piece);
        std::string part(piece, end);
        part.erase(0, part.find_first_not_of(" \t"));
        part.erase(part.find_last_not_of(" \t") + 1);
        if (!part.empty()) line += (line.empty() ? "" : " ") + part;
        piece = *end ? end + 1 : end;
    }
    std::fprintf(stderr, "morvane: %s: %s\n", caption, line.c_str());
}

}  // namespace platform
