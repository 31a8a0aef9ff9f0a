// The virtual-time backend: everything in memory, time virtual, input scripted.
// It simulates a 640×480 display at 60 Hz (either pixel format, rows padded
// beyond 2·width) that, like exclusive DirectDraw's, is lost with the focus
// and cannot be restored until the focus is back, failures of any interface
// call, lost surfaces whose restore leaves a pattern, pointerless locks, message boxes as a log,
// scripted keys, focus changes, window closes and a machine's sleep, a sound device that plays
// in virtual time with a chosen latency and goes and comes back as scripted,
// and background threads that may run in step with the virtual clock. It shows nothing and plays nothing: an offline
// capture looks on through virtual_time::Observer.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "standin/backend.h"
#include "standin/calendar.h"
#include "standin/ddraw_soft.h"
#include "standin/frame_pacing.h"
#include "backends/virtual_time/virtual_time.h"
#include "kit/paced_pull.h"

namespace {

constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr int default_padding = 96;
// A busy-waiting loop's empty look into the message queue lasts a millisecond.
constexpr int64_t idle_step_counts = virtual_time::counts_per_second / 1000;

struct Failure {
    int first;  // call number, counted from when the failure was set
    int last;
    HRESULT code;
};

struct ScriptedMessage {
    int64_t at_counts;
    UINT message;
    WPARAM wparam;
    bool focus = false;  // a change of focus, gained when wparam is nonzero
    bool sound = false;  // the sound device goes, or comes when wparam is nonzero
};

// An atomic that a fresh state can be assigned over, so that the whole state
// goes back to a fresh process's in one assignment.
template <class T>
struct Shared : std::atomic<T> {
    Shared(T value = T{}) : std::atomic<T>(value) {}
    Shared(const Shared& other) : std::atomic<T>(other.load()) {}
    Shared& operator=(const Shared& other) {
        this->store(other.load());
        return *this;
    }
    using std::atomic<T>::operator=;
};

// Everything the backend holds, as a fresh process has it. What other
// threads read without the lock is atomic.
struct State {
    bool is565 = true;
    int padding = default_padding;
    std::multimap<platform::Call, Failure> failures;
    int locks = 0;
    std::vector<int> pointerless_locks;
    std::vector<virtual_time::MessageBox> boxes;
    std::vector<virtual_time::DebugText> debug_texts;
    std::deque<ScriptedMessage> script;  // kept in time order
    std::map<std::pair<unsigned, unsigned>, std::vector<unsigned char>> resources;
    std::map<std::pair<unsigned, unsigned>, platform::EmbeddedResource> resource_records;
    std::vector<uint16_t> last_frame = std::vector<uint16_t>(screen_width * screen_height);
    int64_t look_ended = -1;  // when the last look into the empty queue ended
    int flips = 0;
    virtual_time::WindowState window{false, "", false, false, false, true, false};
    struct Audio {
        bool open = false;
        int rate = 0;
        int latency_frames = 0;
        int next_latency_frames = 0;
        bool absent = false;  // no device to open
        bool lost = false;    // the open device went
        sound_output::PacedPull device;
        bool capture = false;
        std::vector<int16_t> captured;
    } audio;

    // The machine's sleep to come: when, and for how long; main thread only.
    int64_t sleep_at = -1;
    int64_t sleep_counts = 0;

