// Synthetic music that several test processes play, encoded once per build
// tree by the build (tests/support/CMakeLists.txt), not in each process:
//
//   vexmorine_test_music PIECE FILE
//
// writes the piece called PIECE, as Ogg Vorbis (the project's encoder,
// whose bytes depend on the samples only), into FILE. A test finds it as
// VEXMORINE_TEST_MUSIC_DIR "/PIECE.ogg".
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "composer/ogg_vorbis_encoder.h"

namespace {

constexpr int rate = 44100;

// 40 s, mono: steady tones on the spectrum bins that colour the picture (4,
// 5, 6) under a slow swell, so that the live show's picture is never black
// and keeps moving (tests/frontends/terminal_show).
std::vector<float> steady_tones(int& channels) {
  channels = 1;
  std::vector<float> samples(static_cast<std::size_t>(rate * 40));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.5 * t);
    double value = 0;
    for (int bin : {4, 5, 6}) value += 0.25 * std::sin(2 * std::numbers::pi * bin * rate / 1024.0 * t);
    samples[i] = static_cast<float>(swell * value);
  }
  return samples;
}

// `seconds`, stereo: a chord over the bins the show reads, beating twice a
// second, so that the picture and the beat both move.
std::vector<float> chord_beating_for(int seconds, int& channels) {
  channels = 2;
  std::vector<float> samples(2 * static_cast<std::size_t>(seconds * rate));
  for (int i = 0; i < seconds * rate; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double pulse = 0.5 + 0.5 * std::cos(2 * M_PI * 2 * t);
    const double chord = 0.3 * std::sin(2 * M_PI * 215.3 * t) + 0.2 * pulse * std::sin(2 * M_PI * 172.3 * t) +
                         0.2 * (1 - pulse) * std::sin(2 * M_PI * 387.6 * t);
    samples[2 * static_cast<std::size_t>(i)] = samples[2 * static_cast<std::size_t>(i) + 1] = static_cast<float>(chord);
  }
  return samples;
}

// 12 s: tests/app's segment jumps, a second track in the players' lists.
std::vector<float> beating_chord(int& channels) { return chord_beating_for(12, channels); }

// 18 s: long enough for the show fitted to it to keep all its segments
// (music under 17 s gets the finale alone), short enough for a test to see
// it end.
std::vector<float> fitted_chord(int& channels) { return chord_beating_for(18, channels); }

struct Piece {
  std::string_view name;
  std::vector<float> (*samples)(int& channels);
};

constexpr Piece pieces[] = {
    {"steady_tones", steady_tones},
    {"beating_chord", beating_chord},
    {"fitted_chord", fitted_chord},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexmorine_test_music PIECE FILE\n");
    return 2;
  }
  for (const Piece& piece : pieces) {
    if (piece.name != argv[1]) continue;
    int channels = 0;
    const std::vector<float> samples = piece.samples(channels);
    std::string reason;
    if (!vexmorine::composer::write_ogg_vorbis_file(argv[2], rate, channels, samples, reason)) {
      std::fprintf(stderr, "vexmorine_test_music: %s\n", reason.c_str());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "vexmorine_test_music: no piece called %s\n", argv[1]);
  return 2;
}
