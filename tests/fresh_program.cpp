#include "fresh_program.h"

#include "backends/virtual_time/virtual_time.h"
#include "display/display.h"
#include "entry/fresh_start.h"

namespace test {

// The display goes before the backend's objects do.
void reset_program() {
    ReleaseDirectDraw();
    virtual_time::reset();
    start_afresh();
}

}  // namespace test
