/*
 * Checks the resampler that turns stereo audio at another rate into frames at analysis_rate. Each
 * test feeds it through the resample helper, which alternates writes and reads until the stream is
 * drained. The tests then check the output frame count, how a resampled bin-centred sine reads in
 * the spectrum analyser, that output bytes do not depend on block sizes, and that content the
 * output rate cannot hold is removed. The rate tests run at five input rates.
 */
#include "analysis/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/channel_mix.h"
#include "analysis/spectrum_analyser.h"

namespace vexmorine {
namespace {

// Resamples `input` (stereo) with writes of `write_block` frames and reads of
// `read_block` frames, to the end.
std::vector<float> resample(int rate, const std::vector<float>& input, int write_block, int read_block) {
  Resampler resampler(rate);
  std::vector<float> output;
  std::vector<float> block(2 * static_cast<std::size_t>(read_block));
  const int frames = static_cast<int>(input.size() / 2);
  int written = 0;
  for (;;) {
    // write_input may take fewer frames than offered, so `written` advances by what it returns
    // rather than by write_block.
    if (written < frames) {
      written += resampler.write_input(input.data() + 2 * written, std::min(write_block, frames - written));
      // finish() is called once, right after the last input frame is accepted, so the resampler
      // can flush what it still holds.
      if (written == frames) resampler.finish();
    }
    // made counts stereo frames, so 2 * made floats are copied from the block.
    const int made = resampler.read_output(block.data(), read_block);
    output.insert(output.end(), block.begin(), block.begin() + 2 * made);
    // A zero read before the input is finished only means more input is needed. The loop ends only
    // once everything is written and a read yields nothing.
    if (made == 0 && written == frames) break;
  }
  return output;
}

std::vector<float> stereo_sine(int rate, double frequency, float amplitude, int frames) {
  std::vector<float> samples(2 * static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const auto value = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * i / rate));
    samples[2 * i] = value;
    samples[2 * i + 1] = value;
  }
  return samples;
}

class ResamplerRates : public ::testing::TestWithParam<int> {};

TEST_P(ResamplerRates, GivesOneOutputFrameForEachPeriodOfTheInput) {
  const int rate = GetParam();
  for (const int frames : {1, 999, 12345}) {
    const auto output = resample(rate, std::vector<float>(2 * static_cast<std::size_t>(frames), 0.1f), 4096, 4096);
    // This is a ceiling of frames * analysis_rate / rate: adding rate - 1 before the integer
    // division rounds any remainder up, as (7 + 1) / 2 = 4. A single input frame therefore still
    // gives at least one output frame.
    const auto expected = (static_cast<long long>(frames) * analysis_rate + rate - 1) / rate;
    EXPECT_EQ(static_cast<long long>(output.size() / 2), expected) << frames << " frames";
  }
}

// A sine centred on bin 6 keeps its frequency and amplitude: analysed after
// resampling, it reads like one sampled at 44100 Hz in the first place.
TEST_P(ResamplerRates, KeepsFrequencyAndAmplitude) {
  const int rate = GetParam();
  // Bin k's centre lies at k * analysis_rate / analysis_window Hz, so this tone falls exactly on
  // bin 6 after resampling.
  const double frequency = 6.0 * analysis_rate / analysis_window;
  // The input is a quarter second long. Writes of 777 and reads of 1000 frames are deliberately
  // unequal.
  const auto output = resample(rate, stereo_sine(rate, frequency, 0.5f, rate / 4), 777, 1000);
  std::array<float, analysis_window> mono{};
  // The window starts 4000 output frames in, clear of the start of the stream.
  mix_to_mono(output.data() + 2 * 4000, mono);
  SpectrumAnalyser analyser;
  Spectrum spectrum{};
  analyser.compute(mono, spectrum);
  EXPECT_NEAR(spectrum[6], 0.5f, 0.005f);
  // With the Hann window, a centred tone reads half its amplitude in each neighbour, as in the
  // spectrum analyser tests.
  EXPECT_NEAR(spectrum[5], 0.25f, 0.005f);
  // Bins 7 and 8 are left unchecked. From bin 9 up, anything above 0.002 would be content the
  // resampling added.
  for (int k = 9; k < spectrum_bins; ++k) EXPECT_LT(spectrum[k], 0.002f) << "bin " << k;
}

TEST_P(ResamplerRates, OutputDoesNotDependOnBlockSizes) {
  const int rate = GetParam();
  std::vector<float> noise(2 * 6000);
  unsigned state = 7;
  for (float& sample : noise) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits of the state, divided by 2^23 and shifted down by 1, give a sample in [-1,
    // 1).
    sample = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
  const auto whole = resample(rate, noise, 6000, 20000);
  // Writes of 13 and reads of 7 frames split the same stream at many boundaries. memcmp then
  // demands bit-identical output.
  const auto pieces = resample(rate, noise, 13, 7);
  ASSERT_EQ(whole.size(), pieces.size());
  EXPECT_EQ(std::memcmp(whole.data(), pieces.data(), whole.size() * sizeof(float)), 0);
}

// The name generator turns each rate into a test name such as 48000Hz.
INSTANTIATE_TEST_SUITE_P(Rates, ResamplerRates, ::testing::Values(8000, 22050, 32000, 48000, 96000),
                         [](const auto& case_info) { return std::to_string(case_info.param) + "Hz"; });

// Above the Nyquist frequency of 44100 Hz a tone in a 48000 Hz stream must
// not fold back into the audible range.
TEST(Resampler, RemovesWhatTheOutputRateCannotHold) {
  // 23000 Hz lies above 22050 Hz, half of 44100 Hz.
  const auto output = resample(48000, stereo_sine(48000, 23000.0, 0.5f, 12000), 4096, 4096);
  double energy = 0.0;
  // 2000 floats, which is 1000 stereo frames, are skipped at each end. The RMS is taken over the
  // rest and must stay under 1e-3, against about 0.35 for the 0.5 input sine.
  for (std::size_t i = 2000; i < output.size() - 2000; ++i) energy += output[i] * output[i];
  EXPECT_LT(std::sqrt(energy / static_cast<double>(output.size() - 4000)), 1e-3);
}

}  // namespace
}  // namespace vexmorine
