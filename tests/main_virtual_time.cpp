// The test programs' main: the stand-in on the virtual-time backend, chosen
// first, as the program's main chooses its backend.
#include <gtest/gtest.h>

#include "backends/virtual_time/virtual_time.h"

int main(int argc, char** argv) {
    virtual_time::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
