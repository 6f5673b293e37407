// The cost of one whole headless frame (the segment's scenes, the spectrum
// tint, the resolve) at a representative time in each of the 17 segments.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "display/colour_table.h"
#include "display/frame_buffers.h"
#include "show/frame_cycle.h"
#include "show/timeline.h"

namespace vexmorine {
namespace {

void BM_segment_frame(benchmark::State& state) {
  const int segment = static_cast<int>(state.range(0));
  const double start = segment == 0 ? 0 : show_segments[segment - 1].end_time;
  const float t = static_cast<float>((start + show_segments[segment].end_time) / 2);
  // A steady, lively spectrum; no clock, keyboard or console.
  FixedSpectrum source;
  for (int bin = 0; bin <= 10; ++bin) source.spectrum[bin] = 0.3f + 0.05f * static_cast<float>(bin);
  const auto frame = std::make_unique<Frame>();
  const auto display = std::make_unique<DisplayState>();
  const ColourTable& table = colour_table();
  clear_frame_buffers(*frame);
  float beat_level = 0;
  for (auto _ : state) {
    beat_level = next_beat_level(beat_level, source.read_spectrum());
    draw_segment(show_segments[segment], *frame, Moment{t, beat_level, source});
    tint_by_spectrum(*frame, source.read_spectrum());
    resolve_frame(*frame, *display, table, show_segments[segment].mode);
    benchmark::DoNotOptimize(display->cells.chars[0]);
  }
  state.SetLabel("segment " + std::to_string(segment + 1) + " at " + std::to_string(t) + " s");
}
BENCHMARK(BM_segment_frame)->DenseRange(0, segment_count - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexmorine
