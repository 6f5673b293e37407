// What the calm show (--calm, frame_cycle.h: CalmLight) adds to the frame
// step: the whole show at 30 frames a second, its show time advancing a
// frame at a time and a beat at 2 Hz in the spectrum, drawn as designed
// (argument 0) and calm (argument 1) in the same run, so that the two
// times compare on one machine under one load. The calm show's cost is
// the ratio of the two, less one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "show/show.h"
#include "show/timeline.h"

namespace vexmorine {
namespace {

constexpr double frames_per_second = 30.0;
constexpr double beat_seconds = 0.5;  // a beat at 2 Hz, each lasting a tenth of a second
constexpr double beat_length = 0.1;

// Show time and spectrum set by the benchmark before each frame; no clock,
// keyboard or console.
class BeatPlatform final : public ShowPlatform {
 public:
  float time = 0;
  Spectrum spectrum{};

  std::uint32_t read_clock() override { return 0; }
  float read_show_time(float) override { return time; }
  const Spectrum& read_spectrum() override { return spectrum; }
  PresentResult present_cells(const std::uint8_t*, const std::uint16_t*) override { return PresentResult::keep_going; }
  int read_key() override { return -1; }
  void set_title(const char*) override {}

  void set_moment(long frame) {
    const double seconds = static_cast<double>(frame) / frames_per_second;
    time = static_cast<float>(seconds);
    const bool beat = std::fmod(seconds, beat_seconds) < beat_length;
    for (int bin = 0; bin <= 10; ++bin) {
      spectrum[bin] = 0.3f + 0.05f * static_cast<float>(bin) + (beat ? 0.3f : 0.0f);
    }
  }
};

void BM_show_frame_calm(benchmark::State& state) {
  const bool calm = state.range(0) != 0;
  const auto frames_in_show = static_cast<long>(show_length * frames_per_second);
  BeatPlatform platform;
  Show show;
  show.set_calm(calm);
  long frame = 0;
  platform.set_moment(frame);
  show.reset(platform);
  for (auto _ : state) {
    show.draw_next_frame(platform);
    benchmark::DoNotOptimize(show.display().cells.chars[0]);
    // Over the whole show, then from its start again.
    if (++frame == frames_in_show) {
      frame = 0;
      platform.set_moment(frame);
      show.reset(platform);
    }
    platform.set_moment(frame);
  }
  state.SetLabel(calm ? "calm" : "designed");
}
BENCHMARK(BM_show_frame_calm)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace
}  // namespace vexmorine
