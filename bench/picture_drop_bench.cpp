// One frame of an unrolling picture in the virtual-time backend (lock, line
// copies with the roll, unlock, flip) against a plain copy of one 640×480
// 16-bit frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_display.h"
#include "display/display.h"
#include "display/pictures.h"
#include "backends/virtual_time/virtual_time.h"
#include "scenes/picture_drop.h"
#include "shell/shell.h"

namespace {

const std::vector<uint16_t>& opening_picture() {
    static std::vector<uint16_t> picture;
    if (!picture.empty()) return picture;
    bench::open_display();
    make_roll_table();
    picture.resize(640 * 480);
    if (load_tga_resource(147, picture.data(), 640, 480)) std::abort();
    widen_555(picture.data(), 640 * 480);
    return picture;
}

void drop_in_step(benchmark::State& state) {
    PictureDrop drop(opening_picture().data());
    for (auto _ : state) drop.step(static_cast<int32_t>(state.range(0)));
    state.counters["lines"] = drop.lines;
}
BENCHMARK(drop_in_step)->ArgName("elapsed_ms")->Arg(62)->Arg(1000)->Arg(2994)->Unit(benchmark::kMicrosecond);

}  // namespace
