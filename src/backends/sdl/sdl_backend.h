// The stand-in on a desktop, through SDL2: what it does and leaves out is
// listed at the top of sdl_backend.cpp.
#pragma once

#include "standin/backend.h"

namespace platform {

const Backend& sdl_backend();

}  // namespace platform
