// Listening through a PulseAudio server the test starts: the monitor of its
// null sink hears a tune played into the sink, silence is black, a server
// that goes away fades the spectrum out, and no server is said plainly.
#include "sound/audio_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/spectrum_analyser.h"
#include "fixtures.h"
#include "pulse_server.h"
#include "sound/audio_device.h"

namespace vexmorine {
namespace {

using testing::eventually;

// The bins the show reads.
float band(const Spectrum& spectrum) {
  float sum = 0.0f;
  for (int bin = 3; bin <= 10; ++bin) sum += spectrum[static_cast<std::size_t>(bin)];
  return sum;
}

// The bins that light the colours, which the knob moves.
float lighting(const Spectrum& spectrum) {
  float sum = 0.0f;
  for (int bin = 3; bin <= last_lighting_bin; ++bin) sum += spectrum[static_cast<std::size_t>(bin)];
  return sum;
}

std::vector<float> tune(double seconds) {
  const testing::Signal music = testing::band_music(0.1, analysis_rate);
  std::vector<float> samples(static_cast<std::size_t>(seconds * analysis_rate));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = music(0, static_cast<long>(i));
  return samples;
}

class Listening : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.available()) GTEST_SKIP() << server_.failure();
    server_.use_in_this_process();
  }
  void TearDown() override {
    EXPECT_TRUE(eventually([] { return !AudioDevice::library_busy(); }));
  }

  testing::PulseServer server_;
};

TEST_F(Listening, ListsTheMonitorAsTheDefault) {
  std::string text, error;
  ASSERT_EQ(AudioCapture::list(text, error), CaptureStart::listening) << error;
  EXPECT_NE(text.find("1  Monitor of Null Output  (default"), std::string::npos) << text;
}

TEST_F(Listening, FollowsATuneThenSilenceIsBlack) {
  AudioCapture capture;
  std::string error;
  ASSERT_EQ(capture.start("", default_level_knob, LevelBalance::designed, error), CaptureStart::listening) << error;
  EXPECT_EQ(capture.source_shown(), "\"Monitor of Null Output\"");
  // Nothing plays yet: the monitor delivers nothing, and that is silence.
  EXPECT_EQ(band(capture.read_spectrum()), 0.0f);
  // The tune lasts longer than any of the waits below; it is stopped after them.
  ASSERT_TRUE(server_.play(tune(60.0))) << server_.failure();
  EXPECT_TRUE(eventually([&] { return band(capture.read_spectrum()) > 0.5f; }));
  // The knob turned down while it plays (the live show's Down) dims it.
  const float lit = lighting(capture.read_spectrum());
  capture.set_level_knob(lowest_level_knob);
  EXPECT_TRUE(eventually([&] {
    const float dimmed = lighting(capture.read_spectrum());
    return dimmed > 0 && dimmed < lit / 4;
  })) << lit;
  server_.stop_playing();
  EXPECT_TRUE(eventually([&] { return band(capture.read_spectrum()) == 0.0f; }));
  EXPECT_FALSE(capture.lost());
}

TEST_F(Listening, ASourceThatGoesAwayFadesOut) {
  AudioCapture capture;
  std::string error;
  ASSERT_EQ(capture.start("", default_level_knob, LevelBalance::designed, error), CaptureStart::listening) << error;
  // Still playing when the server stops, however long the first wait takes.
  ASSERT_TRUE(server_.play(tune(60.0))) << server_.failure();
  ASSERT_TRUE(eventually([&] { return band(capture.read_spectrum()) > 0.5f; }));
  server_.stop();
  ASSERT_TRUE(eventually([&] { return capture.lost(); }));
  // Still lit while it fades, then black for good.
  const float fading = band(capture.read_spectrum());
  ASSERT_TRUE(eventually([&] { return capture.faded(); }));
  EXPECT_EQ(band(capture.read_spectrum()), 0.0f) << "from " << fading;
  capture.stop();
  EXPECT_TRUE(capture.device_notes().empty());
}

TEST_F(Listening, NamesWhatWasTriedWhenThereIsNoServer) {
  server_.stop();
  AudioCapture capture;
  std::string error;
  EXPECT_EQ(capture.start("", default_level_knob, LevelBalance::designed, error), CaptureStart::no_server);
  EXPECT_NE(error.find("\"pulseaudio\""), std::string::npos) << error;
  EXPECT_EQ(AudioCapture::list(error, error), CaptureStart::no_server);
}

TEST_F(Listening, AnUnknownSourceIsNotOpened) {
  AudioCapture capture;
  std::string error;
  EXPECT_EQ(capture.start("no such source", default_level_knob, LevelBalance::designed, error),
            CaptureStart::no_source);
  EXPECT_NE(error.find("no source is called"), std::string::npos) << error;
}

}  // namespace
}  // namespace vexmorine
