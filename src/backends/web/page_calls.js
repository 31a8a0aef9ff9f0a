// The backend's calls of the page (Emscripten's --js-library): each runs on
// the browser's main thread, where the page lives, whichever thread makes
// it. A call that hands over memory (text, the icon) or answers something
// waits until the page has taken it; the others are only posted. The page
// gave its calls to the module as `page` (page/page.js).
mergeInto(LibraryManager.library, {
  morvane_page_attach__proxy: 'sync',
  morvane_page_attach__sig: 'viiiiiiii',
  morvane_page_attach: function (words, names, keys, keyRingSize, frame0, frame1, sound, soundFrames) {
    Module['page'].attach({
      memory: wasmMemory.buffer,
      words: words,
      wordNames: UTF8ToString(names).trim().split(' '),
      keys: keys,
      keyRingSize: keyRingSize,
      frames: [frame0, frame1],
      sound: sound,
      soundFrames: soundFrames,
    });
  },

  morvane_page_set_title__proxy: 'sync',
  morvane_page_set_title__sig: 'vi',
  morvane_page_set_title: function (title) {
    Module['page'].setTitle(UTF8ToString(title));
  },

  morvane_page_set_icon__proxy: 'sync',
  morvane_page_set_icon__sig: 'viii',
  morvane_page_set_icon: function (argb, width, height) {
    Module['page'].setIcon(HEAPU32.slice(argb >> 2, (argb >> 2) + width * height), width, height);
  },

  morvane_page_show_canvas__proxy: 'async',
  morvane_page_show_canvas__sig: 'vi',
  morvane_page_show_canvas: function (visible) {
    Module['page'].showCanvas(!!visible);
  },

  morvane_page_set_cursor__proxy: 'async',
  morvane_page_set_cursor__sig: 'vi',
  morvane_page_set_cursor: function (visible) {
    Module['page'].setCursor(!!visible);
  },

  morvane_page_display_released__proxy: 'async',
  morvane_page_display_released__sig: 'v',
  morvane_page_display_released: function () {
    Module['page'].displayReleased();
  },

  morvane_page_show_box__proxy: 'sync',
  morvane_page_show_box__sig: 'viii',
  morvane_page_show_box: function (text, caption, isError) {
    Module['page'].showBox(UTF8ToString(caption), UTF8ToString(text), !!isError);
  },

  morvane_page_debug_text__proxy: 'sync',
  morvane_page_debug_text__sig: 'vid',
  morvane_page_debug_text: function (text, songSeconds) {
    Module['page'].debugText(UTF8ToString(text), songSeconds);
  },

  // The sound's way out of the page at `rate` frames a second, its worklet
  // waking the device once the ring holds `wakeAt` frames or fewer: the
  // frames that the page holds beyond the worklet's, or -1 where there is none.
  morvane_page_open_sound__proxy: 'sync',
  morvane_page_open_sound__sig: 'iii',
  morvane_page_open_sound: function (rate, wakeAt) {
    return Module['page'].openSound(rate, wakeAt);
  },

  morvane_page_close_sound__proxy: 'sync',
  morvane_page_close_sound__sig: 'v',
  morvane_page_close_sound: function () {
    Module['page'].closeSound();
  },

  morvane_page_show_ended__proxy: 'async',
  morvane_page_show_ended__sig: 'vi',
  morvane_page_show_ended: function (status) {
    Module['page'].showEnded(status);
  },
});
