// The C library's random numbers as Windows' C runtime draws them, so that a
// seed gives the same show on every system: values 0..32767, bits 16..30 of
// a seed stepped as seed · 214013 + 2531011. The build wraps the program's
// calls of rand() and srand() (the linker's --wrap) to land here. As in that
// runtime every thread has a generator of its own that starts from seed 1,
// and no lock is taken: the title's colour frame draws 41,640 numbers.
// On Windows that runtime is there itself, and this file is left out.
#include <cstdint>

namespace {

thread_local uint32_t seed = 1;

}  // namespace

extern "C" int __wrap_rand() {
    seed = seed * 214013u + 2531011u;
    return static_cast<int>(seed >> 16 & 0x7FFF);
}

extern "C" void __wrap_srand(unsigned int value) { seed = value; }
