// The cost of one whole headless frame (the segment's scenes, the spectrum
// tint, the resolve) at a representative time in each of the 17 segments.
#include <benchmark/benchmark.h>

#include <string>

#include "app/frame_cycle.h"
#include "app/show_platform.h"
#include "app/timeline.h"
#include "display/frame_buffers.h"

namespace vexmorine {
namespace {

// A steady, lively spectrum; no clock, keyboard or console.
class BenchPlatform final : public ShowPlatform {
 public:
  BenchPlatform() {
    for (int bin = 0; bin <= 10; ++bin) spectrum_[bin] = 0.3f + 0.05f * static_cast<float>(bin);
  }
  std::uint32_t read_clock() override { return 0; }
  const Spectrum& read_spectrum() override { return spectrum_; }
  PresentResult present_cells(const std::uint8_t*, const std::uint16_t*) override { return PresentResult::keep_going; }
  int read_key() override { return -1; }
  void set_title(const char*) override {}

 private:
  Spectrum spectrum_{};
};

void BM_segment_frame(benchmark::State& state) {
  const int segment = static_cast<int>(state.range(0));
  const double start = segment == 0 ? 0 : show_segments[segment - 1].end_time;
  const float t = static_cast<float>((start + show_segments[segment].end_time) / 2);
  BenchPlatform platform;
  prepare_show();
  attach_platform(&platform);
  for (auto _ : state) {
    update_beat(read_spectrum());
    show_segments[segment].draw(t);
    tint_by_spectrum(read_spectrum());
    resolve_frame(show_segments[segment].mode);
    benchmark::DoNotOptimize(cell_chars[0]);
  }
  attach_platform(nullptr);
  state.SetLabel("segment " + std::to_string(segment + 1) + " at " + std::to_string(t) + " s");
}
BENCHMARK(BM_segment_frame)->DenseRange(0, segment_count - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexmorine
