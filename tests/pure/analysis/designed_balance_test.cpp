// The designed balance of the automatic level on synthetic mixes: each bin
// is brought to its designed level whatever the mix, a band that changes
// still shows in its colour for seconds, a quiet start lights the picture
// at once, rests of the bins that light it do not keep it dark, and the
// spectrum takes each bin's gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/spectrum_analyser.h"
#include "show/frame_cycle.h"

namespace vexmorine {
namespace {

using BinDecibels = std::array<double, level_bin_count>;  // bins 3 to 10

constexpr double block_seconds = static_cast<double>(level_block) / analysis_rate;

// Sines on the centres of bins 3 to 10 at the given levels (dB of a bin's
// reading, 0 for a full-scale sine), from frame `first` on. Each is a
// quarter turn ahead of the one below, so what a bin's window reads of its
// neighbours (half their amplitude) stands at right angles to its own sine
// and changes its reading little. At every block boundary each bin reads
// the same, so a level that has settled holds.
std::vector<float> bin_mix(const BinDecibels& levels, double seconds, long first = 0) {
  std::vector<float> samples(static_cast<std::size_t>(std::lround(seconds / block_seconds)) * level_block);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto n = static_cast<double>(first) + static_cast<double>(i);
    double value = 0.0;
    for (int k = 0; k < level_bin_count; ++k) {
      const int bin = first_level_bin + k;
      value += std::pow(10.0, levels[static_cast<std::size_t>(k)] / 20.0) *
               std::sin(2.0 * M_PI * bin * n / analysis_window + M_PI / 2 * bin);
    }
    samples[i] = static_cast<float>(value);
  }
  return samples;
}

// Feeds `samples` block by block; after each block, the spectrum of that
// block at the level's gains.
std::vector<Spectrum> levelled_blocks(AutoLevel& level, const std::vector<float>& samples) {
  SpectrumAnalyser analyser;
  std::vector<Spectrum> spectra(samples.size() / level_block);
  for (std::size_t b = 0; b < spectra.size(); ++b) {
    const std::span<const float> block = std::span(samples).subspan(b * level_block, level_block);
    level.add(block);
    compute_levelled_spectrum(analyser, block, level.gains(), spectra[b]);
  }
  return spectra;
}

double reading_db(const Spectrum& spectrum, int bin) { return 20.0 * std::log10(spectrum[bin]); }

std::size_t block_at(double seconds) { return static_cast<std::size_t>(seconds / block_seconds); }

// What bin `bin` reads, in dB, once at its designed level at `knob`: the
// knob moves the bins that light the colours only.
double designed_reading_db(int bin, int knob) {
  const double knob_db = bin <= last_lighting_bin ? knob_offset_db(knob) : 0.0;
  return designed_level_db[static_cast<std::size_t>(bin - first_level_bin)] + knob_db;
}

// At the lowest knob no designed level reaches the clamp, so every bin's
// level shows in its reading.
constexpr int unclamped_knob = lowest_level_knob;

struct MixCase {
  const char* name;
  BinDecibels levels;
};

void PrintTo(const MixCase& mix, std::ostream* out) { *out << mix.name; }

class DesignedLevels : public ::testing::TestWithParam<MixCase> {};

// However the mix is balanced, from the typical start every bin reads its
// designed level, within 1 dB, from 2 s after the music starts on.
TEST_P(DesignedLevels, EachBinComesToItsDesignedLevel) {
  AutoLevel level(LevelStart{replaygain_reference_gain_db, unclamped_knob});
  const std::vector<Spectrum> spectra = levelled_blocks(level, bin_mix(GetParam().levels, 8.0));
  for (std::size_t b = block_at(2.0); b < spectra.size(); ++b) {
    for (int bin = first_level_bin; bin <= last_level_bin; ++bin) {
      ASSERT_NEAR(reading_db(spectra[b], bin), designed_reading_db(bin, unclamped_knob), 1.0)
          << "bin " << bin << " at " << static_cast<double>(b) * block_seconds << " s";
    }
  }
}

const MixCase mixes[] = {
    {"falling_4_dB_a_bin", {-20, -24, -28, -32, -36, -40, -44, -48}},
    {"rising_4_dB_a_bin", {-48, -44, -40, -36, -32, -28, -24, -20}},
    {"one_band_30_dB_over_the_rest", {-50, -50, -50, -50, -20, -50, -50, -50}},
    {"quiet_and_even", {-55, -55, -55, -55, -55, -55, -55, -55}},
};

std::string mix_name(const ::testing::TestParamInfo<MixCase>& param_info) { return param_info.param.name; }

INSTANTIATE_TEST_SUITE_P(Mixes, DesignedLevels, ::testing::ValuesIn(mixes), mix_name);

// Where a bin drives the tint: bins 4 to 6 brighten a colour, bins 7, 9 and
// 10 darken one (frame_cycle.h). Bins 4 to 6 are designed to stand at the
// clamp at the knob's top, where a rise shows little; they are shown a few
// steps lower.
struct BandCase {
  const char* name;
  int bin;
  int colour;  // 0 red, 1 green, 2 blue
  bool brightens;
  int knob;
};

void PrintTo(const BandCase& band, std::ostream* out) { *out << band.name; }

double colour_of(const Spectrum& spectrum, int colour) {
  const SpectrumTint tint = spectrum_tint(spectrum);
  return colour == 0 ? tint.red : colour == 1 ? tint.green : tint.blue;
}

class BandRise : public ::testing::TestWithParam<BandCase> {};

// A mix settled at its designed balance, from a typical one (10 dB less in
// the bins that light the colours); then one band rises by 6 dB. Its colour
// moves the way the band drives it, by a fifth or more, and the band reads
// more than half of its first rise above where it stood for the 3 s after;
// then the balance takes it up, to within 1 dB of its designed level by
// 15 s.
TEST_P(BandRise, ShowsInItsColourForSecondsThenIsTakenUp) {
  const auto [name, bin, colour, brightens, knob] = GetParam();
  BinDecibels mix{};
  for (int k = first_level_bin; k <= last_level_bin; ++k) {
    mix[k - first_level_bin] = designed_level_db[k - first_level_bin] - 40.0 - (k <= last_lighting_bin ? 10.0 : 0.0);
  }
  AutoLevel level(LevelStart{replaygain_reference_gain_db, knob});
  const std::vector<float> before = bin_mix(mix, 10.0);
  const Spectrum settled = levelled_blocks(level, before).back();
  mix[bin - first_level_bin] += 6.0;
  const std::vector<Spectrum> after = levelled_blocks(level, bin_mix(mix, 16.0, static_cast<long>(before.size())));

  const double colour_before = colour_of(settled, colour);
  const double colour_after = colour_of(after[block_at(1.0)], colour);
  if (brightens) {
    EXPECT_GT(colour_after, 1.2 * colour_before);
  } else {
    EXPECT_LT(colour_after, 0.8 * colour_before);
  }
  const double first_rise = reading_db(after.front(), bin) - reading_db(settled, bin);
  EXPECT_GT(first_rise, 3.0);
  for (std::size_t b = 0; b <= block_at(3.0); ++b) {
    ASSERT_GT(reading_db(after[b], bin), reading_db(settled, bin) + first_rise / 2)
        << static_cast<double>(b) * block_seconds << " s after the rise";
  }
  EXPECT_NEAR(reading_db(after[block_at(15.0)], bin), designed_reading_db(bin, knob), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Bands, BandRise,
                         ::testing::Values(BandCase{"bin_4_brightens_blue", 4, 2, true, 5},
                                           BandCase{"bin_5_brightens_green", 5, 1, true, 5},
                                           BandCase{"bin_6_brightens_red", 6, 0, true, 5},
                                           BandCase{"bin_7_darkens_red", 7, 0, false, default_level_knob},
                                           BandCase{"bin_9_darkens_green", 9, 1, false, default_level_knob},
                                           BandCase{"bin_10_darkens_blue", 10, 2, false, default_level_knob}),
                         [](const ::testing::TestParamInfo<BandCase>& param_info) { return param_info.param.name; });

class KnobSteps : public ::testing::TestWithParam<MixCase> {};

// The knob keeps its direction whatever the mix: with the same music, every
// step up gives each colour of the tint at least as much light once the
// level has settled (to the rounding of a float: the spectrum is computed
// at the lowest of the gains, which the knob moves, and scaled up from
// there), and the top is brighter than the bottom.
TEST_P(KnobSteps, EachStepUpIsAtLeastAsBright) {
  const std::vector<float> samples = bin_mix(GetParam().levels, 4.0);
  std::array<double, 3> below{};
  std::array<double, 3> lowest{};
  for (int knob = lowest_level_knob; knob <= highest_level_knob; ++knob) {
    AutoLevel level(LevelStart{replaygain_reference_gain_db, knob});
    const Spectrum settled = levelled_blocks(level, samples).back();
    for (int colour = 0; colour < 3; ++colour) {
      const double light = colour_of(settled, colour);
      if (knob > lowest_level_knob) {
        ASSERT_GE(light, below[static_cast<std::size_t>(colour)] * (1.0 - 1e-6))
            << "colour " << colour << ", knob " << knob;
      } else {
        lowest[static_cast<std::size_t>(colour)] = light;
      }
      below[static_cast<std::size_t>(colour)] = light;
    }
  }
  EXPECT_GT(below[0] + below[1] + below[2], 1.5 * (lowest[0] + lowest[1] + lowest[2]));
}

INSTANTIATE_TEST_SUITE_P(Mixes, KnobSteps, ::testing::ValuesIn(mixes), mix_name);

// The usual loudness of the quiet start's track: its own gain (30 dB)
// brings it near the designed levels.
BinDecibels usual_loudness() {
  BinDecibels usual{};
  for (int k = first_level_bin; k <= last_level_bin; ++k) {
    usual[k - first_level_bin] = designed_level_db[k - first_level_bin] - 25.0;
  }
  return usual;
}

BinDecibels under_usual(double decibels) {
  BinDecibels quiet = usual_loudness();
  for (double& level : quiet) level -= decibels;
  return quiet;
}

class QuietStart : public ::testing::TestWithParam<MixCase> {};

// A track that begins quietly (still above the silence floor), after half
// a second of silence, then comes to its usual loudness: from 1 s after its
// first sound, every colour of the tint is lit at least half as much as
// once the music is at its usual loudness.
TEST_P(QuietStart, LightsThePictureWithinASecond) {
  const double start_gain_db = 30.0;
  std::vector<float> samples(static_cast<std::size_t>(block_at(0.5)) * level_block, 0.0f);
  const std::vector<float> quiet_part = bin_mix(GetParam().levels, 3.0, static_cast<long>(samples.size()));
  samples.insert(samples.end(), quiet_part.begin(), quiet_part.end());
  const std::vector<float> usual_part = bin_mix(usual_loudness(), 4.0, static_cast<long>(samples.size()));
  samples.insert(samples.end(), usual_part.begin(), usual_part.end());

  AutoLevel level(LevelStart{start_gain_db, default_level_knob});
  const std::vector<Spectrum> spectra = levelled_blocks(level, samples);
  const Spectrum settled = spectra.back();
  for (std::size_t b = block_at(1.5); b < block_at(3.5); ++b) {
    for (int colour = 0; colour < 3; ++colour) {
      ASSERT_GT(colour_of(spectra[b], colour), 0.5 * colour_of(settled, colour))
          << "colour " << colour << " at " << static_cast<double>(b) * block_seconds << " s";
    }
  }
}

// 30 dB under its usual loudness; and a start whose every bin the show reads
// stands under what a sine at the silence floor gives its bin, the block
// above the floor all the same (a fade-in, or sound mostly above the bins).
INSTANTIATE_TEST_SUITE_P(Starts, QuietStart,
                         ::testing::Values(MixCase{"30_dB_under_its_usual_loudness", under_usual(30.0)},
                                           MixCase{"every_bin_under_a_sine_at_the_silence_floor",
                                                   {-62, -62, -62, -62, -62, -62, -62, -62}}),
                         mix_name);

double brightest_colour(const Spectrum& spectrum) {
  const SpectrumTint tint = spectrum_tint(spectrum);
  return std::max({tint.red, tint.green, tint.blue});
}

// A mix settled at its designed balance; then bins 3 to 7 sound only one
// block in eight (a short note every 0.19 s) and rest 30 dB under between,
// while bins 8 to 10 sound on. On average the bins hardly move, but between
// the notes bins 4 to 6, which light the colours, read next to nothing: the
// rests put the picture out at first, then it is brought out of the dark,
// and from 3 s on nearly every block lights some colour to a tenth of full
// light or more (under that, a picture shows nothing on the console). The
// balance alone leaves it under a tenth for longer than that.
TEST(DesignedBalance, RestsOfTheBinsThatLightThePictureAreBroughtOutOfTheDark) {
  BinDecibels usual{};
  for (int k = first_level_bin; k <= last_level_bin; ++k) {
    usual[k - first_level_bin] = designed_level_db[k - first_level_bin] - 40.0 - (k <= last_lighting_bin ? 10.0 : 0.0);
  }
  std::vector<float> samples = bin_mix(usual, 6.0);
  constexpr int last_note_bin = 7;
  BinDecibels notes_mix{}, held_mix = usual;
  notes_mix.fill(-400.0);
  for (int bin = first_level_bin; bin <= last_note_bin; ++bin) {
    notes_mix[bin - first_level_bin] = usual[bin - first_level_bin];
    held_mix[bin - first_level_bin] = -400.0;
  }
  const auto first = static_cast<long>(samples.size());
  const std::vector<float> notes = bin_mix(notes_mix, 8.0, first);
  const std::vector<float> held = bin_mix(held_mix, 8.0, first);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const bool sounding = (i / level_block) % 8 == 0;
    samples.push_back(held[i] + notes[i] * (sounding ? 1.0f : 0.03f));
  }

  AutoLevel level(LevelStart{replaygain_reference_gain_db, default_level_knob});
  const std::vector<Spectrum> spectra = levelled_blocks(level, samples);
  const std::size_t start = block_at(6.0);
  int dark_at_first = 0;
  for (std::size_t b = start; b < start + block_at(0.5); ++b) dark_at_first += brightest_colour(spectra[b]) < 0.1;
  EXPECT_GT(dark_at_first, 0);
  int lit = 0, blocks = 0;
  for (std::size_t b = start + block_at(3.0); b < spectra.size(); ++b, ++blocks) {
    lit += brightest_colour(spectra[b]) >= 0.1;
  }
  EXPECT_GE(lit, blocks * 95 / 100);
}

// The beats of a mix at its designed balance still move the beat level
// (frame_cycle.h) as much as the show asks of every segment (0.1).
TEST(DesignedBalance, BeatsStillMoveTheBeatLevel) {
  std::vector<float> samples = bin_mix({-40, -40, -40, -45, -50, -55, -55, -55}, 6.0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // A beat twice a second: the mix swells by 12 dB and falls back.
    const double t = static_cast<double>(i) / analysis_rate;
    samples[i] *= static_cast<float>(0.25 + 0.75 * std::pow(std::sin(M_PI * 2.0 * t), 8.0));
  }
  AutoLevel level(LevelStart{replaygain_reference_gain_db, default_level_knob});
  const std::vector<Spectrum> spectra = levelled_blocks(level, samples);
  // Frames at 43 a second (one per block) over the last 4 s.
  float beat_level = 0.0f, lowest = 1e9f, highest = -1e9f;
  for (std::size_t b = 0; b < spectra.size(); ++b) {
    beat_level = next_beat_level(beat_level, spectra[b]);
    if (b < block_at(2.0)) continue;
    lowest = std::min(lowest, beat_level);
    highest = std::max(highest, beat_level);
  }
  EXPECT_GE(highest - lowest, 0.1);
}

// With one gain for every bin the spectrum is the analyser's own at that
// gain, to the bit; with a gain per bin, each bin is scaled by its own and
// clamped, and in silence everything is 0.
TEST(LevelledSpectrum, TakesEachBinsGain) {
  std::array<float, analysis_window> window{};
  for (int n = 0; n < analysis_window; ++n) {
    window[n] = static_cast<float>(0.3 * std::sin(2 * M_PI * 5 * n / analysis_window) +
                                   0.01 * std::sin(2 * M_PI * 9 * n / analysis_window + 1.0) +
                                   0.002 * std::sin(2 * M_PI * 40 * n / analysis_window));
  }
  SpectrumAnalyser analyser;
  Spectrum at_one_gain{}, levelled{};
  analyser.set_gain(3.7f);
  analyser.compute(window, at_one_gain);
  LevelGains gains;
  gains.bins.fill(3.7f);
  gains.others = 3.7f;
  SpectrumAnalyser other;
  compute_levelled_spectrum(other, window, gains, levelled);
  EXPECT_EQ(std::memcmp(levelled.data(), at_one_gain.data(), sizeof levelled), 0);

  Spectrum plain{};
  analyser.set_gain(1.0f);
  analyser.compute(window, plain);
  gains.others = 2.0f;
  gains.bins = {1.0f, 1.0f, 10.0f, 1.0f, 1.0f, 1.0f, 50.0f, 0.5f};
  compute_levelled_spectrum(other, window, gains, levelled);
  for (int bin = 0; bin < spectrum_bins; ++bin) {
    const double expected = std::min(1.0, double{plain[bin]} * gains.of_bin(bin));
    ASSERT_NEAR(levelled[bin], expected, 1e-6 * std::max(expected, 1e-3)) << "bin " << bin;
  }
  EXPECT_EQ(levelled[5], 1.0f);  // 0.3 x 10 is past the clamp

  compute_levelled_spectrum(other, window, LevelGains{}, levelled);
  EXPECT_TRUE(std::all_of(levelled.begin(), levelled.end(), [](float bin) { return bin == 0.0f; }));
}

// A typical mix (10 dB less in the bins that light the colours) settled at
// its designed balance; then its last window louder by a hit of 0 to 40 dB,
// read at the gains of the blocks before it. Unheld, a hit from about 12 dB
// on stands over the clamp in bins 7, 9 and 10 and puts every colour out;
// held, a hit of 30 or 40 dB lights a colour to 0.4 or more, and a window
// that leaves one of the three under the clamp reads the same either way.
// The held picture moves with the hit smoothly: 0.5 dB more moves no bin by
// more than 0.1, where the hold begins as anywhere else.
TEST(LevelledSpectrum, AHitThatClampsEveryDarkeningBinIsHeldNotPutOut) {
  BinDecibels typical{};
  for (int k = first_level_bin; k <= last_level_bin; ++k) {
    typical[k - first_level_bin] =
        designed_level_db[k - first_level_bin] - 40.0 - (k <= last_lighting_bin ? 10.0 : 0.0);
  }
  const std::vector<float> samples = bin_mix(typical, 4.0);
  AutoLevel level(LevelStart{replaygain_reference_gain_db, default_level_knob});
  level.add(samples);
  const LevelGains held = level.gains();
  ASSERT_TRUE(held.hold_hits);
  LevelGains unheld = held;
  unheld.hold_hits = false;
  SpectrumAnalyser analyser;
  const auto read_hit = [&](double hit_db, const LevelGains& gains) {
    std::vector<float> window(samples.end() - analysis_window, samples.end());
    for (float& sample : window) sample *= static_cast<float>(std::pow(10.0, hit_db / 20.0));
    Spectrum spectrum{};
    compute_levelled_spectrum(analyser, window, gains, spectrum);
    return spectrum;
  };
  const auto all_out = [](const Spectrum& spectrum) {
    return spectrum[7] == 1.0f && spectrum[9] == 1.0f && spectrum[10] == 1.0f;
  };

  EXPECT_FALSE(all_out(read_hit(0.0, unheld)));
  for (const double hit_db : {30.0, 40.0}) {
    SCOPED_TRACE(hit_db);
    EXPECT_TRUE(all_out(read_hit(hit_db, unheld)));
    EXPECT_LT(brightest_colour(read_hit(hit_db, unheld)), 0.01);
    EXPECT_GE(brightest_colour(read_hit(hit_db, held)), 0.4);
  }
  Spectrum before = read_hit(0.0, held);
  for (double hit_db = 0.0; hit_db <= 40.0; hit_db += 0.5) {
    const Spectrum plain = read_hit(hit_db, unheld), kept = read_hit(hit_db, held);
    if (!all_out(plain)) {
      ASSERT_EQ(std::memcmp(plain.data(), kept.data(), sizeof kept), 0) << "a hit of " << hit_db << " dB";
    }
    for (int bin = 0; bin < spectrum_bins; ++bin) {
      ASSERT_NEAR(kept[bin], before[bin], 0.1) << "bin " << bin << ", a hit of " << hit_db << " dB";
    }
    before = kept;
  }
}

}  // namespace
}  // namespace vexmorine
