// The capture pipeline per frame: drawing the cells as pixels, turning them
// into yuv420p and H.264 (x264 at the default quality), and a PNG. The frame
// is a busy one: every cell a different glyph and colour pair.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "capture/font_file.h"
#include "capture/png_image.h"
#include "capture/video_writer.h"
#include "glyphs/cell_picture.h"

namespace vexmorine {
namespace {

struct BusyFrame {
  std::uint8_t chars[4000];
  std::uint16_t attrs[4000];
  BusyFrame() {
    const std::uint8_t glyphs[] = {0x20, 0xF9, 0xFA, 0xFB, 0xFD, 0xFE, 0xB0, 0xB1, 0xB2};
    for (int cell = 0; cell < 4000; ++cell) {
      chars[cell] = glyphs[(cell * 7) % 9];
      attrs[cell] = static_cast<std::uint16_t>((cell * 13) % 256);
    }
  }
};

CellGlyphs load_glyphs() {
  PsfFont font;
  std::string error;
  if (!load_font_file(font_path_for("8x8"), font, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  return build_cell_glyphs(font);
}

void BM_DrawCells(benchmark::State& state) {
  const CellGlyphs glyphs = load_glyphs();
  const CellPicture picture(glyphs, static_cast<int>(state.range(0)));
  const BusyFrame frame;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture.width()) * picture.height() * 3);
  for (auto _ : state) {
    picture.draw(frame.chars, frame.attrs, rgb.data());
    benchmark::DoNotOptimize(rgb.data());
  }
}
BENCHMARK(BM_DrawCells)->Arg(1)->Arg(2);

void BM_EncodePng(benchmark::State& state) {
  const CellGlyphs glyphs = load_glyphs();
  const CellPicture picture(glyphs, 1);
  const BusyFrame frame;
  std::vector<std::uint8_t> rgb(640 * 400 * 3), png;
  picture.draw(frame.chars, frame.attrs, rgb.data());
  std::string error;
  for (auto _ : state) encode_png(rgb.data(), 640, 400, png, error);
}
BENCHMARK(BM_EncodePng);

// Whole-frame video encoding of alternating busy frames into a scratch file;
// x264 runs its own threads, so this is wall time per frame.
void BM_EncodeVideoFrame(benchmark::State& state) {
  const CellGlyphs glyphs = load_glyphs();
  const CellPicture picture(glyphs, 1);
  BusyFrame frames[2];
  for (int cell = 0; cell < 4000; ++cell)
    frames[1].attrs[cell] = static_cast<std::uint16_t>(frames[0].attrs[(cell + 1) % 4000]);
  std::vector<std::uint8_t> rgb[2] = {std::vector<std::uint8_t>(640 * 400 * 3),
                                      std::vector<std::uint8_t>(640 * 400 * 3)};
  for (int i = 0; i < 2; ++i) picture.draw(frames[i].chars, frames[i].attrs, rgb[i].data());
  char path[] = "/tmp/vexmorine_bench_XXXXXX";
  const int fd = ::mkstemp(path);
  ::unlink(path);
  VideoWriter writer;
  VideoSettings settings;
  std::string error;
  if (fd < 0 || !writer.open(fd, VideoContainer::mp4, settings, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  int k = 0;
  for (auto _ : state) writer.write_frame(rgb[k++ % 2].data(), error);
  writer.finish(error);
  ::close(fd);
}
BENCHMARK(BM_EncodeVideoFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexmorine
