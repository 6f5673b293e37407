#include "analysis/track_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/spectrum_analyser.h"
#include "test_signals.h"

namespace vexmorine {
namespace {

testing::Signal music_at(double scale, int rate = analysis_rate) { return testing::band_music(scale, rate); }

struct ReplayGainText {
  const char* text;
  std::optional<double> decibels;
};

TEST(TrackLevel, ReadsReplayGainValues) {
  const ReplayGainText cases[] = {
      {"-7.32 dB", -7.32},
      {"+3.5 dB", 3.5},
      {"0.00 dB", 0.0},
      {" -1.5dB ", -1.5},
      {"2 db", 2.0},
      {"-4.25", -4.25},
      {"", std::nullopt},
      {"dB", std::nullopt},
      {"loud", std::nullopt},
      {"-3 dBA", std::nullopt},
      {"1e3 dB", std::nullopt},
      {"nan dB", std::nullopt},
      {"+-2 dB", std::nullopt},
  };
  for (const auto& [text, decibels] : cases) {
    EXPECT_EQ(parse_replaygain_db(text), decibels) << '"' << text << '"';
  }
}

// Opus gains: Q7.8 dB towards -23 LUFS, 5 dB below the ReplayGain reference.
TEST(TrackLevel, ReadsR128GainValues) {
  const ReplayGainText cases[] = {
      {"-1280", 0.0},
      {"0", 5.0},
      {"512", 7.0},
      {"-32768", -123.0},
      {"32768", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
      {"-7 dB", std::nullopt},
  };
  for (const auto& [text, decibels] : cases) {
    EXPECT_EQ(parse_r128_gain_db(text), decibels) << '"' << text << '"';
  }
}

// The measured gain brings the band level to its target, within its bounds;
// a silent track keeps gain 1.
TEST(TrackLevel, MeasuredGainMeetsTheTargetWithinBounds) {
  EXPECT_NEAR(measured_gain_db(band_level_target), 0.0, 1e-12);
  EXPECT_NEAR(measured_gain_db(band_level_target / 10), 20.0, 1e-12);
  EXPECT_NEAR(measured_gain_db(band_level_target * 2), -6.0206, 1e-4);
  EXPECT_EQ(measured_gain_db(1e-5), highest_track_gain_db);
  EXPECT_EQ(measured_gain_db(100.0), lowest_track_gain_db);
  EXPECT_EQ(measured_gain_db(0.0), 0.0);
  EXPECT_EQ(measured_gain_db(std::nan("")), 0.0);
}

// The band level of the same samples at two levels differs by the level, so
// the measured gains make up for it exactly.
TEST(TrackLevel, BandLevelFollowsTheSamplesLevel) {
  SpectrumAnalyser analyser;
  std::vector<float> window(analysis_window);
  BandLevelMeter quiet, loud;
  const testing::Signal music = music_at(1.0);
  Spectrum spectrum{};
  for (long start = 0; start < 20 * analysis_window; start += analysis_window) {
    for (int i = 0; i < analysis_window; ++i) window[i] = 0.01f * music(0, start + i);
    analyser.compute(window, spectrum);
    quiet.add(spectrum);
    for (float& sample : window) sample *= 10.0f;
    analyser.compute(window, spectrum);
    loud.add(spectrum);
  }
  EXPECT_EQ(quiet.windows(), 20);
  EXPECT_NEAR(loud.level() / quiet.level(), 10.0, 1e-4);
  EXPECT_NEAR(measured_gain_db(quiet.level()) - measured_gain_db(loud.level()), 20.0, 1e-4);
}

}  // namespace
}  // namespace vexmorine