    Shared<int64_t> clock_counts = 0;
    Shared<virtual_time::Observer*> observer = nullptr;
    Shared<void (*)(int)> background_sleep_hook = nullptr;
    Shared<int> background_sleeps = 0;
    Shared<void (*)(platform::Call, int)> failable_call_hook = nullptr;
    // Every letter's copy passes through the count of failable calls, so it
    // takes no lock: each call's count is an atomic of its own, and the
    // failures are looked up only once a test has asked for one.
    Shared<int> call_counts[static_cast<int>(platform::Call::Count)];
    Shared<bool> failures_asked = false;
};

std::recursive_mutex mutex;
State state;
// The thread that installed the backend: the program's main thread, whose
// sleeps and looks move the clock.
std::atomic<std::thread::id> main_thread;

bool on_main_thread() { return std::this_thread::get_id() == main_thread; }

// A frame's rows, packed.
void copy_frame(const platform::Frame& frame, std::vector<uint16_t>& out) {
    for (int y = 0; y < std::min(frame.height, screen_height); ++y)
        std::copy_n(frame.row(y), std::min(frame.width, screen_width), out.begin() + y * screen_width);
}

// Threads started by CreateThread, when they run in step with the virtual
// clock: their sleeps last virtual time, and the main thread's clock moves
// past a sleeper's wake-up only after that thread has run on to its next
// sleep or its end. What the main thread sees of them at a virtual time is
// then the same on every machine, however fast they compute. Unlike the
// state, this is not forgotten at a reset: the threads in step are let go.
struct Background {
    std::mutex mutex;
    std::condition_variable changed;
    bool in_step = false;
    int running = 0;                                  // threads in step that are not asleep
    std::set<std::pair<int64_t, uint64_t>> sleepers;  // wake-up, ticket
    uint64_t next_ticket = 0;
    uint64_t woken = UINT64_MAX;
};
Background background;
thread_local bool thread_in_step = false;
thread_local int64_t thread_clock = 0;  // the virtual time a thread in step has reached

// Called with the lock held; false when the thread was let go meanwhile.
bool sleep_in_step(std::unique_lock<std::mutex>& lock, DWORD milliseconds) {
    int64_t wake = thread_clock + int64_t{milliseconds} * virtual_time::counts_per_second / 1000;
    uint64_t ticket = background.next_ticket++;
    background.sleepers.insert({wake, ticket});
    --background.running;
    background.changed.notify_all();
    background.changed.wait(lock, [&] { return background.woken == ticket || !background.in_step; });
    if (background.woken != ticket) return false;
    thread_clock = wake;
    return true;
}

// Wakes, one after the other, every thread in step that sleeps until `to`
// or earlier, each at its own wake-up time.
void run_background_until(int64_t to) {
    std::unique_lock lock(background.mutex);
    if (!background.in_step) return;
    auto all_asleep = [] { return background.running == 0; };
    background.changed.wait(lock, all_asleep);
    while (!background.sleepers.empty() && background.sleepers.begin()->first <= to) {
        auto [wake, ticket] = *background.sleepers.begin();
        background.sleepers.erase(background.sleepers.begin());
        if (wake > state.clock_counts.load()) state.clock_counts = wake;
        background.woken = ticket;
        ++background.running;
        background.changed.notify_all();
        background.changed.wait(lock, all_asleep);
    }
}

void let_background_go() {
    std::lock_guard lock(background.mutex);
    background.in_step = false;
    background.running += static_cast<int>(background.sleepers.size());
    background.sleepers.clear();
    background.changed.notify_all();
}

void audio_catch_up();

// Every move of the clock on the main thread: called without the state's
// lock, since threads in step may need it while the main thread waits. An
// observer hears of the sound that the device takes meanwhile first.
void move_clock_to(int64_t to) {
    int64_t from = state.clock_counts.load();
    if (to < from) return;
    if (state.sleep_at >= 0 && to >= state.sleep_at) {
        // The move that reaches the sleep ends that much later, and the
        // device has taken nothing meanwhile.
        {
            std::lock_guard lock(mutex);
            state.audio.device.pause_for(state.sleep_counts);
        }
        to += state.sleep_counts;
        state.sleep_at = -1;
    }
    run_background_until(to);
    state.clock_counts = to;
    if (auto* watcher = state.observer.load()) {
        audio_catch_up();
        watcher->clock_moved(from, to);
    }
}

void add_script(int64_t at_ms, UINT message, WPARAM wparam, bool focus = false, bool sound = false) {
    std::lock_guard lock(mutex);
    ScriptedMessage m{at_ms * virtual_time::counts_per_second / 1000, message, wparam, focus, sound};
    auto at = std::upper_bound(state.script.begin(), state.script.end(), m,
                               [](const auto& a, const auto& b) { return a.at_counts < b.at_counts; });
    state.script.insert(at, m);
}

}  // namespace

