// The cost of one frame of the web page's show (web_show.h: the segment's
// steps, the tint, the resolve and the 640 x 400 picture), built natively:
// the counterpart of the page's window.vexmorine.segmentCosts(), which runs
// the same loop in WebAssembly, so the two give the ratio of wasm to native.
// Each segment at its middle time with a steady spectrum (bins 0 to 10 at
// 0.3 + 0.05 k).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "show/timeline.h"
#include "web/web_show.h"

namespace vexmorine {
namespace {

std::vector<std::uint8_t> read_font() {
  // The page's font: Uni2-VGA8 decompressed (build/web/font.psf).
  std::vector<std::uint8_t> bytes;
  if (std::FILE* file = std::fopen(VEXMORINE_WEB_FONT, "rb")) {
    int byte;
    while ((byte = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(byte));
    std::fclose(file);
  }
  return bytes;
}

void BM_web_segment_frame(benchmark::State& state) {
  const int segment = static_cast<int>(state.range(0));
  const float t = static_cast<float>((segment_start(segment) + segment_start(segment + 1)) / 2);
  WebShow show;
  std::string error;
  if (!show.load_font(read_font(), error)) {
    state.SkipWithError(("no font at " VEXMORINE_WEB_FONT ": " + error).c_str());
    return;
  }
  show.start(0);
  for (int bin = 0; bin <= 10; ++bin) show.spectrum()[bin] = 0.3f + 0.05f * static_cast<float>(bin);
  for (auto _ : state) {
    show.jump_to_segment(segment);
    show.draw_frame(t, 0);
    benchmark::DoNotOptimize(show.pixels()[0]);
  }
  state.SetLabel("segment " + std::to_string(segment + 1));
}
BENCHMARK(BM_web_segment_frame)->DenseRange(0, segment_count - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexmorine
