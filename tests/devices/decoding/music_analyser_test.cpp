/*
 * Tests `MusicAnalyser` on Ogg Vorbis fixtures written into a temporary directory per test. They
 * check that a sine on bin 6 peaks there, that silence stays at zero, and that one channel, other
 * rates and other channel counts still show. The spectrum at a time must match, byte for byte, a
 * `SpectrumAnalyser` window over the mono mix of what `MusicStream` plays. Times before the start
 * are silent, times past the end wrap into the track, and repeated or backward queries give the
 * same bytes. A failed open and silence after music both yield zeros.
 */
#include "decoding/music_analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/channel_mix.h"
#include "analysis/spectrum_analyser.h"
#include "decoding/music_stream.h"
#include "decoding/track_level_scan.h"
#include "fixtures.h"

namespace vexmorine {
namespace {

using testing::TemporaryDirectory;

// A time whose sample floor(t x 44100) is exactly `sample`.
double time_of_sample(long sample) { return (static_cast<double>(sample) + 0.5) / analysis_rate; }

::testing::AssertionResult is_silent(const Spectrum& spectrum) {
  // A bin above 1e-6 counts as sound, so tiny rounding residue still passes as silence.
  for (int k = 0; k < spectrum_bins; ++k) {
    if (spectrum[k] > 1e-6f) return ::testing::AssertionFailure() << "bin " << k << " = " << spectrum[k];
  }
  return ::testing::AssertionSuccess();
}

// A peak of `amplitude` at bin 6, half of it in 5 and 7 (Hann), little
// elsewhere. Vorbis is lossy: a few per cent of tolerance.
void expect_bin_six_peak(const Spectrum& spectrum, float amplitude) {
  // For example, an amplitude of 0.5 allows ±0.03 on bin 6 and on the half-height neighbours 5 and
  // 7.
  EXPECT_NEAR(spectrum[6], amplitude, 0.04f * amplitude + 0.01f);
  EXPECT_NEAR(spectrum[5], amplitude / 2, 0.04f * amplitude + 0.01f);
  EXPECT_NEAR(spectrum[7], amplitude / 2, 0.04f * amplitude + 0.01f);
  for (int k = 0; k < spectrum_bins; ++k) {
    if (k < 5 || k > 7) {
      EXPECT_LT(spectrum[k], 0.02f) << "bin " << k;
    }
  }
}

TEST(MusicAnalyser, SineOnBinSixPeaksAtBinSix) {
  TemporaryDirectory directory;
  const std::string path = directory.file("sine.ogg");
  // 0.5 s is 22050 frames, so a window ending at 0.25 s lies wholly inside the music.
  ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 0.5, testing::sine_on_bin(6, 0.5f, 44100)));
  MusicAnalyser analyser;
  std::string reason;
  ASSERT_TRUE(analyser.open(path, reason)) << reason;
  expect_bin_six_peak(analyser.spectrum_at(0.25), 0.5f);
}

TEST(MusicAnalyser, SilenceGivesZeros) {
  TemporaryDirectory directory;
  const std::string path = directory.file("silence.ogg");
  ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 0.5, [](int, long) { return 0.0f; }));
  MusicAnalyser analyser;
  std::string reason;
  ASSERT_TRUE(analyser.open(path, reason)) << reason;
  // Checks one time near each end of the file and one in the middle.
  for (const double t : {0.05, 0.2, 0.45}) EXPECT_TRUE(is_silent(analyser.spectrum_at(t))) << t;
}

// Mixed to mono, a sine on the right channel only shows at half its level.
TEST(MusicAnalyser, SineOnTheRightChannelOnlyStillShows) {
  TemporaryDirectory directory;
  const std::string path = directory.file("right.ogg");
  const auto sine = testing::sine_on_bin(6, 0.8f, 44100);
  // The left channel is silent, so the mono mix carries 0.8 at half, 0.4.
  ASSERT_TRUE(testing::write_fixture(
      path, 44100, 2, 0.5, [&](int channel, long frame) { return channel == 1 ? sine(channel, frame) : 0.0f; }));
  MusicAnalyser analyser;
  std::string reason;
  ASSERT_TRUE(analyser.open(path, reason)) << reason;
  expect_bin_six_peak(analyser.spectrum_at(0.3), 0.4f);
}

