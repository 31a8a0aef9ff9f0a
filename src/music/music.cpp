/*
 * Plays the one song kept in the program's resources. music_start hands the module player
 * callbacks that make a resource look like a file: a ResourceFile is a read position over the
 * resource's memory, needed only while the song loads. Start, order and stop share the song
 * pointer, which is null while nothing is loaded.
 */
#include "music/music.h"

#include <windows.h>
#include <modplayer.h>

#include <algorithm>
#include <cstring>

#include "display/errors.h"

namespace {

constexpr int song_resource = 158;
constexpr int mix_rate = 44100;
constexpr char error_caption[] = "Sound Error";

ModSong* song = nullptr;

ResourceFile* file_of(void* handle) { return static_cast<ResourceFile*>(handle); }

}  // namespace

void* resource_open(const char* name) {
    HMODULE program = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(program, name, RT_RCDATA);
    auto* file = new ResourceFile{};
    file->size = static_cast<int32_t>(SizeofResource(program, found));
    // Resource memory stays valid while the program is loaded, so resource_close frees only the
    // ResourceFile.
    file->data = static_cast<const unsigned char*>(LockResource(LoadResource(program, found)));
    return file;
}

void resource_close(void* handle) { delete file_of(handle); }

int resource_read(void* buffer, int count, void* handle) {
    ResourceFile* file = file_of(handle);
    // A negative count reads nothing rather than moving the position back.
    int left = file->size - file->position;
    int copied = std::clamp(count, 0, left);
    if (copied > 0) std::memcpy(buffer, file->data + file->position, copied);
    file->position += copied;
    // A count below the one asked for tells the player that the file has ended: 100000 bytes
    // arrive as 65536 and then 34464.
    return copied;
}

void resource_seek(void* handle, int offset, signed char mode) {
    ResourceFile* file = file_of(handle);
    int64_t position = file->position;
    switch (mode) {
        case 0: position = offset; break;
        case 1: position = int64_t{file->position} + offset; break;
        case 2: position = int64_t{file->size} + offset; break;
    }
    // Never before the first byte, never past the last.
    file->position = static_cast<int32_t>(std::clamp<int64_t>(position, 0, file->size));
}

int resource_tell(void* handle) { return file_of(handle)->position; }

// Returns true on failure. The callbacks are set first because the player opens no output without
// them.
bool music_start() {
    modplayer_set_file_callbacks(resource_open, resource_close, resource_read, resource_seek, resource_tell);
    if (!modplayer_open_output(mix_rate, 0)) {
        show_failure("no sound support detected", error_caption);
        return true;
    }
    song = modplayer_load_song(MAKEINTRESOURCEA(song_resource), nullptr);
    if (!song) {
        show_failure("Error loading song", error_caption);
        return true;
    }
    modplayer_play_song(song);
    return false;
}

// Gives 0 without a song. While one plays, asking also lets the output catch up, which is what
// moves a silent song on.
int music_order() { return modplayer_song_order(song); }

void music_stop() {
    // The song goes before the output, since freeing it stops the output it plays on.
    if (song) modplayer_free_song(song);
    song = nullptr;
    modplayer_close_output();
}
