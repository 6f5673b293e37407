// The flash check's cost per frame: the console picture turned into one
// linear-light colour per cell (ConsoleLight), then the analyser's frame
// (FlashAnalyser::add_frame), on frames the show draws. A whole show at
// 30 fps is about 14130 frames: multiply to compare with a render's time.
//
// The frames: 30 consecutive frames (one second at 30 fps) from the middle of
// each of the 17 segments, with a spectrum that pulses at 4 Hz, so that the
// picture changes as it does with music; played over and over.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "flash/console_light.h"
#include "show/show.h"
#include "show/timeline.h"

namespace vexmorine {
namespace {

constexpr int fps = 30;

struct ConsoleFrame {
  std::vector<std::uint8_t> chars;
  std::vector<std::uint16_t> attrs;
};

class RecordingPlatform final : public ShowPlatform {
 public:
  float time = 0;
  Spectrum spectrum{};
  std::vector<ConsoleFrame> frames;

  std::uint32_t read_clock() override { return 0; }
  float read_show_time(float) override { return time; }
  const Spectrum& read_spectrum() override { return spectrum; }
  PresentResult present_cells(const std::uint8_t* chars, const std::uint16_t* attrs) override {
    frames.push_back({{chars, chars + screen_cells}, {attrs, attrs + screen_cells}});
    return PresentResult::keep_going;
  }
  int read_key() override { return -1; }
  void set_title(const char*) override {}
};

const std::vector<ConsoleFrame>& show_frames() {
  static const std::vector<ConsoleFrame> frames = [] {
    RecordingPlatform platform;
    for (int segment = 0; segment < segment_count; ++segment) {
      Show show;
      show.reset(platform);
      show.jump_to_segment(segment);
      const double middle = (segment_start(segment) + segment_start(segment + 1)) / 2;
      for (int frame = 0; frame < fps; ++frame) {
        platform.time = static_cast<float>(middle + static_cast<double>(frame) / fps);
        const float pulse = 0.5f + 0.4f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 4.0 * frame / fps));
        for (int bin = 0; bin <= 10; ++bin) platform.spectrum[bin] = pulse * (0.4f + 0.05f * static_cast<float>(bin));
        show.draw_next_frame(platform);
      }
    }
    return platform.frames;
  }();
  return frames;
}

// 8 x 8 glyphs whose ink grows with the byte: the cost per frame does not
// depend on the glyphs' shapes, only on the cells.
CellGlyphs synthetic_glyphs() {
  CellGlyphs glyphs;
  glyphs.width = 8;
  glyphs.height = 8;
  glyphs.ink.assign(256 * 64, 0);
  for (std::size_t byte = 0; byte < 256; ++byte) {
    for (std::size_t pixel = 0; pixel < byte % 65; ++pixel) glyphs.ink[byte * 64 + pixel] = 1;
  }
  return glyphs;
}

// Cells to colours to the analyser: what vexmorine_flash_check does per frame.
void BM_flash_check_frame(benchmark::State& state) {
  const std::vector<ConsoleFrame>& frames = show_frames();
  const ConsoleLight light(synthetic_glyphs());
  FlashAnalyser analyser(ConsoleLight::cells, fps);
  std::vector<LinearRgb> colours(ConsoleLight::cells);
  std::size_t next = 0;
  for (auto _ : state) {
    const ConsoleFrame& frame = frames[next];
    next = (next + 1) % frames.size();
    light.convert(frame.chars.data(), frame.attrs.data(), std::span<LinearRgb, ConsoleLight::cells>(colours));
    benchmark::DoNotOptimize(analyser.add_frame(colours));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("frames of the show, 4000 cells");
}
BENCHMARK(BM_flash_check_frame)->Unit(benchmark::kMicrosecond);

// The analyser alone, on the same frames already in linear light.
void BM_flash_analyser_frame(benchmark::State& state) {
  const std::vector<ConsoleFrame>& frames = show_frames();
  const ConsoleLight light(synthetic_glyphs());
  std::vector<std::vector<LinearRgb>> colours(frames.size(), std::vector<LinearRgb>(ConsoleLight::cells));
  for (std::size_t index = 0; index < frames.size(); ++index) {
    light.convert(frames[index].chars.data(), frames[index].attrs.data(),
                  std::span<LinearRgb, ConsoleLight::cells>(colours[index]));
  }
  FlashAnalyser analyser(ConsoleLight::cells, fps);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(analyser.add_frame(colours[next]));
    next = (next + 1) % colours.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_flash_analyser_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexmorine
