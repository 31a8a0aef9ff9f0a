// The module-player kit on libxmp. A song mixes ahead into a small ring of
// blocks and writes down, for every block, the order that libxmp was playing
// when the block ended. The device takes the blocks through a pull; the order
// it reports is the record of the block that the device is playing, so the
// answer follows the sound that is heard, not the mixer that runs ahead. The
// same on every system: only the sound output differs (sound_output.h).
#include <modplayer.h>

#include <xmp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/silent_output.h"
#include "kit/sound_output.h"

namespace {

constexpr int output_channels = 2;
constexpr int block_frames = modplayer_block_frames;  // about 23 ms at 44100 Hz
constexpr int block_samples = block_frames * output_channels;
// The mixer keeps up to this many blocks ready ahead of the device.
constexpr int ring_blocks = 8;
// Order records outlive their sound in the ring: the device still plays a
// block for a while after it has pulled it.
constexpr int record_blocks = 64;
constexpr int largest_latency_frames = (record_blocks - ring_blocks - 2) * block_frames;

constexpr char xm_signature[] = "Extended Module: ";
constexpr int xm_signature_length = 17;
constexpr int read_chunk = 64 * 1024;
// A read callback that never reaches an end must not eat all memory.
constexpr size_t largest_module = 64u << 20;

constexpr signed char seek_from_start = 0;

struct FileCallbacks {
    ModOpenCallback open = nullptr;
    ModCloseCallback close = nullptr;
    ModReadCallback read = nullptr;
    ModSeekCallback seek = nullptr;
    ModTellCallback tell = nullptr;
};

FileCallbacks files;
std::atomic<int> loaded_songs{0};
bool output_open = false;
int output_rate = 0;
int output_latency_frames = 0;

bool callbacks_installed() { return files.open != nullptr; }

// The system's sound device, or none (silent_output.h).
struct SoundOutput {
    bool (*open)(int rate, int* latency_frames);
    void (*start)(sound_output::Pull pull, void* context);
    void (*stop)();
    void (*catch_up)();
    void (*close)();
};
const SoundOutput device{sound_output::open, sound_output::start, sound_output::stop, sound_output::catch_up,
                         sound_output::close};
const SoundOutput silence{silent_output::open, silent_output::start, silent_output::stop, silent_output::catch_up,
                          silent_output::close};
const SoundOutput* output = &device;

}  // namespace

struct ModSong {
    xmp_context xmp = nullptr;
    std::vector<unsigned char> module;  // libxmp was given this memory to load from

    std::mutex mutex;
    std::condition_variable room;  // the device freed a block, or the song stops
    std::array<std::array<int16_t, block_samples>, ring_blocks> blocks{};
    std::array<uint8_t, record_blocks> orders{};
    int64_t mixed_blocks = 0;
    int64_t pulled_frames = 0;
    bool stopping = false;

    bool playing = false;  // touched only by the thread that controls the song
    std::thread mixer;
    std::atomic<uint8_t> heard_order{0};
};

