// vexmorine_flash_segments: the flash analyser's verdict on a rendered
// show, per segment of the designed timeline.
//
//   vexmorine_flash_segments --cells FILE --fps N [--font 8x8|8x16|PATH]
//
// The frames are those of `vexmorine render --fps N --cells FILE` from the
// show's start; the cells are taken as the font draws them (console_light.h,
// default 8x16). Prints per segment the seconds over the threshold and the
// seconds failing by extended flashing (luminance or red), then the whole
// show's summary. A second belongs to the segment in which it starts.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "capture/font_file.h"
#include "flash/console_light.h"
#include "flash/flash_analyser.h"
#include "show/timeline.h"

namespace {

using vexmorine::FlashSecond;
using vexmorine::segment_count;

struct SegmentFlashes {
  int seconds = 0;
  int over = 0;
  int extended = 0;
};

int segment_of(double seconds) {
  for (int s = 0; s < segment_count; ++s) {
    if (seconds < vexmorine::show_segments[s].end_time) return s;
  }
  return segment_count - 1;
}

void count(const FlashSecond& second, std::array<SegmentFlashes, segment_count>& segments) {
  SegmentFlashes& segment = segments[static_cast<std::size_t>(segment_of(second.index))];
  ++segment.seconds;
  segment.over += second.luminance.over || second.red.over ? 1 : 0;
  segment.extended += second.luminance.extended || second.red.extended ? 1 : 0;
}

int usage() {
  std::fprintf(stderr, "usage: vexmorine_flash_segments --cells FILE --fps N [--font 8x8|8x16|PATH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cells;
  std::string font_name = "8x16";
  int fps = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--cells") {
      cells = argv[i + 1];
    } else if (option == "--fps") {
      fps = std::atoi(argv[i + 1]);
    } else if (option == "--font") {
      font_name = argv[i + 1];
    } else {
      return usage();
    }
  }
  if (cells.empty() || fps < 1 || argc % 2 == 0) return usage();
  vexmorine::PsfFont font;
  std::string error;
  if (!vexmorine::load_font_file(vexmorine::font_path_for(font_name), font, error)) {
    std::fprintf(stderr, "vexmorine_flash_segments: %s\n", error.c_str());
    return 1;
  }
  const vexmorine::ConsoleLight light(vexmorine::build_cell_glyphs(font));
  constexpr int cells_per_frame = vexmorine::ConsoleLight::cells;
  vexmorine::FlashAnalyser analyser(cells_per_frame, fps);
  std::ifstream frames(cells, std::ios::binary);
  std::vector<std::uint8_t> frame(3 * cells_per_frame);
  std::vector<std::uint16_t> attributes(cells_per_frame);
  std::vector<vexmorine::LinearRgb> colours(cells_per_frame);
  std::array<SegmentFlashes, segment_count> segments{};
  while (frames.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
    for (std::size_t cell = 0; cell < attributes.size(); ++cell) {
      const std::size_t at = cells_per_frame + 2 * cell;
      attributes[cell] = static_cast<std::uint16_t>(frame[at] | frame[at + 1] << 8);
    }
    light.convert(frame.data(), attributes.data(), std::span<vexmorine::LinearRgb, cells_per_frame>(colours));
    if (analyser.add_frame(colours)) count(analyser.last_second(), segments);
  }
  if (analyser.finish()) count(analyser.last_second(), segments);
  std::printf("| segment | seconds | over the threshold | extended |\n|---|---|---|---|\n");
  for (int s = 0; s < segment_count; ++s) {
    const SegmentFlashes& segment = segments[static_cast<std::size_t>(s)];
    std::printf("| %d | %d | %d | %d |\n", s + 1, segment.seconds, segment.over, segment.extended);
  }
  const vexmorine::FlashSummary& summary = analyser.summary();
  std::printf(
      "All: %d s, luminance %d s over, %d extended, worst %d at %d s; red %d s over, %d extended; "
      "%.1f %% of frames failing\n",
      summary.seconds, summary.luminance.seconds_over, summary.luminance.extended_failures,
      summary.luminance.worst_transitions, summary.luminance.worst_second, summary.red.seconds_over,
      summary.red.extended_failures, 100.0 * summary.share_failing(summary.frames_failing));
  return summary.passes() ? 0 : 1;
}
