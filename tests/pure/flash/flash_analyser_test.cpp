#include "flash/flash_analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vexmorine {
namespace {

constexpr int fps = 30;
constexpr int elements = 100;  // a picture of 100 equal elements: 1 % each

constexpr LinearRgb black{0.0f, 0.0f, 0.0f};
constexpr LinearRgb white{1.0f, 1.0f, 1.0f};
constexpr LinearRgb grey(float level) { return {level, level, level}; }

// The colour of `element` at `frame`.
using Picture = std::function<LinearRgb(int frame, int element)>;

struct Analysed {
  FlashSummary summary;
  std::vector<FlashSecond> seconds;  // as they completed, the partial last one included
};

Analysed analyse(int frames, const Picture& picture) {
  FlashAnalyser analyser(elements, fps);
  std::vector<LinearRgb> frame(elements);
  Analysed out;
  for (int index = 0; index < frames; ++index) {
    for (int element = 0; element < elements; ++element)
      frame[static_cast<std::size_t>(element)] = picture(index, element);
    if (analyser.add_frame(frame)) out.seconds.push_back(analyser.last_second());
  }
  if (analyser.finish()) out.seconds.push_back(analyser.last_second());
  out.summary = analyser.summary();
  return out;
}

// A square wave between `low` and `high` at `hertz` over the first
// `flashing` elements for `seconds`, starting low, then one still second;
// the other elements stay `low`.
Picture square_wave(double hertz, double seconds, int flashing, LinearRgb low, LinearRgb high) {
  return [=](int frame, int element) {
    if (element >= flashing || frame >= seconds * fps) return low;
    const auto half_periods = static_cast<long>(std::floor(frame * 2.0 * hertz / fps));
    return half_periods % 2 == 1 ? high : low;
  };
}

int frames_for(double seconds) { return static_cast<int>(std::lround(seconds * fps)); }

struct GeneralFlashCase {
  const char* name;
  double hertz;
  double seconds;
  int flashing_percent;
  LinearRgb low, high;
  int worst_transitions;  // in one second
  bool over;              // a second over the threshold
  bool extended;          // an extended failure
};

void PrintTo(const GeneralFlashCase& c, std::ostream* out) { *out << c.name; }

std::string general_case_name(const ::testing::TestParamInfo<GeneralFlashCase>& info) { return info.param.name; }

class GeneralFlash : public ::testing::TestWithParam<GeneralFlashCase> {};

TEST_P(GeneralFlash, CountsTransitionsAndFailsAsTheThresholdsSay) {
  const GeneralFlashCase& c = GetParam();
  const Analysed result =
      analyse(frames_for(c.seconds + 1.0), square_wave(c.hertz, c.seconds, c.flashing_percent, c.low, c.high));
  const FlashTally& luminance = result.summary.luminance;
  EXPECT_EQ(luminance.worst_transitions, c.worst_transitions);
  EXPECT_EQ(luminance.seconds_over > 0, c.over);
  EXPECT_EQ(luminance.extended_failures, c.extended ? 1 : 0);
  EXPECT_EQ(luminance.frames_failing > 0, c.over || c.extended);
  EXPECT_EQ(result.summary.frames_failing, luminance.frames_failing);  // grey and white are never red
  EXPECT_EQ(result.summary.red.worst_transitions, 0);
  EXPECT_EQ(result.summary.passes(), !c.over && !c.extended);
}

const GeneralFlashCase general_cases[] = {
    {"two_hertz_whole_picture_passes", 2.0, 4.0, 100, black, white, 4, false, false},
    {"three_hertz_whole_picture_passes", 3.0, 4.0, 100, black, white, 6, false, false},
    {"four_hertz_whole_picture_fails", 4.0, 4.0, 100, black, white, 8, true, false},
    {"four_hertz_over_a_fifth_passes", 4.0, 4.0, 20, black, white, 0, false, false},
    {"four_hertz_over_a_quarter_fails", 4.0, 4.0, 25, black, white, 8, true, false},
    {"four_hertz_over_three_tenths_fails", 4.0, 4.0, 30, black, white, 8, true, false},
    {"four_hertz_under_a_tenth_apart_passes", 4.0, 4.0, 100, grey(0.30f), grey(0.38f), 0, false, false},
    {"four_hertz_between_bright_states_passes", 4.0, 4.0, 100, grey(0.85f), white, 0, false, false},
    {"four_hertz_down_to_under_0_8_fails", 4.0, 4.0, 100, grey(0.7f), grey(0.85f), 8, true, false},
    {"two_and_a_half_hertz_for_four_seconds_passes", 2.5, 4.0, 100, black, white, 5, false, false},
    {"two_and_a_half_hertz_for_six_seconds_is_extended", 2.5, 6.0, 100, black, white, 5, false, true},
};
INSTANTIATE_TEST_SUITE_P(SquareWaves, GeneralFlash, ::testing::ValuesIn(general_cases), general_case_name);

// A coarse pattern swapping its halves at 4 Hz: the picture's mean stays,
// but a half goes up while the other goes down, each over a quarter.
TEST(FlashTogether, HalvesSwappingInOppositePhaseFail) {
  const Picture flash = square_wave(4.0, 4.0, 100, black, white);
  const Analysed result = analyse(frames_for(5.0), [&](int frame, int element) {
    const LinearRgb first = flash(frame, element);
    if (element >= 50 || frame >= 4 * fps) return first;
    return first.r == 0.0f ? white : black;
  });
  EXPECT_EQ(result.summary.luminance.worst_transitions, 8);
  EXPECT_GT(result.summary.luminance.seconds_over, 0);
}

// A 4 Hz flash over 40 % whose every change reaches half of it one frame
// and the other half the next: each frame's share is under a quarter.
TEST(FlashTogether, AChangeSpreadOverTwoFramesCountsOnce) {
  const Picture flash = square_wave(4.0, 4.0, 100, black, white);
  const Analysed result = analyse(frames_for(5.0), [&](int frame, int element) {
    if (element >= 40 || frame == 0) return black;
    return flash(element < 20 ? frame : frame - 1, element);
  });
  EXPECT_EQ(result.summary.luminance.worst_transitions, 8);
  EXPECT_GT(result.summary.luminance.seconds_over, 0);
}

// Each tenth of the picture flickers at 6 Hz, a tenth changing every frame
// and as many going up as down: the picture as a whole does not change.
TEST(FlashTogether, CellsTwinklingOutOfStepAreNoPictureTransition) {
  const Analysed result = analyse(frames_for(5.0), [](int frame, int element) {
    const int group = element / 10;  // 0 to 9: 5 to 9 flip with 0 to 4, the other way
    const int flips = (frame + group % 5) / 5 + (group >= 5 ? 1 : 0);
    return flips % 2 == 1 ? white : black;
  });
  EXPECT_EQ(result.summary.luminance.worst_transitions, 0);
  EXPECT_TRUE(result.summary.passes());
}

// The picture brightening quarter after quarter, a tenth of a second apart,
// then darkening the same way, 1.25 times a second: each place flashes 1.25
// times a second; the picture's quarters change 10 times.
TEST(FlashTogether, QuartersChangingInTurnMakeOneFlash) {
  const Analysed result = analyse(frames_for(4.0), [](int frame, int element) {
    const int at = (frame - 3 * (element / 25)) % 24;
    return at >= 0 && at < 12 && frame >= 3 * (element / 25) ? white : black;
  });
  EXPECT_EQ(result.summary.luminance.worst_transitions, 3);
  EXPECT_TRUE(result.summary.passes());
}

struct RedFlashCase {
  const char* name;
  LinearRgb low, high;
  bool red_over;
  bool luminance_over;
};

void PrintTo(const RedFlashCase& c, std::ostream* out) { *out << c.name; }

std::string red_case_name(const ::testing::TestParamInfo<RedFlashCase>& info) { return info.param.name; }

class RedFlash : public ::testing::TestWithParam<RedFlashCase> {};

// Each case flashes at 4 Hz over the whole picture for 4 s.
TEST_P(RedFlash, FailsOnlyOnTransitionsIntoOrOutOfSaturatedRed) {
  const RedFlashCase& c = GetParam();
  const Analysed result = analyse(frames_for(5.0), square_wave(4.0, 4.0, 100, c.low, c.high));
  EXPECT_EQ(result.summary.red.seconds_over > 0, c.red_over);
  EXPECT_EQ(result.summary.luminance.seconds_over > 0, c.luminance_over);
  EXPECT_EQ(result.summary.red.frames_failing > 0, c.red_over);
}

const RedFlashCase red_cases[] = {
    // Relative luminance 0.085: under a general transition, red measure 128.
    {"dark_red_on_black_fails_as_red", black, {0.4f, 0.0f, 0.0f}, true, false},
    {"red_on_grey_of_its_luminance_fails_as_red", grey(0.08504f), {0.4f, 0.0f, 0.0f}, true, false},
    {"bright_red_on_black_fails_as_both", black, {1.0f, 0.0f, 0.0f}, true, true},
    // R / (R + G + B) = 0.77: not saturated, although its red measure moves by 45.
    {"orange_is_not_saturated_red", black, {0.2f, 0.06f, 0.0f}, false, false},
    // Red measure 16: under 20.
    {"faint_red_passes", black, {0.05f, 0.0f, 0.0f}, false, false},
};
INSTANTIATE_TEST_SUITE_P(FourHertz, RedFlash, ::testing::ValuesIn(red_cases), red_case_name);

struct RampCase {
  const char* name;
  double seconds;
  std::function<float(double time)> level;  // the grey level of the whole picture at `time`
  int worst_transitions;
};

void PrintTo(const RampCase& c, std::ostream* out) { *out << c.name; }

std::string ramp_case_name(const ::testing::TestParamInfo<RampCase>& info) { return info.param.name; }

class Ramp : public ::testing::TestWithParam<RampCase> {};

TEST_P(Ramp, IsNoFlash) {
  const RampCase& c = GetParam();
  const Analysed result =
      analyse(frames_for(c.seconds), [&](int frame, int) { return grey(c.level(static_cast<double>(frame) / fps)); });
  EXPECT_EQ(result.summary.luminance.worst_transitions, c.worst_transitions);
  EXPECT_TRUE(result.summary.passes());
}

const RampCase ramp_cases[] = {
    // One transition, counted once although the fade goes on to white.
    {"fade_to_white_over_three_seconds", 5.0, [](double t) { return static_cast<float>(std::min(t / 3.0, 1.0)); }, 1},
    // 0.05 a second never makes 0.1 within one second.
    {"fade_slower_than_a_tenth_a_second", 10.0, [](double t) { return static_cast<float>(0.05 * t); }, 0},
    {"small_steps_two_seconds_apart", 10.0, [](double t) { return static_cast<float>(0.06 * std::floor(t / 2.0)); }, 0},
    // A triangle from black to white and back every 2 s: up at 0.1 s, down
    // at 1.23 s (when under 0.8), up again at 2.1 s: 2 in one second at most.
    {"breathing_every_two_seconds", 10.0,
     [](double t) { return static_cast<float>(1.0 - std::abs(std::fmod(t, 2.0) - 1.0)); }, 2},
};
INSTANTIATE_TEST_SUITE_P(SmoothChanges, Ramp, ::testing::ValuesIn(ramp_cases), ramp_case_name);

// Seconds come out as they complete: 2 s still, 2 s of a 4 Hz flash, 2.5 s
// still; the windows ending in the second still second still hold the flash.
TEST(FlashSeconds, AreReportedAsTheyCompleteWithThePartialLastOneAtTheEnd) {
  const Picture still_flash_still = [](int frame, int element) {
    return frame >= 2 * fps && frame < 4 * fps ? square_wave(4.0, 2.0, 100, black, white)(frame - 2 * fps, element)
                                               : black;
  };
  const Analysed result = analyse(frames_for(6.5), still_flash_still);
  ASSERT_EQ(result.seconds.size(), 7u);
  const bool over[] = {false, false, true, true, true, false, false};
  std::int64_t frames_failing = 0;
  for (std::size_t second = 0; second < result.seconds.size(); ++second) {
    SCOPED_TRACE(::testing::Message() << "second " << second);
    EXPECT_EQ(result.seconds[second].index, static_cast<int>(second));
    EXPECT_EQ(result.seconds[second].frames, second < 6 ? fps : fps / 2);
    EXPECT_EQ(result.seconds[second].luminance.over, over[second]);
    EXPECT_EQ(result.seconds[second].fails(), over[second]);
    EXPECT_EQ(result.seconds[second].frames_failing > 0, over[second]);
    EXPECT_EQ(result.seconds[second].frames_failing, result.seconds[second].luminance.frames_failing);
    frames_failing += result.seconds[second].frames_failing;
  }
  EXPECT_EQ(frames_failing, result.summary.frames_failing);
  EXPECT_EQ(result.summary.seconds, 7);
  EXPECT_EQ(result.summary.frames, frames_for(6.5));
  EXPECT_EQ(result.summary.luminance.seconds_over, 3);
  EXPECT_EQ(result.summary.luminance.worst_second, 3);
  EXPECT_EQ(result.summary.luminance.worst_transitions, 8);
}

TEST(FlashSeconds, FinishAfterACompleteSecondAddsNone) {
  FlashAnalyser analyser(elements, fps);
  const std::vector<LinearRgb> frame(elements, black);
  int completed = 0;
  for (int index = 0; index < fps; ++index) completed += analyser.add_frame(frame) ? 1 : 0;
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(analyser.finish());
  EXPECT_EQ(analyser.summary().seconds, 1);
}

TEST(FlashAnalyser, IgnoresAFrameOfTheWrongSize) {
  FlashAnalyser analyser(elements, fps);
  const std::vector<LinearRgb> short_frame(elements - 1, white);
  const std::vector<std::uint8_t> short_srgb(3 * elements - 1, 255);
  EXPECT_FALSE(analyser.add_frame(short_frame));
  EXPECT_FALSE(analyser.add_frame_srgb(short_srgb));
  EXPECT_EQ(analyser.summary().frames, 0);
}

// The same 4 Hz flash given as 8-bit sRGB: white and black.
TEST(FlashAnalyser, ReadsSrgbFramesAsTheirLinearLight) {
  FlashAnalyser analyser(elements, fps);
  std::vector<std::uint8_t> frame(3 * elements);
  const Picture flash = square_wave(4.0, 4.0, 100, black, white);
  for (int index = 0; index < frames_for(4.0); ++index) {
    const std::uint8_t level = flash(index, 0).r > 0.5f ? 255 : 0;
    std::fill(frame.begin(), frame.end(), level);
    analyser.add_frame_srgb(frame);
  }
  analyser.finish();
  EXPECT_EQ(analyser.summary().luminance.worst_transitions, 8);
  EXPECT_GT(analyser.summary().luminance.seconds_over, 0);
}

struct LuminanceCase {
  const char* name;
  std::uint8_t r, g, b;
  double luminance;
};

void PrintTo(const LuminanceCase& c, std::ostream* out) { *out << c.name; }

std::string luminance_case_name(const ::testing::TestParamInfo<LuminanceCase>& info) { return info.param.name; }

class RelativeLuminance : public ::testing::TestWithParam<LuminanceCase> {};

TEST_P(RelativeLuminance, OfAnSrgbColour) {
  const LuminanceCase& c = GetParam();
  const auto linear = [](std::uint8_t channel) { return static_cast<float>(linear_from_srgb(channel / 255.0)); };
  EXPECT_NEAR(relative_luminance({linear(c.r), linear(c.g), linear(c.b)}), c.luminance, 1e-6);
}

const LuminanceCase luminance_cases[] = {
    {"black", 0, 0, 0, 0.0},
    {"white", 255, 255, 255, 1.0},
    {"grey_128", 128, 128, 128, 0.2158605},
    {"red", 255, 0, 0, 0.2126},
    {"green", 0, 255, 0, 0.7152},
    {"blue", 0, 0, 255, 0.0722},
    // 10 and 11 lie either side of the linear part's end.
    {"grey_10_on_the_straight_part", 10, 10, 10, 0.0030353},
    {"grey_11_on_the_curve", 11, 11, 11, 0.0033465},
};
INSTANTIATE_TEST_SUITE_P(Colours, RelativeLuminance, ::testing::ValuesIn(luminance_cases), luminance_case_name);

}  // namespace
}  // namespace vexmorine
