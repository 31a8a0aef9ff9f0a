// The soundtrack: a read-only file layer over the program's resources for
// the module player, start and stop of playback, and the song position on
// which the scenes pace themselves.
#pragma once

#include <cstdint>

// One open resource "file". After every seek and every read, position is
// at most size.
struct ResourceFile {
    int32_t size;
    int32_t position;
    const unsigned char* data;  // the resource's bytes; not ours to free
};

// `name` is an integer resource name (MAKEINTRESOURCEA). Never null: a
// missing resource opens as an empty file.
void* resource_open(const char* name);
void resource_close(void* handle);
int resource_read(void* buffer, int count, void* handle);
// Mode 0: position = offset; 1: position + offset; 2: size + offset; any
// other mode leaves position alone.
void resource_seek(void* handle, int offset, signed char mode);
int resource_tell(void* handle);

// True when the show cannot go on: no sound output or no song.
bool music_start();
// The order of the song being heard; 0 while there is no song.
int music_order();
void music_stop();
