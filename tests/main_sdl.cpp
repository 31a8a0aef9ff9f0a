// The SDL backend's test program's main: the stand-in on that backend,
// chosen first, as the program's main chooses its backend.
#include <gtest/gtest.h>

#include "backends/sdl/sdl_backend.h"

int main(int argc, char** argv) {
    platform::use_backend(platform::sdl_backend());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