namespace {

using platform::AudioPull;
using platform::Call;
using platform::EmbeddedResource;

bool create_window(const char* title, int, int) {
    std::lock_guard lock(mutex);
    state.window.created = true;
    state.window.title = title;
    state.window.destroyed = false;
    state.window.full_screen = true;
    return true;
}

void show_window(bool visible) {
    std::lock_guard lock(mutex);
    state.window.visible = visible;
}

// With the window the pointer is the desktop's again, and shows.
void destroy_window() {
    std::lock_guard lock(mutex);
    state.window.destroyed = true;
    state.window.visible = false;
    state.window.full_screen = false;
    state.window.cursor_visible = true;
}

void set_window_icon(const unsigned char*, size_t size) {
    std::lock_guard lock(mutex);
    state.window.has_icon = size > 0;
}

void set_cursor_visible(bool visible) {
    std::lock_guard lock(mutex);
    state.window.cursor_visible = visible;
}

// The device goes: it has taken what was due by now and takes no more, and
// none opens until one comes again, which the system may tell.
void sound_device_present(bool present, bool told) {
    auto& audio = state.audio;
    if (present) {
        audio.absent = false;
        if (told) platform::sound_device_arrived();
        return;
    }
    audio_catch_up();
    audio.absent = true;
    if (audio.open) {
        audio.lost = true;
        audio.device.stop();
    }
}

void pump_events() {
    std::lock_guard lock(mutex);
    while (!state.script.empty() && state.script.front().at_counts <= state.clock_counts.load()) {
        ScriptedMessage m = state.script.front();
        state.script.pop_front();
        if (m.focus) {
            // The full-screen display goes with the focus, as exclusive
            // DirectDraw's does: its surfaces are lost until it is back.
            platform::set_display_away(m.wparam == 0);
            platform::window_focus(m.wparam != 0);
            continue;
        }
        if (m.sound) {
            sound_device_present(m.wparam != 0, m.wparam == 1);
            continue;
        }
        if (m.message == WM_CLOSE)
            platform::post_close();
        else
            platform::post_key(m.wparam, 0, false);
    }
}

// The time of the next scripted input, or -1.
int64_t next_input() {
    std::lock_guard lock(mutex);
    return state.script.empty() ? -1 : state.script.front().at_counts;
}

// The machine is as fast as can be, and only its waits take time. A look
// into the empty queue (a wait of no time) lasts a millisecond, so that a
// loop that looks again and again moves on. A longer wait lasts until the
// next scripted input or its end, counted from the start of a look just
// before it: a loop that looks and then waits a millisecond turns once a
// millisecond, as it does on a real machine.
bool wait_for_input(DWORD milliseconds) {
    if (!on_main_thread()) return false;
    int64_t now = state.clock_counts.load();
    if (milliseconds == 0) {
        state.look_ended = now + idle_step_counts;
        move_clock_to(state.look_ended);
        return false;
    }
    int64_t input = next_input();
    if (milliseconds == INFINITE && input < 0) {
        std::fprintf(stderr, "virtual time: GetMessageA would wait for ever: no input is scripted\n");
        std::abort();
    }
    int64_t until = input;
    if (milliseconds != INFINITE) {
        int64_t from = now == state.look_ended ? now - idle_step_counts : now;
        until = from + int64_t{milliseconds} * virtual_time::counts_per_second / 1000;
        if (input >= 0) until = std::min(until, input);
    }
    if (until > now) move_clock_to(until);
    return until == input;
}

int64_t counter() { return state.clock_counts.load(); }

void sleep(DWORD milliseconds) {
    // The main thread's sleeps move the virtual clock. Other threads sleep in
    // virtual time when they run in step with it; otherwise they just give
    // way, and run as fast as they can.
    if (on_main_thread()) {
        move_clock_to(state.clock_counts.load() + int64_t{milliseconds} * virtual_time::counts_per_second / 1000);
        return;
    }
    if (thread_in_step) {
        std::unique_lock lock(background.mutex);
        if (background.in_step && sleep_in_step(lock, milliseconds)) return;
    }
    if (auto hook = state.background_sleep_hook.load()) hook(++state.background_sleeps);
    std::this_thread::yield();
}

void run_thread(std::function<void()> body) {
    std::unique_lock lock(background.mutex);
    if (!background.in_step) {
        lock.unlock();
        std::thread(std::move(body)).detach();
        return;
    }
    ++background.running;  // before the main thread can move the clock on
    std::thread([body = std::move(body), now = state.clock_counts.load()] {
        thread_in_step = true;
        thread_clock = now;
        body();
        std::lock_guard lock(background.mutex);
        --background.running;
        background.changed.notify_all();
    }).detach();
}

bool display_565() { return state.is565; }
int pitch_padding_bytes() { return state.padding; }

// The flip waits for the display's next refresh. The display refreshes on
// the counter's own 60 Hz grid from its 0, as a real display's vertical
// blank comes whatever the program does; no FramePacer, whose timeline
// starts afresh at a late frame: the recordings and the tests' frames are
// on that grid, the same however the run went.
void present(const platform::Frame& frame, bool changed) {
    virtual_time::Observer* watcher;
    {
        std::lock_guard lock(mutex);
        ++state.flips;
        watcher = state.observer.load();
    }
    if (watcher) watcher->presented(frame, changed);
    move_clock_to(platform::refresh_at(platform::last_refresh_by(state.clock_counts.load()) + 1));
}

void display_released(const platform::Frame& last) {
    std::lock_guard lock(mutex);
    state.window.full_screen = false;
    copy_frame(last, state.last_frame);
}

void surface_restored(uint16_t* pixels, int pitch_bytes, int width, int height, bool is565) {
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(reinterpret_cast<unsigned char*>(pixels) + y * pitch_bytes);
        for (int x = 0; x < width; ++x) row[x] = virtual_time::restored_pixel(x, y, is565);
    }
}

