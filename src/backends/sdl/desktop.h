// What the X server's desktop offers the SDL backend. A window manager that
// follows the desktop conventions says so on the root window, and then
// hands out the focus and grants full-screen itself; where none runs (a
// bare X server, a kiosk), the backend does both on its own. A server
// without direct rendering (a virtual one, one reached over the network,
// one without a graphics driver) leaves OpenGL to Mesa's software
// rasteriser, which takes longer to start than the whole rest of the
// program and draws the frame no faster than SDL's own software renderer.
// Part of the SDL backend; no SDL in here.
#pragma once

struct _XDisplay;

namespace sdl {

// On a connection that is open already.
bool window_manager_runs(_XDisplay* display);

// The frame that the window manager puts around a window (its title bar and
// edges), in pixels.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};
// Asked of the window manager for a window that is not shown yet, so that a
// window can be sized to fit the desktop with its frame before it appears;
// none where the window manager does not offer the answer, or it does not
// come within a tenth of a second.
FrameExtents frame_extents(_XDisplay* display, unsigned long window);

struct Desktop {
    bool window_manager = false;
    bool direct_rendering = false;
};
// The desktop of the X server that DISPLAY names, looked at through a
// connection of its own that is closed again; neither where there is none.
Desktop look_at_desktop();

}  // namespace sdl