namespace {

// Called with the song's mutex held.
void mix_next_block(ModSong& song) {
    auto& block = song.blocks[song.mixed_blocks % ring_blocks];
    if (xmp_play_buffer(song.xmp, block.data(), sizeof block, 0) != 0) block.fill(0);
    xmp_frame_info info;
    xmp_get_frame_info(song.xmp, &info);
    song.orders[song.mixed_blocks % record_blocks] = static_cast<uint8_t>(info.pos);
    ++song.mixed_blocks;
}

bool ring_has_room(const ModSong& song) { return song.mixed_blocks - song.pulled_frames / block_frames < ring_blocks; }

void mixing_thread(ModSong* song) {
    sound_output::raise_thread_priority();
    std::unique_lock lock(song->mutex);
    while (!song->stopping) {
        if (ring_has_room(*song))
            mix_next_block(*song);
        else
            song->room.wait(lock);
    }
}

// The device takes `count` frames. Should the mixing thread have fallen
// behind, the missing blocks are mixed right here: the device never plays a
// block twice or skips one, and what it hears does not depend on timing.
void pull(int16_t* frames, int count, void* context) {
    auto* song = static_cast<ModSong*>(context);
    {
        std::lock_guard lock(song->mutex);
        while (count > 0) {
            int64_t block = song->pulled_frames / block_frames;
            if (block >= song->mixed_blocks) mix_next_block(*song);
            int offset = static_cast<int>(song->pulled_frames % block_frames);
            int n = std::min(count, block_frames - offset);
            const int16_t* source = song->blocks[block % ring_blocks].data() + offset * output_channels;
            std::copy_n(source, n * output_channels, frames);
            frames += n * output_channels;
            count -= n;
            song->pulled_frames += n;
        }
        int64_t heard = std::max<int64_t>(0, song->pulled_frames - 1 - output_latency_frames);
        song->heard_order.store(song->orders[(heard / block_frames) % record_blocks], std::memory_order_relaxed);
    }
    song->room.notify_one();
}

void stop_song(ModSong& song) {
    if (!song.playing) return;
    output->stop();
    {
        std::lock_guard lock(song.mutex);
        song.stopping = true;
    }
    song.room.notify_all();
    song.mixer.join();
    xmp_end_player(song.xmp);
    song.playing = false;
}

// Reads the whole file through the callbacks, the signature first.
bool read_module(void* file, std::vector<unsigned char>& module) {
    char head[xm_signature_length] = {};
    files.seek(file, 0, seek_from_start);
    if (files.read(head, xm_signature_length, file) != xm_signature_length ||
        std::memcmp(head, xm_signature, xm_signature_length) != 0)
        return false;
    files.seek(file, 0, seek_from_start);
    for (;;) {
        size_t have = module.size();
        if (have >= largest_module) return false;
        module.resize(have + read_chunk);
        int got = std::clamp(files.read(module.data() + have, read_chunk, file), 0, read_chunk);
        module.resize(have + got);
        if (got < read_chunk) return true;
    }
}

}  // namespace

int platform::live_songs() { return loaded_songs; }
bool platform::sound_output_open() { return output_open; }

void modplayer_set_file_callbacks(ModOpenCallback open, ModCloseCallback close, ModReadCallback read,
                                  ModSeekCallback seek, ModTellCallback tell) {
    if (open && close && read && seek && tell)
        files = {open, close, read, seek, tell};
    else
        files = {};
}

bool modplayer_open_output(int mix_rate, int) {
    if (!callbacks_installed()) return false;
    modplayer_close_output();
    int latency = 0;
    output = silent_output::chosen() ? &silence : &device;
    if (!output->open(mix_rate, &latency)) return false;
    output_open = true;
    output_rate = mix_rate;
    output_latency_frames = std::clamp(latency, 0, largest_latency_frames);
    return true;
}

ModSong* modplayer_load_song(const char* name, ModSampleCallback sample_callback) {
    if (!callbacks_installed() || sample_callback) return nullptr;
    void* file = files.open(name);
    if (!file) return nullptr;
    std::vector<unsigned char> module;
    bool complete = read_module(file, module);
    files.close(file);
    if (!complete) return nullptr;

    auto* song = new ModSong;
    song->module = std::move(module);
    song->xmp = xmp_create_context();
    if (!song->xmp ||
        xmp_load_module_from_memory(song->xmp, song->module.data(), static_cast<long>(song->module.size())) != 0) {
        if (song->xmp) xmp_free_context(song->xmp);
        delete song;
        return nullptr;
    }
    ++loaded_songs;
    return song;
}

bool modplayer_play_song(ModSong* song) {
    if (!song || !output_open) return false;
    stop_song(*song);
    if (xmp_start_player(song->xmp, output_rate, 0) != 0) return false;
    song->mixed_blocks = 0;
    song->pulled_frames = 0;
    song->stopping = false;
    song->orders.fill(0);
    song->heard_order = 0;
    // The ring is full before the device asks for its first block.
    while (ring_has_room(*song)) mix_next_block(*song);
    song->mixer = std::thread(mixing_thread, song);
    output->start(pull, song);
    song->playing = true;
    return true;
}

uint8_t modplayer_song_order(ModSong* song) {
    if (!song) return 0;
    if (song->playing) output->catch_up();
    return song->heard_order.load(std::memory_order_relaxed);
}

void modplayer_free_song(ModSong* song) {
    if (!song) return;
    stop_song(*song);
    xmp_release_module(song->xmp);
    xmp_free_context(song->xmp);
    delete song;
    --loaded_songs;
}

void modplayer_close_output() {
    if (!output_open) return;
    output->close();
    output_open = false;
}
