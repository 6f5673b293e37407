// What the terminal front end sends and how long encoding takes.
//
// BM_encode_show_frames: frames of the real pipeline (30 consecutive frames
// at 60 per second from the middle of each of the 17 segments, with a lively
// synthetic spectrum), encoded with only the changed cells ("changes") or
// with every cell every frame ("every_cell"). Counters: bytes per frame.
//
// BM_recorded_run: the same figures for a whole recorded run, when
// VEXMORINE_BENCH_CELLS names a file written by
//   vexmorine render --music FILE --fps N --cells OUT
// (12000 bytes per frame: 4000 characters, then 4000 little-endian
// attributes). Skipped otherwise.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/colour_table.h"
#include "scripted_platform.h"
#include "show/show.h"
#include "show/timeline.h"
#include "terminal_codec/cell_encoder.h"

namespace vexmorine {
namespace {

const std::vector<Cells>& show_frames() {
  static const std::vector<Cells> frames = [] {
    std::vector<Cells> rendered;
    // A spectrum that breathes with the time so that the tint, and with it
    // the picture, keeps changing.
    testing::ScriptedPlatform platform;
    platform.spectrum_at = [](float time, Spectrum& spectrum) {
      for (int bin = 0; bin <= 10; ++bin) {
        spectrum[static_cast<std::size_t>(bin)] =
            static_cast<float>(0.45 + 0.35 * std::sin(time * (1.3 + 0.4 * bin) + bin));
      }
    };
    for (int segment = 0; segment < segment_count; ++segment) {
      const double middle = (segment_start(segment) + segment_start(segment + 1)) / 2;
      for (int k = 0; k < 30; ++k) platform.times.push_back(static_cast<float>(middle + k / 60.0));
    }
    Show show;
    show.reset(platform);
    for (int segment = 0; segment < segment_count; ++segment) {
      show.jump_to_segment(segment);
      for (int k = 0; k < 30; ++k) {
        show.draw_next_frame(platform);
        rendered.push_back(show.display().cells);
      }
    }
    return rendered;
  }();
  return frames;
}

ColourPath path_of(std::int64_t value) { return value == 0 ? ColourPath::ansi16 : ColourPath::truecolor; }

void BM_encode_show_frames(benchmark::State& state) {
  const std::vector<Cells>& frames = show_frames();
  const ColourPath path = path_of(state.range(0));
  const bool every_cell = state.range(1) != 0;
  CellEncoder encoder(path, true);
  encoder.encode(frames[0].chars, frames[0].attrs);
  std::size_t index = 1, bytes = 0, encoded = 0;
  for (auto _ : state) {
    const Cells& frame = frames[index];
    if (every_cell) encoder.forget_shown_cells();
    const std::string_view out = encoder.encode(frame.chars, frame.attrs);
    benchmark::DoNotOptimize(out.data());
    // The step from the last frame of one segment to the first of the next
    // is not a step of the show: it does not count.
    if (index % 30 != 0) {
      bytes += out.size();
      ++encoded;
    }
    index = (index + 1) % frames.size();
  }
  state.counters["bytes_per_frame"] = encoded > 0 ? static_cast<double>(bytes) / static_cast<double>(encoded) : 0;
  state.SetLabel(std::string(path == ColourPath::ansi16 ? "16 colours" : "24-bit") +
                 (every_cell ? ", every cell" : ", changes only"));
}
BENCHMARK(BM_encode_show_frames)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"truecolor", "every_cell"})
    ->Unit(benchmark::kMicrosecond);

void BM_recorded_run(benchmark::State& state) {
  const char* path_name = std::getenv("VEXMORINE_BENCH_CELLS");
  if (path_name == nullptr) {
    state.SkipWithError("set VEXMORINE_BENCH_CELLS to a file of `vexmorine render --cells`");
    return;
  }
  const ColourPath path = path_of(state.range(0));
  const bool every_cell = state.range(1) != 0;
  double bytes = 0, frames = 0, largest = 0;
  for (auto _ : state) {
    std::FILE* file = std::fopen(path_name, "rb");
    if (file == nullptr) {
      state.SkipWithError("cannot open VEXMORINE_BENCH_CELLS");
      return;
    }
    CellEncoder encoder(path, true);
    Cells frame;
    std::uint8_t attribute_bytes[2 * screen_cells];
    bytes = frames = largest = 0;
    while (std::fread(frame.chars, 1, screen_cells, file) == screen_cells &&
           std::fread(attribute_bytes, 1, sizeof attribute_bytes, file) == sizeof attribute_bytes) {
      for (int cell = 0; cell < screen_cells; ++cell) {
        frame.attrs[cell] = static_cast<std::uint16_t>(attribute_bytes[2 * cell] | attribute_bytes[2 * cell + 1] << 8);
      }
      if (every_cell) encoder.forget_shown_cells();
      const double size = static_cast<double>(encoder.encode(frame.chars, frame.attrs).size());
      bytes += size;
      largest = std::max(largest, size);
      ++frames;
    }
    std::fclose(file);
  }
  state.counters["frames"] = frames;
  state.counters["bytes_per_frame"] = frames > 0 ? bytes / frames : 0;
  state.counters["largest_frame"] = largest;
  state.SetLabel(std::string(path == ColourPath::ansi16 ? "16 colours" : "24-bit") +
                 (every_cell ? ", every cell" : ", changes only"));
}
BENCHMARK(BM_recorded_run)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"truecolor", "every_cell"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexmorine
