// What the calm show (--calm, frame_cycle.h: CalmLight) adds to the frame
// step: the whole show at 30 frames a second, its show time advancing a
// frame at a time and a beat at 2 Hz in the spectrum, drawn as designed
// (argument 0) and calm (argument 1) in the same run, so that the two
// times compare on one machine under one load. The calm show's cost is
// the ratio of the two, less one.
#include <benchmark/benchmark.h>

#include <cmath>

#include "show/show.h"
#include "show/timeline.h"
#include "steady_platform.h"

namespace vexmorine {
namespace {

constexpr double frames_per_second = 30.0;
constexpr double beat_seconds = 0.5;  // a beat at 2 Hz, each lasting a tenth of a second
constexpr double beat_length = 0.1;

// The show time of frame `frame` at 30 frames a second, and a spectrum with
// a beat at 2 Hz.
void set_moment(SteadyPlatform& platform, long frame) {
  const double seconds = static_cast<double>(frame) / frames_per_second;
  platform.time = static_cast<float>(seconds);
  const bool beat = std::fmod(seconds, beat_seconds) < beat_length;
  for (int bin = 0; bin <= 10; ++bin) {
    platform.spectrum[bin] = 0.3f + 0.05f * static_cast<float>(bin) + (beat ? 0.3f : 0.0f);
  }
}

void BM_show_frame_calm(benchmark::State& state) {
  const bool calm = state.range(0) != 0;
  const auto frames_in_show = static_cast<long>(show_length * frames_per_second);
  SteadyPlatform platform;
  Show show;
  show.set_calm(calm);
  long frame = 0;
  set_moment(platform, frame);
  show.reset(platform);
  for (auto _ : state) {
    show.draw_next_frame(platform);
    benchmark::DoNotOptimize(show.display().cells.chars[0]);
    // Over the whole show, then from its start again.
    if (++frame == frames_in_show) {
      frame = 0;
      set_moment(platform, frame);
      show.reset(platform);
    }
    set_moment(platform, frame);
  }
  state.SetLabel(calm ? "calm" : "designed");
}
BENCHMARK(BM_show_frame_calm)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace
}  // namespace vexmorine
