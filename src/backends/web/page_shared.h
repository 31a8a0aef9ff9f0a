// What the program's thread, the page and the sound's worklet share in the
// WebAssembly memory, one SharedArrayBuffer: words that each side reads and
// writes with atomics, a ring of keys, two frames and a ring of sound. The
// page's scripts (page/page.js, page/sound-worklet.js) find the words by
// their names, which the backend hands them once with the areas' places,
// so that the two sides cannot disagree on the layout.
//
// Whoever changes a word that the other side may wait for wakes it: the
// program with emscripten_futex_wake, the page with Atomics.notify. The page
// never waits (a browser's main thread may not); the program's thread waits
// with a timeout wherever the page might not answer (a hidden tab draws no
// frames).
#pragma once

#include <atomic>
#include <cstdint>

namespace web {

// Each word's name, and who writes it.
#define MORVANE_PAGE_WORDS(X)                                                                                 \
    X(input_signal)     /* page: counts every key and focus change, so that a waiting loop wakes */           \
    X(keys_written)     /* page: keys put into the ring */                                                    \
    X(keys_taken)       /* program: keys taken from it */                                                     \
    X(focused)          /* page: 1 while the page has the keyboard's focus */                                 \
    X(visible)          /* page: 1 while the page is shown (a hidden tab draws no frames) */                  \
    X(start_requests)   /* page: the viewer asked for a run of the show (the first click, "play again") */    \
    X(box_open)         /* program sets it as it shows a box; the page clears it when the box is closed */    \
    X(frames_published) /* program: frames handed to the page */                                              \
    X(newest_frame)     /* program: the frame buffer (0 or 1) that holds the newest of them */                \
    X(frame_lock_0)     /* either: 1 while the program writes frame buffer 0, 2 while the page reads it */    \
    X(frame_lock_1)     /* the same for frame buffer 1 */                                                     \
    X(frames_drawn)     /* page: the number of the last frame it put on the canvas */                         \
    X(sound_ready)      /* page: 1 once its sound's context and worklet are ready, -1 where they cannot be */ \
    X(sound_playing)    /* program: 1 between the sound's start and stop */                                   \
    X(sound_written)    /* program: frames written into the sound ring, counting on past its end */           \
    X(sound_read)       /* worklet: frames taken from the ring */                                             \
    X(sound_missing)    /* worklet: frames it played as silence while the ring was empty and sound played */  \
    X(sound_loud)       /* worklet: frames it played with a sample beyond a whisper */                        \
    X(sound_wake_at)    /* page: the worklet wakes the device once the ring holds this many frames or less */ \
    X(sound_late_pulls) /* program: chunks pulled as the device's wait ran out, not on the worklet's wake */  \
    X(sound_lowest)     /* worklet: the fewest frames the ring held after a quantum, once a song filled it */

#define MORVANE_PAGE_WORD_ENUMERATOR(name) name,
enum Word { MORVANE_PAGE_WORDS(MORVANE_PAGE_WORD_ENUMERATOR) word_count };
#undef MORVANE_PAGE_WORD_ENUMERATOR

#define MORVANE_PAGE_WORD_NAME(name) #name " "
// The names in the words' order, each followed by a space.
constexpr char word_names[] = MORVANE_PAGE_WORDS(MORVANE_PAGE_WORD_NAME);
#undef MORVANE_PAGE_WORD_NAME

constexpr int frame_width = 640;
constexpr int frame_height = 480;
constexpr int key_ring_size = 64;           // keys the page may type ahead of the program
constexpr int sound_ring_frames = 1 << 13;  // stereo frames, a power of two

// The frame lock's states that the program sets; the page's own is 2, while
// it reads.
constexpr int32_t frame_free = 0;
constexpr int32_t frame_writing = 1;

struct PageShared {
    std::atomic<int32_t> words[word_count];
    // Two numbers a key: WM_KEYDOWN's wParam and lParam, as the page made them.
    int32_t keys[key_ring_size][2];
    // Frames as the canvas takes them: bytes red, green, blue, alpha.
    uint32_t frames[2][frame_width * frame_height];
    int16_t sound[sound_ring_frames * 2];

    std::atomic<int32_t>& operator[](Word word) { return words[word]; }
};

// How far the count `later` is ahead of `earlier`: the counts in the words
// run on past 2^31 and wrap, as the page's Int32Array arithmetic does.
constexpr int32_t counted_since(int32_t later, int32_t earlier) {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free,
              "the page reads the words as an Int32Array");

}  // namespace web