void message_box(const char* text, const char* caption, UINT type) {
    std::lock_guard lock(mutex);
    state.boxes.push_back({text, caption, type, state.window.full_screen});
}

void debug_text(const char* text) {
    std::lock_guard lock(mutex);
    state.debug_texts.push_back({virtual_time::now_ms(), text});
}

const EmbeddedResource* resource_override(unsigned id, unsigned type) {
    std::lock_guard lock(mutex);
    auto it = state.resource_records.find({id, type});
    return it == state.resource_records.end() ? nullptr : &it->second;
}

// The device plays in virtual time: by a time t after its start it has
// taken t × rate frames and its latency ahead, pulled on the thread that asks.
bool audio_open(int rate, int* latency_frames) {
    if (injected_failure(Call::AudioOpen)) return false;
    std::lock_guard lock(mutex);
    if (state.audio.absent) return false;
    state.audio.open = true;
    state.audio.lost = false;
    state.audio.rate = rate;
    state.audio.latency_frames = state.audio.next_latency_frames;
    *latency_frames = state.audio.latency_frames;
    return true;
}

void audio_start(AudioPull pull, void* context) {
    std::lock_guard lock(mutex);
    auto& audio = state.audio;
    if (!audio.open) return;
    audio.device.start(pull, context, audio.rate, audio.latency_frames, virtual_time::counts_per_second,
                       state.clock_counts.load());
}

void audio_stop() {
    std::lock_guard lock(mutex);
    state.audio.device.stop();
}

void audio_catch_up() {
    std::lock_guard lock(mutex);
    auto& audio = state.audio;
    int64_t first_frame = audio.device.start_counts() * audio.rate / virtual_time::counts_per_second;
    audio.device.catch_up(state.clock_counts.load(), [&](const int16_t* frames, int count, int64_t taken) {
        if (audio.capture) audio.captured.insert(audio.captured.end(), frames, frames + count * 2);
        if (auto* watcher = state.observer.load()) watcher->sound(frames, count, first_frame + taken);
    });
}

