// The program holds both backends: SDL for the show on a display, headless
// for a run in virtual time (a recording, screenshots). The choice is made
// once, before WinMain; SDL unless told otherwise.
#pragma once

namespace platform {

void use_virtual_backend();

}  // namespace platform
