// pado-bench-present: what showing a changed frame costs in the real window
// (palette conversion, texture upload, scaling and present), through the
// platform services only. Needs a display; bench/window-figures.sh runs it
// under Xvfb.
//
//   pado-bench-present [benchmark options]
//
// A wait presents the frame first when it changed, and a wait of 0 ms returns
// right after that, so "draw, then delay(0)" is one frame presented.
#include "screen/carview.h"
#include "screen/layout.h"
#include "screen/services.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// A 4 x 4 corner in a new colour each time, then the wait that presents it.
void BM_present_changed_frame(benchmark::State& state) {
    int colour = 0;
    for (auto _ : state) {
        setfillstyle(1, colour);
        bar(0, 0, 3, 3);
        delay(0);
        colour = (colour + 1) % 256;
    }
}
BENCHMARK(BM_present_changed_frame)->UseRealTime();

// The same wait with nothing to show: only the events are handled.
void BM_delay0_unchanged_frame(benchmark::State& state) {
    delay(0);
    for (auto _ : state)
        delay(0);
}
BENCHMARK(BM_delay0_unchanged_frame)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    opengraphics();
    if (!graphicsopen()) {
        std::fprintf(stderr, "pado-bench-present: no display could be opened\n");
        return 1;
    }
    loadpalette();
    drawscreen();
    delay(0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closegraph();
    return 0;
}