void audio_close() {
    std::lock_guard lock(mutex);
    state.audio.open = false;
    state.audio.lost = false;
    state.audio.device.stop();
}

bool audio_lost() {
    std::lock_guard lock(mutex);
    return state.audio.open && state.audio.lost;
}

HRESULT injected_failure(Call call) {
    int n = state.call_counts[static_cast<int>(call)].fetch_add(1, std::memory_order_relaxed) + 1;
    if (auto hook = state.failable_call_hook.load()) hook(call, n);
    if (!state.failures_asked.load(std::memory_order_acquire)) return 0;
    std::lock_guard lock(mutex);
    auto [begin, end] = state.failures.equal_range(call);
    for (auto it = begin; it != end; ++it)
        if (n >= it->second.first && n <= it->second.last) return it->second.code;
    return 0;
}

bool lock_without_pointer() {
    std::lock_guard lock(mutex);
    int n = ++state.locks;
    return std::find(state.pointerless_locks.begin(), state.pointerless_locks.end(), n) !=
           state.pointerless_locks.end();
}

const platform::Backend calls{
    .create_window = create_window,
    .show_window = show_window,
    .destroy_window = destroy_window,
    .set_window_icon = set_window_icon,
    .set_cursor_visible = set_cursor_visible,
    .pump_events = pump_events,
    .wait_for_input = wait_for_input,
    .counter = counter,
    .sleep = sleep,
    .run_thread = run_thread,
    .display_565 = display_565,
    .pitch_padding_bytes = pitch_padding_bytes,
    .present = present,
    .display_released = display_released,
    .surface_restored = surface_restored,
    .message_box = message_box,
    .debug_text = debug_text,
    .audio_open = audio_open,
    .audio_start = audio_start,
    .audio_stop = audio_stop,
    .audio_catch_up = audio_catch_up,
    .audio_close = audio_close,
    .audio_lost = audio_lost,
    .raise_thread_priority = nullptr,
};

const platform::TestSeams seams{injected_failure, lock_without_pointer, resource_override};

}  // namespace

