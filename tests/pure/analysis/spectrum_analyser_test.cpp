/*
 * Checks the spectrum analyser on windows of whole-cycle sines. A bin-centred tone must read its
 * amplitude in its bin, half of it in each neighbour, and zero elsewhere. Other tests cover
 * silence, clamping at full scale, the spread of a tone lying between bins, and byte-identical
 * results from separate analysers.
 */
#include "analysis/spectrum_analyser.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace vexmorine {
namespace {

using Window = std::array<float, analysis_window>;

struct Tone {
  int bin;
  float amplitude;
  double phase;
};

// Each tone completes exactly `bin` cycles across the window, so its energy lands on that bin's
// centre. Tones at different bins simply add up.
Window tones(std::initializer_list<Tone> list) {
  Window window{};
  for (int n = 0; n < analysis_window; ++n) {
    double value = 0.0;
    for (const Tone& tone : list) {
      value += tone.amplitude * std::sin(2.0 * M_PI * tone.bin * n / analysis_window + tone.phase);
    }
    window[n] = static_cast<float>(value);
  }
  return window;
}

Spectrum analyse(const Window& window) {
  SpectrumAnalyser analyser;
  Spectrum spectrum{};
  analyser.compute(window, spectrum);
  return spectrum;
}

class CentredSine : public ::testing::TestWithParam<Tone> {};

// A sine centred on a bin reads its amplitude there, half of it in the two
// neighbours (the Hann main lobe) and nothing anywhere else.
TEST_P(CentredSine, ReadsItsAmplitudeInItsBin) {
  const Tone tone = GetParam();
  const Spectrum spectrum = analyse(tones({tone}));
  for (int k = 0; k < spectrum_bins; ++k) {
    float expected = 0.0f;
    if (k == tone.bin) expected = tone.amplitude;
    // For bin 2, bins 1 and 3 expect half the amplitude.
    if (k == tone.bin - 1 || k == tone.bin + 1) expected = tone.amplitude / 2;
    EXPECT_NEAR(spectrum[k], expected, 1e-4) << "bin " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Bins, CentredSine,
                         ::testing::Values(Tone{2, 0.25f, 0.0}, Tone{3, 0.9f, 2.0}, Tone{6, 0.5f, 0.0},
                                           Tone{10, 0.8f, 1.0}, Tone{255, 0.3f, 0.5}, Tone{510, 0.6f, 3.0}),
                         [](const ::testing::TestParamInfo<Tone>& param_info) {
                           return "bin" + std::to_string(param_info.param.bin);
                         });

TEST(SpectrumAnalyser, SilenceGivesZeros) {
  const Spectrum spectrum = analyse(Window{});
  for (const float value : spectrum) EXPECT_EQ(value, 0.0f);
}

TEST(SpectrumAnalyser, DistantTonesDoNotDisturbEachOther) {
  const Spectrum spectrum = analyse(tones({{4, 0.3f, 0.0}, {40, 0.6f, 1.0}}));
  EXPECT_NEAR(spectrum[4], 0.3f, 1e-4);
  EXPECT_NEAR(spectrum[40], 0.6f, 1e-4);
  // Bins 4 and 40 are far apart, so their main lobes cannot overlap. Bin 20, between them, must
  // read nothing.
  EXPECT_NEAR(spectrum[20], 0.0f, 1e-4);
}

TEST(SpectrumAnalyser, FullScaleReadsOneAndLouderIsClamped) {
  EXPECT_NEAR(analyse(tones({{6, 1.0f, 0.0}}))[6], 1.0f, 1e-4);
  // Unclamped, amplitude 3 would read 3 in bin 6 and 1.5 in bin 5. Both are capped at 1.0, while
  // bin 8, outside the main lobe, stays at zero.
  const Spectrum loud = analyse(tones({{6, 3.0f, 0.0}}));
  EXPECT_EQ(loud[6], 1.0f);
  EXPECT_EQ(loud[5], 1.0f);
  EXPECT_NEAR(loud[8], 0.0f, 1e-4);
}

// A sine half-way between two bins shares itself between them, each reading
// less than the amplitude (the scalloping loss of the Hann window, 0.85).
TEST(SpectrumAnalyser, SineBetweenBinsSpreadsOverBoth) {
  Window window{};
  for (int n = 0; n < analysis_window; ++n) {
    // 6.5 cycles per window puts the tone exactly between bins 6 and 7.
    window[n] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 6.5 * n / analysis_window));
  }
  const Spectrum spectrum = analyse(window);
  // 0.8488 is the Hann window's gain half-way between bins, so each bin reads about 0.4244.
  EXPECT_NEAR(spectrum[6], 0.5f * 0.8488f, 2e-3);
  EXPECT_NEAR(spectrum[7], 0.5f * 0.8488f, 2e-3);
}

TEST(SpectrumAnalyser, SameSamplesGiveSameBytesInEveryAnalyser) {
  Window window{};
  unsigned state = 12345;
  for (float& sample : window) {
    // The top 24 bits, divided by 2^24 and shifted down by 0.5, give samples in [-0.5, 0.5).
    state = state * 1103515245u + 12345u;
    sample = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
  }
  SpectrumAnalyser first;
  SpectrumAnalyser second;
  Spectrum a{};
  Spectrum b{};
  first.compute(window, a);
  second.compute(window, b);
  // Analysing twice with the second analyser shows that an earlier call leaves nothing behind to
  // change the next result.
  second.compute(window, b);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof a), 0);
}

}  // namespace
}  // namespace vexmorine
