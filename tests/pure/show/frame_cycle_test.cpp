/*
 * Checks the show's per-frame helpers: smoothing a beat level from two spectrum bins, tinting the
 * canvas channel by channel from spectrum factors, and turning a millisecond clock reading into
 * show seconds.
 */
#include "show/frame_cycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "display/frame_buffers.h"
#include "show/show_platform.h"

namespace vexmorine {
namespace {

TEST(FrameCycle, BeatLevelIsSmoothedDifferenceOfBinsFiveAndTen) {
  Spectrum spectrum{};
  spectrum[5] = 0.5f;
  spectrum[10] = 0.1f;
  // From zero, the expected values follow level*0.8 + 0.1*(bin5 - bin10): 0.1*0.4 = 0.04, then
  // 0.032 + 0.04 = 0.072, and with silence 0.072*0.8 = 0.0576.
  float beat_level = next_beat_level(0, spectrum);
  EXPECT_FLOAT_EQ(beat_level, 0.04f);
  beat_level = next_beat_level(beat_level, spectrum);
  EXPECT_FLOAT_EQ(beat_level, 0.072f);
  EXPECT_FLOAT_EQ(next_beat_level(beat_level, Spectrum{}), 0.0576f);
}

TEST(FrameCycle, TintScalesEachChannelBySpectrumFactors) {
  Spectrum spectrum{};
  spectrum[6] = 0.5f;  // red factor (1 - 0.5) * 0.5
  spectrum[7] = 0.5f;
  spectrum[5] = 0.8f;  // green factor 0.8
  spectrum[4] = 1.0f;  // blue factor (1 - 0.5) * 1
  spectrum[10] = 0.5f;
  const SpectrumTint tint = spectrum_tint(spectrum);
  EXPECT_DOUBLE_EQ(tint.red, 0.25);
  EXPECT_NEAR(tint.green, 0.8, 1e-7);
  EXPECT_DOUBLE_EQ(tint.blue, 0.5);

  const auto frame = std::make_unique<Frame>();
  auto& canvas = frame->canvas;
  // Blue 2 times its factor 0.5 gives 1.0, while red 1 and green 1 simply take their factors.
  canvas[79][49] = {1, 1, 2};
  canvas[80][20] = {1, 1, 1};
  tint_by_spectrum(*frame, spectrum);
  EXPECT_FLOAT_EQ(canvas[79][49].r, 0.25f);
  EXPECT_FLOAT_EQ(canvas[79][49].g, 0.8f);
  EXPECT_FLOAT_EQ(canvas[79][49].b, 1.0f);
  EXPECT_EQ(canvas[80][20].r, 1.0f);  // the hidden column is never tinted

  tint_by_spectrum(*frame, Spectrum{});  // silence: black
  EXPECT_EQ(canvas[79][49].g, 0.0f);
}

TEST(FrameCycle, ShowTimeFromClockKeepsMilliseconds) {
  // The second argument is subtracted before converting: (472000 - 1000) ms gives 471 s.
  EXPECT_FLOAT_EQ(show_time_from_clock(9230, 0), 9.23f);
  EXPECT_FLOAT_EQ(show_time_from_clock(471000 + 1000, 1000), 471.0f);
}

}  // namespace
}  // namespace vexmorine
