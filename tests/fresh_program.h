// The program's state as a fresh process has it, for the tests and the
// benchmarks that run the program more than once in one process.
#pragma once

namespace test {

// Everything as at the start of the process: the display released, the
// virtual-time backend fresh, then the program's own state on the backend's
// fresh clock. The tables that every run computes again before it reads
// them (the ring image, the depth and angle tables, the palettes, the roll)
// keep their content.
void reset_program();

}  // namespace test
