// Costs of the picture pipeline's building blocks: the start-up colour table,
// one resolve of a full canvas, and cube-sized triangles.
#include <benchmark/benchmark.h>

#include <memory>

#include "display/colour_table.h"
#include "display/frame_buffers.h"
#include "render3d/rasteriser.h"
#include "render3d/triangle_mesh.h"

namespace vexmorine {
namespace {

void BM_build_colour_table(benchmark::State& state) {
  const auto table = std::make_unique<ColourTable>();
  for (auto _ : state) {
    build_colour_table(*table);
    benchmark::DoNotOptimize(table->ratio[12345]);
  }
}
BENCHMARK(BM_build_colour_table)->Unit(benchmark::kMillisecond);

// A full canvas of varied in-range colours, resolved in mode 0.
void BM_resolve_frame(benchmark::State& state) {
  const ColourTable& table = colour_table();
  const auto frame = std::make_unique<Frame>();
  const auto display = std::make_unique<DisplayState>();
  clear_frame_buffers(*frame);
  for (auto _ : state) {
    state.PauseTiming();
    for (int x = 0; x < screen_columns; ++x) {
      for (int y = 0; y < screen_rows; ++y) {
        frame->canvas[x][y] = {static_cast<float>(x) / 80, static_cast<float>(y) / 50, static_cast<float>(x + y) / 130};
      }
    }
    state.ResumeTiming();
    resolve_frame(*frame, *display, table, GlyphMode::dots);
  }
}
BENCHMARK(BM_resolve_frame)->Unit(benchmark::kMicrosecond);

// The twelve triangles of a cube of half-edge 10, as the cube scenes draw it.
void BM_draw_cube_triangles(benchmark::State& state) {
  const auto frame = std::make_unique<Frame>();
  clear_frame_buffers(*frame);
  const Camera camera{scene_light, 100};
  for (auto _ : state) {
    for (Triangle t : unit_cube) {
      for (Vec3& v : t.vertex) v = {v.x * 10 + 0.3f, v.y * 10 - 0.2f, v.z * 10 + 0.1f};
      draw_triangle(*frame, camera, t, 0, 1, 1);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_draw_cube_triangles)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vexmorine