struct Format {
  int rate;
  int channels;
};

class AnalysedFormats : public ::testing::TestWithParam<Format> {};

// The same sine on every channel, at any rate, reads the same.
TEST_P(AnalysedFormats, ShowTheSineAtBinSix) {
  const auto [rate, channels] = GetParam();
  TemporaryDirectory directory;
  const std::string path = directory.file("music.ogg");
  // 6 channels exercise the Vorbis encoder beyond stereo, and 22050 and 48000 Hz exercise rates
  // other than the analysis rate.
  ASSERT_TRUE(testing::write_fixture(path, rate, channels, 0.5, testing::sine_on_bin(6, 0.5f, rate)));
  MusicAnalyser analyser;
  std::string reason;
  ASSERT_TRUE(analyser.open(path, reason)) << reason;
  expect_bin_six_peak(analyser.spectrum_at(0.3), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Streams, AnalysedFormats,
                         ::testing::Values(Format{44100, 1}, Format{22050, 2}, Format{48000, 2}, Format{44100, 6},
                                           Format{48000, 6}),
                         [](const ::testing::TestParamInfo<Format>& param_info) {
                           // Names the cases like "48000Hz_6ch".
                           return std::to_string(param_info.param.rate) + "Hz_" +
                                  std::to_string(param_info.param.channels) + "ch";
                         });

class SineFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two sines of unrelated periods, the second depending on the channel, so left and right
    // differ and the mix is not either one.
    ASSERT_TRUE(testing::write_fixture(path_, 44100, 2, 0.5, [](int channel, long frame) {
      return static_cast<float>(0.3 * std::sin(0.037 * static_cast<double>(frame)) +
                                0.2 * std::sin(0.0061 * static_cast<double>(frame * (channel + 2))));
    }));
  }
  TemporaryDirectory directory_;
  // Declared after `directory_` so it is initialised from an existing directory.
  std::string path_ = directory_.file("music.ogg");
};

// "At t" means the 1024 mono samples that end just before sample
// floor(t x 44100) of the stream the player sends to the device.
TEST_F(SineFile, SpectrumAtIsTheWindowEndingAtTheTimesSample) {
  MusicStream stream;
  std::string reason;
  ASSERT_TRUE(stream.open(path_, reason)) << reason;
  std::vector<float> stereo(2 * 20000);
  ASSERT_EQ(stream.read(stereo.data(), 20000), 20000);
  std::vector<float> mono(20000);
  mix_to_mono(stereo.data(), mono);

  MusicAnalyser music;
  ASSERT_TRUE(music.open(path_, reason)) << reason;
  SpectrumAnalyser analyser;
  // 1024 is the earliest full window, and 5000 then 5001 shows that one sample later moves the
  // window by exactly one.
  for (const long end : {1024L, 5000L, 5001L, 17777L}) {
    Spectrum expected{};
    analyser.compute(std::span<const float>(mono.data() + end - analysis_window, analysis_window), expected);
    const Spectrum& actual = music.spectrum_at(time_of_sample(end));
    // `memcmp` demands identical bytes, not closeness: the analyser must use the same samples and
    // the same computation.
    EXPECT_EQ(std::memcmp(actual.data(), expected.data(), sizeof expected), 0) << "end " << end;
  }
}

