// Writes the soundtrack, resources/soundtrack.xm, from nothing but code:
// every instrument is synthesised and every note is composed here, and the
// same build writes the same bytes every time.
//
// Regenerate (from the repository's top folder):
//   cmake -S tools/module -B build-module && cmake --build build-module &&
//   build-module/make_soundtrack resources/soundtrack.xm
#include <cstdio>
#include <fstream>

#include "soundtrack.h"
#include "xm.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.xm\n", argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> bytes = xm::serialise(soundtrack::make_module());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
