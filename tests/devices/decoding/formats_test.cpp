// Every common format through the one music stream: each decodes to 44100 Hz
// stereo, carries its ReplayGain tag, and gives the spectrum of the same
// music within the loss of its codec.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "analysis/auto_level.h"
#include "decoding/music_analyser.h"
#include "decoding/music_stream.h"
#include "decoding/track_level_scan.h"
#include "encoded_fixtures.h"
#include "music/audio_header.h"

namespace vexmorine {
namespace {

using testing::TemporaryDirectory;

struct EncodedFormat {
  const char* name;
  const char* extension;
  const char* codec;
  int rate;
  bool carries_replaygain;  // WAV has no place for it
};

const EncodedFormat encoded_formats[] = {
    {"ogg_vorbis", "ogg", "libvorbis", 44100, true}, {"opus", "opus", "libopus", 48000, true},
    {"mp3", "mp3", "libmp3lame", 44100, true},       {"flac", "flac", "flac", 44100, true},
    {"wav", "wav", "pcm_s16le", 44100, false},       {"m4a_aac", "m4a", "aac", 44100, true},
};

constexpr double fixture_seconds = 3.0;

// Music-like: steady tones on the bins the show reads, each swelling and
// fading at its own slow rate, a little louder on the left.
testing::Signal music(int rate) {
  return [rate](int channel, long frame) {
    const double t = static_cast<double>(frame) / rate;
    double value = 0.0;
    for (int bin = 3; bin <= 10; ++bin) {
      const double swell = 0.5 + 0.5 * std::sin(2.0 * M_PI * (0.3 + 0.1 * bin) * t);
      value += 0.06 * swell * std::sin(2.0 * M_PI * testing::bin_frequency(bin) * t);
    }
    return static_cast<float>(channel == 0 ? value : 0.8 * value);
  };
}

std::string write_format(const TemporaryDirectory& directory, const EncodedFormat& format,
                         const testing::Tags& tags = {}) {
  const std::string path = directory.file(std::string("music.") + format.extension);
  EXPECT_TRUE(
      testing::write_encoded_fixture(path, format.codec, format.rate, 2, fixture_seconds, music(format.rate), tags));
  return path;
}

class EncodedFormats : public ::testing::TestWithParam<EncodedFormat> {};

TEST_P(EncodedFormats, DecodeToTheirLengthAt44100HzStereoWithTheirReplayGainTag) {
  TemporaryDirectory directory;
  const std::string path = write_format(directory, GetParam(), {{"REPLAYGAIN_TRACK_GAIN", "-7.50 dB"}});
  MusicStream stream;
  std::string reason;
  ASSERT_TRUE(stream.open(path, reason)) << reason;
  EXPECT_EQ(stream.file_rate(), GetParam().rate);
  EXPECT_EQ(stream.file_channels(), 2);
  const bool tagged = GetParam().carries_replaygain;
  EXPECT_EQ(stream.tag("replaygain_track_gain").value_or("none"), tagged ? "-7.50 dB" : "none");
  std::vector<float> stereo(2 * 4096);
  long frames = 0;
  while (const int got = stream.read(stereo.data(), 4096)) frames += got;
  // Within the codec's own framing (an AAC or MP3 frame, a Vorbis block).
  EXPECT_NEAR(static_cast<double>(frames) / 44100, fixture_seconds, 0.05);
  EXPECT_EQ(find_track_level(path).source, tagged ? TrackLevel::Source::replaygain : TrackLevel::Source::measured);
}

// The list check's look at the first bytes knows each format as audio.
TEST_P(EncodedFormats, AreAudioByTheirFirstBytes) {
  TemporaryDirectory directory;
  const std::string path = write_format(directory, GetParam());
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> start(audio_header_bytes);
  file.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<std::size_t>(file.gcount()));
  EXPECT_TRUE(looks_like_audio(start));
}

// The spectrum, at the track's own level, of the same music in each format
// against the lossless WAV, over the bins the show reads (0 to 10) every
// 50 ms, on the 0..1 scale the picture reads: the mean difference within
// `mean_tolerance`, every single one within the largest tolerance (a lossy
// codec moves a tone's energy within a window more than on average). With
// the music's own balance, one gain for every bin, that is
// `largest_tolerance`; the designed balance gives each bin a gain of its
// own, which in the first second follows that bin, and so the codec's error
// in it, closely, and the picture's values are higher: there it is
// `largest_designed_tolerance`.
constexpr double mean_tolerance = 0.02;
constexpr float largest_tolerance = 0.15f;
constexpr float largest_designed_tolerance = 0.35f;

void expect_the_same_spectrum(const char* name, const std::string& path, const std::string& reference,
                              LevelBalance balance, float largest_allowed) {
  // Both from the reference's level, then each following its own samples.
  const LevelStart start = level_start_for(find_track_level(reference), default_level_knob, balance);
  MusicAnalyser encoded, lossless;
  encoded.set_level(start);
  lossless.set_level(start);
  std::string reason;
  ASSERT_TRUE(encoded.open(path, reason)) << reason;
  ASSERT_TRUE(lossless.open(reference, reason)) << reason;
  float largest_difference = 0.0f;
  float largest_value = 0.0f;
  double difference_sum = 0.0;
  int values = 0;
  for (double t = 0.1; t < fixture_seconds - 0.1; t += 0.05) {
    const Spectrum a = encoded.spectrum_at(t);
    const Spectrum& b = lossless.spectrum_at(t);
    for (int k = 0; k <= 10; ++k) {
      largest_difference = std::max(largest_difference, std::fabs(a[k] - b[k]));
      largest_value = std::max(largest_value, b[k]);
      difference_sum += std::fabs(a[k] - b[k]);
      ++values;
    }
  }
  const double mean_difference = difference_sum / values;
  EXPECT_GT(largest_value, 0.3f);
  EXPECT_LE(mean_difference, mean_tolerance);
  EXPECT_LE(largest_difference, largest_allowed);
  std::printf("%s, %s balance: spectrum difference mean %.4f, largest %.4f\n", name,
              balance == LevelBalance::music ? "music's own" : "designed", mean_difference, largest_difference);
}

TEST_P(EncodedFormats, GiveTheSpectrumOfTheSameMusic) {
  TemporaryDirectory directory;
  const std::string path = write_format(directory, GetParam());
  const std::string reference = directory.file("reference.wav");
  ASSERT_TRUE(testing::write_encoded_fixture(reference, "pcm_s16le", 44100, 2, fixture_seconds, music(44100)));
  for (const LevelBalance balance : {LevelBalance::music, LevelBalance::designed}) {
    SCOPED_TRACE(balance == LevelBalance::music ? "the music's own balance" : "the designed balance");
    expect_the_same_spectrum(GetParam().name, path, reference, balance,
                             balance == LevelBalance::music ? largest_tolerance : largest_designed_tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, EncodedFormats, ::testing::ValuesIn(encoded_formats),
                         [](const ::testing::TestParamInfo<EncodedFormat>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace vexmorine
