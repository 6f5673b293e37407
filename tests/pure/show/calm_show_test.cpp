// The calm show (frame_cycle.h, CalmLight) under a synthetic beat at 6 Hz
// that swings the tint from dark to full light: the flash analyser finds
// seconds over the threshold in the designed show and none, nor any
// extended flashing, in the calm one, at 30 and 60 frames a second; and the
// beat still lights the calm picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flash/console_light.h"
#include "flash/flash_analyser.h"
#include "show/show.h"
#include "show/timeline.h"

namespace vexmorine {
namespace {

constexpr double beat_hertz = 6.0;
constexpr double seconds_drawn = 12.0;

// Every glyph all ink but the blanks (0 and the space): each cell shows its
// foreground whole, which flashes at least as much as any font draws it.
CellGlyphs solid_glyphs() {
  CellGlyphs glyphs;
  glyphs.width = 1;
  glyphs.height = 1;
  glyphs.ink.assign(256, 1);
  glyphs.ink[0] = 0;
  glyphs.ink[' '] = 0;
  return glyphs;
}

// The beat's two states: on, bins 3 to 6 light every colour and bins 7 to
// 10 leave it; off, the other way round.
Spectrum beat_spectrum(bool on) {
  Spectrum spectrum{};
  for (int bin = 3; bin <= 6; ++bin) spectrum[static_cast<std::size_t>(bin)] = on ? 1.0f : 0.1f;
  for (int bin = 7; bin <= 10; ++bin) spectrum[static_cast<std::size_t>(bin)] = on ? 0.2f : 0.6f;
  return spectrum;
}

// Frames at `fps` from `start`, the spectrum beating (or held off), each
// frame's cells handed to the flash analyser; the mean relative luminance
// of the picture is summed.
class BeatPlatform final : public ShowPlatform {
 public:
  BeatPlatform(double start, int fps, bool beating)
      : start_(start), fps_(fps), beating_(beating), light_(solid_glyphs()), analyser_(ConsoleLight::cells, fps) {}

  std::uint32_t read_clock() override { return 0; }
  float read_show_time(float) override {
    ++frame_;
    return static_cast<float>(start_ + seconds());
  }
  const Spectrum& read_spectrum() override {
    const bool on = beating_ && std::fmod(seconds() * beat_hertz, 1.0) < 0.5;
    spectrum_ = beat_spectrum(on);
    return spectrum_;
  }
  PresentResult present_cells(const std::uint8_t* chars, const std::uint16_t* attrs) override {
    light_.convert(chars, attrs, colours_);
    analyser_.add_frame(colours_);
    for (const LinearRgb& colour : colours_) luminance_sum_ += relative_luminance(colour) / ConsoleLight::cells;
    return seconds() + 1.0 / fps_ < seconds_drawn ? PresentResult::keep_going : PresentResult::output_closed;
  }
  int read_key() override { return -1; }
  void set_title(const char*) override {}

  const FlashSummary& finish() {
    analyser_.finish();
    return analyser_.summary();
  }
  double mean_luminance() const { return luminance_sum_ / (frame_ + 1); }

 private:
  double seconds() const { return static_cast<double>(frame_) / fps_; }

  double start_;
  int fps_;
  bool beating_;
  int frame_ = -1;
  Spectrum spectrum_{};
  ConsoleLight light_;
  FlashAnalyser analyser_;
  std::array<LinearRgb, ConsoleLight::cells> colours_{};
  double luminance_sum_ = 0.0;
};

struct CalmCase {
  const char* name;
  int segment;  // from 0
  int fps;
};

void PrintTo(const CalmCase& calm, std::ostream* out) { *out << calm.name; }

// Draws the case's segment from its start for seconds_drawn.
void draw(const CalmCase& calm, bool calm_show, BeatPlatform& platform) {
  Show show;
  show.set_calm(calm_show);
  show.reset(platform);
  show.jump_to_segment(calm.segment);
  while (!show.draw_next_frame(platform)) {
  }
}

class CalmShow : public ::testing::TestWithParam<CalmCase> {};

TEST_P(CalmShow, TheDesignedShowFlashesWithTheBeatAndTheCalmShowDoesNot) {
  const CalmCase& calm = GetParam();
  const double start = segment_start(calm.segment);
  BeatPlatform designed(start, calm.fps, true);
  draw(calm, false, designed);
  EXPECT_GT(designed.finish().luminance.seconds_over, 0);

  BeatPlatform calmed(start, calm.fps, true);
  draw(calm, true, calmed);
  const FlashSummary& summary = calmed.finish();
  EXPECT_EQ(summary.luminance.seconds_over, 0);
  EXPECT_EQ(summary.luminance.extended_failures, 0);
  EXPECT_EQ(summary.red.seconds_over, 0);
  EXPECT_EQ(summary.red.extended_failures, 0);
}

TEST_P(CalmShow, TheBeatStillLightsTheCalmPicture) {
  const CalmCase& calm = GetParam();
  const double start = segment_start(calm.segment);
  BeatPlatform beating(start, calm.fps, true);
  draw(calm, true, beating);
  BeatPlatform held_off(start, calm.fps, false);
  draw(calm, true, held_off);
  EXPECT_GT(beating.mean_luminance(), held_off.mean_luminance() + 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, CalmShow,
    ::testing::Values(CalmCase{"plasma_and_cubes_30_fps", 2, 30}, CalmCase{"plasma_and_cubes_60_fps", 2, 60},
                      CalmCase{"petal_field_30_fps", 12, 30}, CalmCase{"sweeping_plasma_30_fps", 13, 30},
                      CalmCase{"cube_ring_inverted_60_fps", 14, 60}),
    [](const ::testing::TestParamInfo<CalmCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vexmorine
