// What the software DirectDraw offers the backends and the tests beyond the
// interface itself.
#pragma once

#include <ddraw.h>

#include <cstdint>
#include <vector>

namespace platform {

// The DirectDraw objects alive now.
std::vector<IDirectDraw*>& soft_ddraw_objects();
// Marks every surface lost, as a switch away from the full-screen display does.
void lose_all_surfaces();
// Copies the primary surface (640×480, rows packed) to `out`; false when
// there is none.
bool copy_front_buffer(uint16_t* out);
// Surfaces alive in all DirectDraw objects.
int live_surface_count();

}  // namespace platform
