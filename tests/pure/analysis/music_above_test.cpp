// Music outside the bins the show reads, on synthetic mixes: a pad above
// 430 Hz, with a kick beneath it or alone, lights the picture steadily
// (through the show's tint), music with its body in bins 3 to 10 reads as it
// did before (nothing borrowed: the same spectrum to the bit), and silence
// is black.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/spectrum_analyser.h"
#include "show/frame_cycle.h"

namespace vexmorine {
namespace {

constexpr double block_seconds = static_cast<double>(level_block) / analysis_rate;

std::size_t blocks_in(double seconds) { return static_cast<std::size_t>(std::lround(seconds / block_seconds)); }
double seconds_at(std::size_t block) { return static_cast<double>(block) * block_seconds; }

// A pad: five partials from 600 Hz to 3.1 kHz, each at `level_db` dBFS,
// nothing under 430 Hz.
double pad(double t, double level_db) {
  constexpr std::array partials{600.0, 870.0, 1310.0, 2020.0, 3100.0};
  double value = 0.0;
  for (const double hertz : partials) value += std::sin(2.0 * M_PI * hertz * t + hertz);
  return std::pow(10.0, level_db / 20.0) * value;
}

// A kick every `period` seconds: a sine falling from 150 Hz to 50 Hz,
// fading over 0.1 s (40 dB down before the next), near full scale.
double kick(double t, double period) {
  const double since = std::fmod(t, period);
  const double hertz_phase = 50.0 * since + 100.0 * 0.03 * (1.0 - std::exp(-since / 0.03));
  return 0.9 * std::exp(-since / 0.1) * std::sin(2.0 * M_PI * hertz_phase);
}

// Sines on the centres of bins 3 to 10 at a typical mix's levels, with
// partials above them each 12 dB lower: music with its body in the bins.
double body_in_bins(double t) {
  constexpr std::array<double, level_bin_count> levels_db{-18, -20, -22, -24, -26, -28, -30, -32};
  double value = 0.0;
  for (int k = 0; k < level_bin_count; ++k) {
    const double hertz = (first_level_bin + k) * analysis_rate / analysis_window;
    const double amplitude = std::pow(10.0, levels_db[static_cast<std::size_t>(k)] / 20.0);
    value += amplitude * (std::sin(2.0 * M_PI * hertz * t + k) + 0.25 * std::sin(2.0 * M_PI * 3.0 * hertz * t));
  }
  return value;
}

enum class Mix { kick_and_pad, pad_alone, body_in_bins, pad_silence_pad };

// The mix's sample at time t.
double mix_sample(Mix mix, double t) {
  switch (mix) {
    case Mix::kick_and_pad: return kick(t, 0.5) + pad(t, -44.0);
    case Mix::pad_alone: return pad(t, -50.0);
    case Mix::body_in_bins: return body_in_bins(t);
    case Mix::pad_silence_pad: return t >= 4.0 && t < 7.0 ? 0.0 : pad(t, -40.0);
  }
  return 0.0;
}

// One block of the levelled show: what the picture's tint gives it at its
// brightest channel, and the share borrowed.
struct BlockLight {
  double light;
  float borrow;
};

std::vector<BlockLight> light_of(Mix mix, double seconds) {
  AutoLevel level;
  SpectrumAnalyser analyser;
  std::vector<BlockLight> blocks(blocks_in(seconds));
  std::vector<float> block(level_block);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (std::size_t i = 0; i < block.size(); ++i) {
      block[i] = static_cast<float>(mix_sample(mix, static_cast<double>(b * level_block + i) / analysis_rate));
    }
    level.add(block);
    Spectrum spectrum{};
    compute_levelled_spectrum(analyser, block, level.gains(), spectrum);
    const SpectrumTint tint = spectrum_tint(spectrum);
    blocks[b] = {std::max({tint.red, tint.green, tint.blue}), level.borrow()};
  }
  return blocks;
}

// Under this the picture shows nothing on the console (auto_level.h).
constexpr double lit = dark_tint;

TEST(MusicAboveTheBins, KickWithPadAboveStaysLitBetweenKicks) {
  const std::vector<BlockLight> blocks = light_of(Mix::kick_and_pad, 12.0);
  int dark = 0;
  for (std::size_t b = blocks_in(2.0); b < blocks.size(); ++b) dark += blocks[b].light < lit ? 1 : 0;
  EXPECT_EQ(dark, 0) << "of " << blocks.size() - blocks_in(2.0) << " blocks from 2 s on";
}

TEST(MusicAboveTheBins, PadAloneLightsWithinOneSecond) {
  const std::vector<BlockLight> blocks = light_of(Mix::pad_alone, 6.0);
  for (std::size_t b = blocks_in(1.0); b < blocks.size(); ++b) {
    ASSERT_GE(blocks[b].light, lit) << "at " << seconds_at(b) << " s";
  }
}

TEST(MusicAboveTheBins, BodyInTheBinsBorrowsNothing) {
  const std::vector<BlockLight> blocks = light_of(Mix::body_in_bins, 10.0);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    ASSERT_EQ(blocks[b].borrow, 0.0f) << "at " << seconds_at(b) << " s";
  }
}

TEST(MusicAboveTheBins, SilenceIsBlackAndThePadLightsAgainWithinOneSecond) {
  const std::vector<BlockLight> blocks = light_of(Mix::pad_silence_pad, 10.0);
  // Whole blocks of silence, from 4 s to 7 s.
  for (std::size_t b = blocks_in(4.0) + 1; b + 1 < blocks_in(7.0); ++b) {
    ASSERT_EQ(blocks[b].light, 0.0) << "at " << seconds_at(b) << " s";
  }
  for (std::size_t b = blocks_in(8.0); b < blocks.size(); ++b) {
    ASSERT_GE(blocks[b].light, lit) << "at " << seconds_at(b) << " s";
  }
}

}  // namespace
}  // namespace vexmorine