namespace virtual_time {

void install() {
    main_thread = std::this_thread::get_id();
    platform::use_backend(calls);
    platform::test_seams = &seams;
}

void reset() {
    install();
    {
        std::lock_guard lock(mutex);
        while (!platform::soft_ddraw_objects().empty()) {
            IDirectDraw* object = platform::soft_ddraw_objects().back();
            while (object->Release() > 0) {
            }
        }
        state = State{};
    }
    let_background_go();
    platform::set_display_away(false);
    platform::unseed_calendar();
    platform::reset_shared_state();
}

void set_pixel_format_565(bool is565) {
    std::lock_guard lock(mutex);
    state.is565 = is565;
}

void set_pitch_padding(int bytes) {
    std::lock_guard lock(mutex);
    state.padding = bytes & ~1;
}

void fail_call(Call call, int nth, HRESULT code, int times) {
    std::lock_guard lock(mutex);
    int done = state.call_counts[static_cast<int>(call)].load(std::memory_order_relaxed);
    state.failures.emplace(call, Failure{done + nth, done + nth + times - 1, code});
    state.failures_asked.store(true, std::memory_order_release);
}

void on_failable_call(void (*hook)(Call, int)) { state.failable_call_hook = hook; }

void lock_without_pointer(int nth) {
    std::lock_guard lock(mutex);
    state.pointerless_locks.push_back(state.locks + nth);
}

void lose_surfaces() { platform::lose_all_surfaces(); }
int live_surfaces() { return platform::live_surface_count(); }

LiveObjects live_objects() {
    return {platform::live_windows(),
            platform::live_threads(),
            static_cast<int>(platform::soft_ddraw_objects().size()),
            platform::live_surface_count(),
            platform::live_songs(),
            platform::sound_output_open() ? 1 : 0};
}

const std::vector<MessageBox>& message_boxes() { return state.boxes; }

void script_key(int64_t at_ms, int virtual_key) { add_script(at_ms, WM_KEYDOWN, static_cast<WPARAM>(virtual_key)); }
void script_close(int64_t at_ms) { add_script(at_ms, WM_CLOSE, 0); }
void script_focus(int64_t at_ms, bool gained) { add_script(at_ms, WM_NULL, gained, true); }
void script_sound_device(int64_t at_ms, bool present, bool told) {
    add_script(at_ms, WM_NULL, present ? (told ? 1 : 2) : 0, false, true);
}

void script_sleep(int64_t at_ms, int64_t for_ms) {
    state.sleep_at = at_ms * counts_per_second / 1000;
    state.sleep_counts = for_ms * counts_per_second / 1000;
}

uint16_t restored_pixel(int x, int y, bool is565) {
    constexpr uint16_t yellow_565 = 0xFFE0, yellow_555 = 0x7FE0, blue = 0x001F;
    bool yellow = (x / restored_square + y / restored_square) % 2 == 0;
    return yellow ? (is565 ? yellow_565 : yellow_555) : blue;
}

int64_t now_ms() { return state.clock_counts.load() * 1000 / counts_per_second; }
void set_time_ms(int64_t ms) { state.clock_counts = ms * counts_per_second / 1000; }
void advance_ms(int64_t ms) { state.clock_counts += ms * counts_per_second / 1000; }
void advance_counts(int64_t counts) { state.clock_counts += counts; }
void on_background_sleep(void (*hook)(int)) {
    state.background_sleeps = 0;
    state.background_sleep_hook = hook;
}

void observe(Observer* watcher) { state.observer = watcher; }

void run_background_in_step(bool in_step) {
    if (!in_step) return let_background_go();
    std::lock_guard lock(background.mutex);
    background.in_step = true;
}

std::vector<DebugText> debug_texts() {
    std::lock_guard lock(mutex);
    return state.debug_texts;
}

void set_resource(unsigned id, std::vector<unsigned char> bytes, unsigned type) {
    std::lock_guard lock(mutex);
    auto& stored = state.resources[{id, type}] = std::move(bytes);
    // A present but empty resource still has an address, as on Windows.
    static const unsigned char empty = 0;
    const unsigned char* begin = stored.empty() ? &empty : stored.data();
    state.resource_records[{id, type}] = {id, type, begin, begin + stored.size()};
}

void remove_resource(unsigned id, unsigned type) {
    std::lock_guard lock(mutex);
    state.resources.erase({id, type});
    state.resource_records[{id, type}] = {id, type, nullptr, nullptr};
}

bool audio_output_open() {
    std::lock_guard lock(mutex);
    return state.audio.open;
}

void set_audio_latency_frames(int frames) {
    std::lock_guard lock(mutex);
    state.audio.next_latency_frames = frames;
}

int64_t audio_frames_played() {
    std::lock_guard lock(mutex);
    return state.audio.device.frames_taken();
}

int64_t audio_start_position() {
    std::lock_guard lock(mutex);
    return state.audio.device.start_counts() * state.audio.rate / counts_per_second;
}

void capture_audio(bool keep) {
    std::lock_guard lock(mutex);
    state.audio.capture = keep;
    state.audio.captured.clear();
}

std::vector<int16_t> captured_audio() {
    std::lock_guard lock(mutex);
    return state.audio.captured;
}

std::vector<uint16_t> screen() {
    platform::Frame front;
    if (!platform::front_buffer(front)) {
        std::lock_guard lock(mutex);
        return state.last_frame;
    }
    std::vector<uint16_t> frame(screen_width * screen_height);
    copy_frame(front, frame);
    return frame;
}

uint16_t screen_pixel(int x, int y) { return screen()[y * screen_width + x]; }

int flip_count() {
    std::lock_guard lock(mutex);
    return state.flips;
}

WindowState window() {
    std::lock_guard lock(mutex);
    return state.window;
}

}  // namespace virtual_time
