// The stand-in on a desktop, through SDL2: what it does and leaves out is
// listed at the top of sdl_backend.cpp.
#pragma once

#include "standin/backend.h"

namespace platform {

const Backend& sdl_backend();

}  // namespace platform

namespace sdl {

// The show in an ordinary window instead of full screen (the command line's
// --window): `scale` times the picture, 0 for the largest whole multiple
// that fits the desktop. Before the window opens.
void show_in_a_window(int scale);

}  // namespace sdl
