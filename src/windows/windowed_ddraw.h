// The show in a window on Windows, and Alt+Enter (or F11) between the window
// and the full screen at any moment.
//
// The program speaks the full-screen vocabulary of DirectDraw: an exclusive
// cooperative level, a 640×480×16 mode, a primary surface with one back
// buffer that it flips. Windows has no flipping chain in a window, so the
// Windows build hands the program's DirectDrawCreate a DirectDraw of its own
// (linked over it with --wrap) that keeps that vocabulary in both places:
//
// - Full screen: every call goes through to the system's DirectDraw as it
//   is; nothing changes from a program that never had a window.
// - In a window: the normal cooperative level and the desktop's own display
//   mode, a primary surface with a clipper for the window, and the chain's
//   two buffers as 16-bit surfaces in system memory. A flip swaps them and
//   shows the new front one scaled into the window's client area, the 4:3
//   picture between black bars, every pixel a block (a DirectDraw blit where
//   the desktop has the picture's own 16-bit format, GDI's StretchDIBits
//   where DirectDraw cannot convert), at most 60 frames a second, the pace
//   of the full-screen mode.
// - A switch releases the surfaces, changes the cooperative level (and the
//   mode), makes them anew in the new place, and reports every one of them
//   lost: the program's own lost-surface path restores them and draws its
//   pictures into them again, while its song and its clock go on.
//
// Left out: one display device at a time (the program opens one); a window
// moved to a monitor of another DPI keeps its size in pixels.
#pragma once

namespace windowed_ddraw {

// The show starts in a window: `scale` times the picture, or for 0 the
// largest whole multiple whose window fits the monitor's work area.
void start_in_a_window(int scale);

}  // namespace windowed_ddraw
