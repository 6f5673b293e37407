#include "decoding/track_level_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/spectrum_analyser.h"
#include "decoding/music_analyser.h"
#include "fixtures.h"

namespace vexmorine {
namespace {

using testing::TemporaryDirectory;

testing::Signal music_at(double scale, int rate = analysis_rate) { return testing::band_music(scale, rate); }

double decibels_to_factor(double decibels) { return std::pow(10.0, decibels / 20.0); }

// The same music mastered at -6, -20 and -34 dBFS gives the same spectrum
// once each file's own level is applied, up to the clamp to 1 and the coding
// noise of Vorbis (a few per cent, most at -34 dBFS).
TEST(TrackLevel, SameMusicAtAnyLevelGivesTheSameSpectrum) {
  TemporaryDirectory directory;
  const double levels_dbfs[] = {-20.0, -6.0, -34.0};
  std::vector<std::vector<float>> spectra;
  for (const double dbfs : levels_dbfs) {
    const std::string path = directory.file("music" + std::to_string(static_cast<int>(-dbfs)) + ".ogg");
    ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 2.0, music_at(decibels_to_factor(dbfs))));
    const TrackLevel level = find_track_level(path);
    EXPECT_EQ(level.source, TrackLevel::Source::measured) << dbfs;
    MusicAnalyser analyser;
    analyser.set_level({level.gain_db, default_level_knob});
    std::string reason;
    ASSERT_TRUE(analyser.open(path, reason)) << reason;
    std::vector<float> values;
    for (int step = 1; step < 20; ++step) {
      const Spectrum& spectrum = analyser.spectrum_at(0.1 * step);
      values.insert(values.end(), spectrum.begin(), spectrum.begin() + 16);
    }
    spectra.push_back(values);
  }
  // The level brings the music up to where the show reads it.
  float loudest = 0.0f;
  for (const float value : spectra[0]) loudest = std::max(loudest, value);
  EXPECT_GT(loudest, 0.5f);
  for (std::size_t level = 1; level < spectra.size(); ++level) {
    for (std::size_t i = 0; i < spectra[0].size(); ++i) {
      EXPECT_NEAR(spectra[level][i], spectra[0][i], 0.02f + 0.03f * spectra[0][i])
          << levels_dbfs[level] << " dBFS, time " << 0.1 * static_cast<double>(i / 16 + 1) << " s, bin " << i % 16;
    }
  }
}

// The pass over a file at another rate interpolates to 44100 Hz: the same
// music at 22050, 44100 and 48000 Hz measures the same.
TEST(TrackLevel, FileRateDoesNotChangeTheLevel) {
  TemporaryDirectory directory;
  std::vector<double> levels;
  for (const int rate : {44100, 48000, 22050}) {
    const std::string path = directory.file("music" + std::to_string(rate) + ".ogg");
    ASSERT_TRUE(testing::write_fixture(path, rate, 2, 2.0, music_at(0.1, rate)));
    levels.push_back(find_track_level(path).band_level);
  }
  EXPECT_GT(levels[0], 0.0);
  for (const double level : levels) EXPECT_NEAR(20 * std::log10(level / levels[0]), 0.0, 0.1) << level;
}

// A REPLAYGAIN_TRACK_GAIN comment decides the level instead of a measurement;
// a comment that is not a gain is ignored.
TEST(TrackLevel, ReplayGainCommentIsHonoured) {
  TemporaryDirectory directory;
  const testing::Signal music = music_at(decibels_to_factor(-20.0));
  const struct {
    std::vector<std::string> comments;
    TrackLevel::Source source;
    double gain_db;  // NAN: measured
  } cases[] = {
      {{"REPLAYGAIN_TRACK_GAIN=-6.00 dB"}, TrackLevel::Source::replaygain, replaygain_reference_gain_db - 6.0},
      {{"ARTIST=x", "replaygain_track_gain=+3.50 dB"},
       TrackLevel::Source::replaygain,
       replaygain_reference_gain_db + 3.5},
      {{"REPLAYGAIN_TRACK_GAIN=loud"}, TrackLevel::Source::measured, NAN},
      {{"REPLAYGAIN_ALBUM_GAIN=-6.00 dB"}, TrackLevel::Source::measured, NAN},
  };
  const std::string plain = directory.file("plain.ogg");
  ASSERT_TRUE(testing::write_fixture(plain, 44100, 2, 1.0, music));
  const TrackLevel measured = find_track_level(plain);
  int index = 0;
  for (const auto& c : cases) {
    const std::string path = directory.file("tagged" + std::to_string(index++) + ".ogg");
    ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 1.0, music, c.comments));
    const TrackLevel level = find_track_level(path);
    EXPECT_EQ(level.source, c.source) << c.comments.back();
    EXPECT_DOUBLE_EQ(level.gain_db, std::isnan(c.gain_db) ? measured.gain_db : c.gain_db) << c.comments.back();
  }

  // The tag's gain is where the automatic level starts: 6 dB less, half the
  // values, in the first window (before the level has heard a whole block).
  const std::string tagged = directory.file("tagged0.ogg");
  MusicAnalyser at_reference, at_tag;
  at_reference.set_level({replaygain_reference_gain_db, default_level_knob});
  at_tag.set_level({find_track_level(tagged).gain_db, default_level_knob});
  std::string reason;
  ASSERT_TRUE(at_reference.open(tagged, reason)) << reason;
  ASSERT_TRUE(at_tag.open(tagged, reason)) << reason;
  const double first_window_end = (analysis_window - 0.5) / analysis_rate;
  const Spectrum expected = at_reference.spectrum_at(first_window_end);
  const Spectrum& actual = at_tag.spectrum_at(first_window_end);
  for (int k = 0; k < 16; ++k) {
    if (expected[k] < 1.0f) {
      EXPECT_NEAR(actual[k], expected[k] * decibels_to_factor(-6.0), 1e-6) << "bin " << k;
    }
  }
}

TEST(TrackLevel, SilentOrMissingTracksKeepGainOne) {
  TemporaryDirectory directory;
  const std::string silent = directory.file("silent.ogg");
  ASSERT_TRUE(testing::write_fixture(silent, 44100, 2, 0.5, [](int, long) { return 0.0f; }));
  for (const std::string& path : {silent, directory.file("missing.ogg")}) {
    const TrackLevel level = find_track_level(path);
    EXPECT_EQ(level.source, TrackLevel::Source::none) << path;
    EXPECT_EQ(level.gain_db, 0.0) << path;
  }
}

}  // namespace
}  // namespace vexmorine
