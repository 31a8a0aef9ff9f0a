// The calls that every backend provides. No include guard: backend.h
// includes this list inside each backend's namespace, and the program's
// backend choice once more for each of its two backends.

bool create_window(const char* title, int width, int height);
void show_window(bool visible);
void destroy_window();
void set_window_icon(const unsigned char* ico, size_t size);
void set_cursor_visible(bool visible);

// Moves the system's pending input into the message queue.
void pump_events();
// PeekMessageA found nothing: a busy-waiting loop is going round.
void idle();
// GetMessageA has nothing to return: wait until something may have arrived.
void wait_events();

int64_t counter();
int64_t counter_frequency();
void sleep(DWORD milliseconds);
// Runs `body` on a new thread of its own, never joined (CreateThread).
void run_thread(std::function<void()> body);

bool display_565();
int pitch_padding_bytes();  // added to every surface row beyond its pixels
// Shows the primary surface and waits for the next refresh of the display.
void present(const uint16_t* pixels, int pitch_bytes, int width, int height, bool is565);
// The primary surface is about to go; its last frame stays on screen. The
// display is no longer the program's: the full-screen window gives way to
// the desktop, as leaving DirectDraw's exclusive mode does.
void display_released(const uint16_t* pixels, int pitch_bytes, int width, int height);
// A lost surface has been restored. Its memory is undefined now, as after a
// driver's restore; the backend may fill it (`pitch_bytes` apart, `width`
// pixels a row).
void surface_restored(uint16_t* pixels, int pitch_bytes, int width, int height, bool is565);

void message_box(const char* text, const char* caption, UINT type);
// A line of OutputDebugStringA: the program names the scene it starts.
void debug_text(const char* text);

// A resource that replaces the embedded one with the same id and type, or
// null. A replacement whose begin is null stands for a missing resource.
const EmbeddedResource* resource_override(unsigned id, unsigned type);

// Sound output: one stream of 16-bit stereo frames. The device takes its
// sound through a pull (AudioPull), from a thread of its own or, in virtual
// time, inside audio_catch_up; pulls happen only between audio_start and
// audio_stop. Opens the device, silent. `latency_frames` receives how many frames a pull
// hands over ahead of the sound that is heard when the pull returns.
bool audio_open(int rate, int* latency_frames);
void audio_start(AudioPull pull, void* context);
void audio_stop();  // when this returns, no pull is running or will run
// Lets the device take all the sound it has played by now, where it does not
// pull on its own.
void audio_catch_up();
void audio_close();
// The calling thread (the mixer) runs at the highest priority it can get.
void raise_thread_priority();

// Zero, or the failure that this call of `call` is to return.
HRESULT injected_failure(Call call);
// True when a granted lock is to come without a pixel address.
bool lock_without_pointer();
