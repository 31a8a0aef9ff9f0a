// The module-player kit: plays one FastTracker 2 Extended Module (XM) at a
// time through the sound output, reading the module only through file
// callbacks that the program installs, mixing ahead in a thread of its own,
// and telling which order of the song is being heard right now.
#pragma once

#include <cstdint>

// File callbacks. A handle is whatever the open callback returns; the kit
// only passes it back.
typedef void* (*ModOpenCallback)(const char* name);
typedef void (*ModCloseCallback)(void* handle);
// Copies up to `count` bytes into `buffer`; returns how many it copied.
typedef int (*ModReadCallback)(void* buffer, int count, void* handle);
// Mode 0: from the start; 1: from the current position; 2: from the end.
typedef void (*ModSeekCallback)(void* handle, int offset, signed char mode);
typedef int (*ModTellCallback)(void* handle);

// Hands the data of one sample to the caller instead of the kit. The kit
// reads every sample itself, so it accepts only a null one.
typedef void (*ModSampleCallback)(void* data, int bytes, int sample);

struct ModSong;

// The kit mixes in blocks of this many frames and knows the order of the
// sound being heard to within one block.
constexpr int modplayer_block_frames = 1024;

// Installs the five callbacks. All five or none: a call with any of them
// null clears them all.
void modplayer_set_file_callbacks(ModOpenCallback open, ModCloseCallback close, ModReadCallback read,
                                  ModSeekCallback seek, ModTellCallback tell);

// Opens the sound output for 16-bit stereo at `mix_rate` frames a second;
// `reserved` is not used. False when the file callbacks are not installed or
// there is no sound device.
bool modplayer_open_output(int mix_rate, int reserved);

// Loads the module that the open callback finds under `name`; the file is
// closed again before this returns. Null when the file is not an Extended
// Module or cannot be decoded, when the callbacks are missing, or when a
// sample callback is given.
ModSong* modplayer_load_song(const char* name, ModSampleCallback sample_callback);

// Starts the song from order 0, row 0: mixes ahead, starts the output and a
// mixing thread of its own. False for a null song or without an open output.
bool modplayer_play_song(ModSong* song);

// The order of the song whose sound is being heard now; 0 for a null song.
uint8_t modplayer_song_order(ModSong* song);

// Stops the song, ends its mixing thread and waits for it, then frees it.
void modplayer_free_song(ModSong* song);

// Closes the sound output; harmless when it was never opened.
void modplayer_close_output();