TEST_F(SineFile, IsSilentBeforeTheStartAndPlaysAgainAfterTheEnd) {
  MusicStream stream;
  std::string reason;
  ASSERT_TRUE(stream.open(path_, reason)) << reason;
  std::vector<float> stereo(2 * 4096);
  long length = 0;
  while (const int frames = stream.read(stereo.data(), 4096)) length += frames;

  MusicAnalyser analyser;
  ASSERT_TRUE(analyser.open(path_, reason)) << reason;
  EXPECT_TRUE(is_silent(analyser.spectrum_at(-1.0)));
  EXPECT_TRUE(is_silent(analyser.spectrum_at(0.0)));
  // 0.01 s is sample 441, so the window already holds some music.
  EXPECT_FALSE(is_silent(analyser.spectrum_at(0.01)));
  // The track starts again right after its end: a window after the joint is
  // the window as far into the track; one across it is neither.
  for (const long end : {1024L, 3000L, 17777L}) {
    const Spectrum first = analyser.spectrum_at(time_of_sample(end));
    // A time `length` samples later must land on the same window.
    const Spectrum again = analyser.spectrum_at(time_of_sample(length + end));
    EXPECT_EQ(std::memcmp(first.data(), again.data(), sizeof first), 0) << "end " << end;
  }
  // Ten lengths past the end still lands in music.
  EXPECT_FALSE(is_silent(analyser.spectrum_at(time_of_sample(10 * length + 500))));
}

TEST_F(SineFile, GivesTheSameBytesEveryTimeEvenGoingBack) {
  // Ascending times with a repeat of 0.2. `second` asks for them one by one and must match what
  // `first` returned.
  const std::vector<double> times = {0.0, 1.0 / 30, 2.0 / 30, 0.1, 0.2, 0.2, 0.37, 0.49};
  MusicAnalyser first;
  MusicAnalyser second;
  std::string reason;
  ASSERT_TRUE(first.open(path_, reason)) << reason;
  ASSERT_TRUE(second.open(path_, reason)) << reason;
  std::vector<Spectrum> spectra;
  for (const double t : times) spectra.push_back(first.spectrum_at(t));
  for (std::size_t i = 0; i < times.size(); ++i) {
    EXPECT_EQ(std::memcmp(second.spectrum_at(times[i]).data(), spectra[i].data(), sizeof(Spectrum)), 0) << times[i];
  }
  // Backwards: decoded again from the start.
  EXPECT_EQ(std::memcmp(first.spectrum_at(0.1).data(), spectra[3].data(), sizeof(Spectrum)), 0);
}

TEST(MusicAnalyser, FailedOpenGivesReasonAndZeros) {
  TemporaryDirectory directory;
  MusicAnalyser analyser;
  std::string reason;
  EXPECT_FALSE(analyser.open(directory.file("absent.ogg"), reason));
  EXPECT_NE(reason.find("absent.ogg"), std::string::npos);
  // After a failed open the analyser still answers, with an all-zero spectrum.
  EXPECT_TRUE(is_silent(analyser.spectrum_at(1.0)));
}

// Through the offline analyser: a file whose music stops stays black, to the
// last bin, from one block after the music.
TEST(MusicAnalyser, SilenceAfterMusicIsZeroWithTheLevel) {
  testing::TemporaryDirectory directory;
  const std::string path = directory.file("pause.ogg");
  // -40 dB is an amplitude of 0.01, quiet enough that only the track level makes it visible.
  const testing::Signal loud = testing::band_music(std::pow(10.0, -40.0 / 20.0), analysis_rate);
  ASSERT_TRUE(testing::write_fixture(path, analysis_rate, 2, 3.0, [&](int channel, long frame) {
    return frame < analysis_rate ? loud(channel, frame) : 0.0f;
  }));
  MusicAnalyser analyser;
  // The level comes from scanning the same file, so the first second shows above 0.1 at bin 4.
  analyser.set_level({find_track_level(path).gain_db, default_level_knob});
  std::string reason;
  ASSERT_TRUE(analyser.open(path, reason)) << reason;
  EXPECT_GT(analyser.spectrum_at(0.9)[4], 0.1f);
  // From 0.1 s after the music stops, every bin must be exactly zero.
  for (double t = 1.1; t < 3.0; t += 0.1) {
    const Spectrum& spectrum = analyser.spectrum_at(t);
    for (int k = 0; k < spectrum_bins; ++k) ASSERT_EQ(spectrum[k], 0.0f) << t << " s, bin " << k;
  }
}

}  // namespace
}  // namespace vexmorine
