// Controls of the virtual-time backend, for tests and offline capture: the
// display's pixel format and pitches, failures on demand, lost surfaces,
// scripted input, a virtual clock, replaced resources and the frame on screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "standin/backend.h"

namespace virtual_time {

using platform::Call;

// Makes this the backend of the stand-in, with its test seams; the calling
// thread is the program's main thread from then on.
void install();
// Installs, and goes back to a fresh process: 5-6-5, default padding, no failures, no script,
// clock at 0, the embedded resources, no windows, an empty message queue.
void reset();

void set_pixel_format_565(bool is565);
void set_pitch_padding(int bytes);

// The nth call of `call` from now on (1 = the next) and the `times - 1`
// calls after it return `code`. For Call::FindResource the code becomes the
// value of GetLastError; Call::CreateWindow makes CreateWindowExA fail.
void fail_call(Call call, int nth, HRESULT code, int times = 1);
// Called at every call that fail_call can make fail, before its result is
// decided, with the kind and the number of that call (1 for the first since
// reset()), on the thread that makes it. Null to stop; reset() stops too.
void on_failable_call(void (*hook)(Call call, int nth));
// The nth lock from now on is granted without a pixel address.
void lock_without_pointer(int nth);
void lose_surfaces();
int live_surfaces();
// What a restored surface holds, where a driver leaves it undefined: squares
// of 8×8 pixels, yellow and blue like a chessboard, the top-left one yellow;
// a scene that does not redraw it after a restore shows them.
constexpr int restored_square = 8;
uint16_t restored_pixel(int x, int y, bool is565);

// What the platform has handed out and not had back. A thread counts until
// its procedure has returned, a little after it last set a flag the program
// waits for. The program leaves its window to the end of the process.
struct LiveObjects {
    int windows;
    int threads;
    int ddraw_objects;
    int surfaces;
    int songs;
    int sound_devices;
    bool operator==(const LiveObjects&) const = default;
};
LiveObjects live_objects();

struct MessageBox {
    std::string text;
    std::string caption;
    UINT type;
    bool over_full_screen;  // the window still covered the desktop when the box came
};
const std::vector<MessageBox>& message_boxes();

// Input delivered by the message pump once the virtual clock reaches `at_ms`.
void script_key(int64_t at_ms, int virtual_key);
void script_close(int64_t at_ms);
// The window gains or loses the focus, as the desktop tells a backend. With
// the focus the full-screen display goes too, as exclusive DirectDraw's
// does: the surfaces in its memory are lost, and restores are refused
// (DDERR_WRONGMODE) until the focus is back.
void script_focus(int64_t at_ms, bool gained);
// The sound device goes (unplugged, its server gone), or one comes back, as
// a system tells a backend (`told`: with the system's notice that one came;
// without it, the device is there for the next look). A device that goes
// takes no more sound from then on and says it is lost; none opens until one
// has come.
void script_sound_device(int64_t at_ms, bool present, bool told = true);

// The machine sleeps once the clock reaches `at_ms` (its lid shut, the
// process stopped and continued): nothing runs for `for_ms`, after which the
// clock has jumped on by as much. The sound device stopped with it and
// plays on from where it was.
void script_sleep(int64_t at_ms, int64_t for_ms);

// The virtual clock, in performance-counter counts of 100 ns. It moves only
// when told to, at Sleep on the main thread, by a millisecond at each empty
// look into the message queue, on to the next input or the end of a wait
// for input (counted from the look before it), and to the next refresh at
// every flip.
constexpr int64_t counts_per_second = platform::counts_per_second;
int64_t now_ms();
void set_time_ms(int64_t ms);
void advance_ms(int64_t ms);
void advance_counts(int64_t counts);
// Called at every Sleep of a thread other than the main thread, with the
// number of such sleeps so far (1 for the first). Null to stop.
void on_background_sleep(void (*hook)(int count));
// Threads that CreateThread starts from now on run in step with the virtual
// clock: their sleeps last virtual time, and the main thread's clock waits
// for them to run on to their next sleep, so that a run comes out the same
// however fast the machine is. Such a thread must sleep now and then or end:
// until it does, the main thread's clock waits. Off by default and after
// reset().
void run_background_in_step(bool in_step);

// An offline capture's view of a run (a recording, screenshots), told what
// happens in the order it happens: a flip's frame, the sound the device
// takes, then the clock's move past them.
class Observer {
public:
    // A flip presented `frame`, shown from the next refresh on; `changed` is
    // false when nothing has been drawn into it since it was last shown. The
    // pixels are the display's and valid only for the call.
    virtual void presented(const platform::Frame&, bool /*changed*/) {}
    // The sound device took `count` frames, the first of which is the
    // `position`th frame counted from the clock's 0.
    virtual void sound(const int16_t* /*frames*/, int /*count*/, int64_t /*position*/) {}
    // The main thread's clock moved; the screen has not changed since
    // `from`, and the sound that the device takes by `to` has been told.
    virtual void clock_moved(int64_t from_counts, int64_t to_counts) = 0;

protected:
    ~Observer() = default;
};
void observe(Observer* observer);  // null to stop; reset() stops too

// The texts given to OutputDebugStringA, with the time they came.
struct DebugText {
    int64_t at_ms;
    std::string text;
};
std::vector<DebugText> debug_texts();

void set_resource(unsigned id, std::vector<unsigned char> bytes, unsigned type = 10);
void remove_resource(unsigned id, unsigned type = 10);

// The sound output. It plays in virtual time: by a time t after the start
// of playback the device has taken t × rate frames (and its latency ahead),
// pulled when the program asks for the song's position.
bool audio_output_open();
// How many frames the device takes ahead of the sound heard (0 by default):
// by a time t after the start of playback it has then taken t × rate +
// `frames`, and the frame heard is still the (t × rate)th. Takes effect at
// the next open.
void set_audio_latency_frames(int frames);
int64_t audio_frames_played();
// Where on the clock's timeline (in frames of sound from the clock's 0) the
// device last started to play.
int64_t audio_start_position();
// Keeps every frame the device takes from now on, 16-bit stereo interleaved.
void capture_audio(bool keep);
std::vector<int16_t> captured_audio();

// The frame on screen: the primary surface while the display is open, else
// the last frame it showed. 640×480 pixels, rows packed.
std::vector<uint16_t> screen();
uint16_t screen_pixel(int x, int y);
int flip_count();

struct WindowState {
    bool created;
    std::string title;
    bool visible;
    bool destroyed;
    bool has_icon;
    bool cursor_visible;
    // The window covers the desktop, as the SDL backend's does from its
    // creation until the display is released.
    bool full_screen;
};
WindowState window();

}  // namespace virtual_time
