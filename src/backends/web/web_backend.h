// The stand-in in a web page, through WebAssembly: what it does and leaves
// out is listed at the top of web_backend.cpp; the page it works with is in
// page/.
#pragma once

#include "standin/backend.h"

namespace platform {

const Backend& web_backend();

}  // namespace platform

namespace web {

// Waits until the page asks for a run of the show: the viewer's first click
// or key, or "play again" on the page that says the show has ended.
void wait_for_start();
// The show has ended (WinMain returned `status`): the page says so and
// offers to play it again.
void show_ended(int status);

}  // namespace web
