// The calendar time that the program's time() reads. The build wraps the
// program's calls of time() (the linker's --wrap=time) so that a run can be
// made reproducible: seeded, the calendar starts at a chosen second and runs
// on with the platform's clock, virtual in a run in virtual time. Unseeded,
// it is the system's.
#pragma once

#include <cstdint>

namespace platform {

void seed_calendar(int64_t seconds);
void unseed_calendar();

}  // namespace platform
