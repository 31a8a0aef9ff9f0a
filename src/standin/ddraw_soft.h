// What the software DirectDraw offers the backends and the tests beyond the
// interface itself.
#pragma once

#include <ddraw.h>

#include <cstdint>
#include <vector>

#include "standin/backend.h"

namespace platform {

// The DirectDraw objects alive now.
std::vector<IDirectDraw*>& soft_ddraw_objects();
// Marks every surface lost that lives in the display's memory (all but those
// made in system memory), as a switch away from the full-screen display does.
void lose_all_surfaces();
// The primary surface's frame, valid until the next flip; false when there
// is none.
bool front_buffer(Frame& out);
// Surfaces alive in all DirectDraw objects.
int live_surface_count();

}  // namespace platform
