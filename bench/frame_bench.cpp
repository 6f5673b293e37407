// The cost of one frame step of the show (Show::draw_next_frame: the
// segment's scenes, the spectrum tint, the resolve, and presenting to a
// platform that keeps nothing) at a representative time in each of the 17
// segments.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "show/show.h"
#include "show/timeline.h"
#include "steady_platform.h"

namespace vexmorine {
namespace {

// The same moment every frame: one show time and a steady, lively spectrum.
void BM_segment_frame(benchmark::State& state) {
  const int segment = static_cast<int>(state.range(0));
  SteadyPlatform platform;
  platform.time = static_cast<float>((segment_start(segment) + segment_start(segment + 1)) / 2);
  for (int bin = 0; bin <= 10; ++bin) platform.spectrum[bin] = 0.3f + 0.05f * static_cast<float>(bin);
  Show show;
  show.reset(platform);
  show.jump_to_segment(segment);
  for (auto _ : state) {
    show.draw_next_frame(platform);
    benchmark::DoNotOptimize(show.display().cells.chars[0]);
  }
  state.SetLabel("segment " + std::to_string(segment + 1) + " at " + std::to_string(platform.time) + " s");
}
BENCHMARK(BM_segment_frame)->DenseRange(0, segment_count - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexmorine
