// The automatic level on synthetic music fed as samples, in both balances:
// how fast it follows a change of loudness, that silence stays black, and
// that it depends on the samples alone. The designed balance's own
// behaviour is tested on synthetic mixes in
// tests/pure/analysis/designed_balance_test.cpp.
#include "analysis/auto_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/track_level.h"
#include "test_signals.h"

namespace vexmorine {
namespace {

double decibels_to_factor(double decibels) { return std::pow(10.0, decibels / 20.0); }

// `seconds` of the band music at `dbfs`, starting at frame `first`.
std::vector<float> music(double dbfs, double seconds, long first = 0) {
  const testing::Signal signal = testing::band_music(decibels_to_factor(dbfs), analysis_rate);
  std::vector<float> samples(static_cast<std::size_t>(seconds * analysis_rate));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = signal(0, first + static_cast<long>(i));
  return samples;
}

std::vector<float> joined(std::vector<float> first, const std::vector<float>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The mean of the last two seconds: four pulses of the chord, over which the
// gain sways a little.
double settled_db(const std::vector<double>& gains) {
  const std::size_t span = 2 * analysis_rate;
  double sum = 0.0;
  for (std::size_t i = gains.size() - span; i < gains.size(); ++i) sum += gains[i];
  return sum / static_cast<double>(span);
}

// The gain in dB, but for a constant, after every sample: minus the level,
// L in the music's own balance (the gain is the target less L), C in the
// designed one (every bin's gain is the knob less C less its balance).
std::vector<double> gains_db(AutoLevel& level, const std::vector<float>& samples) {
  std::vector<double> decibels(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    level.add(std::span(samples).subspan(i, 1));
    decibels[i] = -level.level_db();
  }
  return decibels;
}

struct StepCase {
  const char* name;
  double step_db;
  double near_db;         // how near the new level it comes
  double within_seconds;  // the stated time to come that near
  LevelStart start;
  double after_seconds = 12.0;  // long enough to settle
};

void PrintTo(const StepCase& step, std::ostream* out) { *out << step.name; }

class LevelStep : public ::testing::TestWithParam<StepCase> {};

// Music at -20 dBFS for 8 s, then the same music louder or quieter: the
// gain moves by the step, comes within near_db of its new value in the
// stated time, and never goes past it on the way.
TEST_P(LevelStep, FollowsWithinItsStatedTime) {
  const auto [name, step_db, near_db, within_seconds, start, after_seconds] = GetParam();
  AutoLevel level(start);
  const std::vector<double> before = gains_db(level, music(-20.0, 8.0));
  const long step_at = static_cast<long>(before.size());
  const std::vector<double> after = gains_db(level, music(-20.0 + step_db, after_seconds, step_at));
  const double settled = settled_db(after);
  // The level is proportional: the new gain makes up for the step.
  EXPECT_NEAR(settled - settled_db(before), -step_db, 0.5);
  const auto within = static_cast<std::size_t>(within_seconds * analysis_rate);
  for (std::size_t i = within; i < after.size(); ++i) {
    ASSERT_NEAR(after[i], settled, near_db) << static_cast<double>(i) / analysis_rate << " s after the step";
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (step_db < 0) {
      ASSERT_LE(after[i], settled + 0.5) << i;
    } else {
      ASSERT_GE(after[i], settled - 0.5) << i;
    }
  }
}

const LevelStart designed_track = level_start_for(TrackLevel{}, default_level_knob);
const LevelStart designed_live = live_level_start(default_level_knob);
const LevelStart music_track = level_start_for(TrackLevel{}, default_level_knob, LevelBalance::music);
const LevelStart music_live = live_level_start(default_level_knob, LevelBalance::music);

// The times auto_level.h states. The designed balance takes the last 3 dB
// over balance_seconds, and so is given longer to settle.
INSTANTIATE_TEST_SUITE_P(Steps, LevelStep,
                         ::testing::Values(StepCase{"quieter_by_20_dB", -20.0, 3.0, 2.5, designed_track, 24.0},
                                           StepCase{"quieter_by_20_dB_settled", -20.0, 1.0, 7.0, designed_track, 24.0},
                                           StepCase{"quieter_by_30_dB", -30.0, 3.0, 3.0, designed_track, 24.0},
                                           StepCase{"louder_by_10_dB", 10.0, 3.0, 1.0, designed_track, 24.0},
                                           StepCase{"louder_by_10_dB_settled", 10.0, 1.0, 5.0, designed_track, 24.0},
                                           StepCase{"live_quieter_by_30_dB", -30.0, 3.0, 2.5, designed_live, 24.0},
                                           StepCase{"live_louder_by_10_dB", 10.0, 3.0, 1.0, designed_live, 24.0},
                                           StepCase{"own_balance_quieter_by_20_dB", -20.0, 1.0, 3.0, music_track},
                                           StepCase{"own_balance_quieter_by_30_dB", -30.0, 1.0, 3.5, music_track},
                                           StepCase{"own_balance_louder_by_10_dB", 10.0, 1.0, 1.5, music_track},
                                           StepCase{"own_balance_live_quieter_by_30_dB", -30.0, 1.0, 3.0, music_live},
                                           StepCase{"own_balance_live_louder_by_10_dB", 10.0, 1.0, 3.0, music_live}),
                         [](const ::testing::TestParamInfo<StepCase>& param_info) { return param_info.param.name; });

// From the typical start of a live source, music much quieter or louder than
// typical: the gain moves straight towards its level, never past it by more
// than the sway of the beats (which the designed balance's first 1.5 s of
// sound follow closely).
TEST(AutoLevel, StartsWithoutOvershoot) {
  for (const auto& [balance, sway_db] : {std::pair{LevelBalance::designed, 1.5}, std::pair{LevelBalance::music, 0.5}}) {
    for (const double dbfs : {-50.0, -35.0, -20.0, -6.0}) {
      AutoLevel level(live_level_start(default_level_knob, balance));
      const std::vector<double> gains = gains_db(level, music(dbfs, 10.0));
      const double settled = settled_db(gains);
      const double start = gains.front();
      for (const double gain : gains) {
        ASSERT_LE(gain, std::max(start, settled) + sway_db) << dbfs << " dBFS";
        ASSERT_GE(gain, std::min(start, settled) - sway_db) << dbfs << " dBFS";
      }
    }
  }
}

// Digital silence and noise under the floor give gain 0 from the first
// silent block on; music after a pause comes back at the level it had.
TEST(AutoLevel, SilenceIsBlackAndHoldsTheLevel) {
  const testing::Signal noise = [](int, long frame) {
    // A full-scale pseudo-random sequence at -70 dBFS RMS.
    const auto bits = static_cast<std::uint32_t>(frame) * 2654435761u;
    return static_cast<float>(decibels_to_factor(-70.0) * std::sqrt(3.0) * ((bits >> 8) / 8388608.0 - 1.0));
  };
  std::vector<float> quiet(static_cast<std::size_t>(3 * analysis_rate));
  for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] = noise(0, static_cast<long>(i));
  const struct {
    const char* name;
    std::vector<float> pause;
  } pauses[] = {{"digital silence", std::vector<float>(quiet.size(), 0.0f)}, {"noise at -70 dBFS", quiet}};
  for (const LevelBalance balance : {LevelBalance::designed, LevelBalance::music}) {
    for (const auto& [name, pause] : pauses) {
      AutoLevel level(level_start_for(TrackLevel{}, default_level_knob, balance));
      const std::vector<float> before = music(-30.0, 5.0);
      level.add(before);
      const LevelGains playing = level.gains();
      std::vector<LevelGains> gains(pause.size());
      level.add(pause, gains);
      for (std::size_t i = 2 * level_block; i < gains.size(); ++i) {
        ASSERT_TRUE(gains[i] == LevelGains{}) << name << ", " << i;
      }
      // Two blocks of the music again: the first level block after the pause.
      level.add(music(-30.0, 2.0 * level_block / analysis_rate, static_cast<long>(before.size())));
      for (int bin = first_level_bin; bin <= last_level_bin; ++bin) {
        EXPECT_NEAR(20 * std::log10(level.gains().of_bin(bin) / playing.of_bin(bin)), 0.0, 1.0) << name;
      }
    }
    // Silence from the start as well.
    AutoLevel level(level_start_for(TrackLevel{}, default_level_knob, balance));
    level.add(std::vector<float>(4 * level_block, 0.0f));
    EXPECT_TRUE(level.gains() == LevelGains{});
  }
}

// The same samples give the same gains, to the bit, in pieces of any size;
// silence given as a count is silence given as zeros.
TEST(AutoLevel, GainsDependOnTheSamplesAlone) {
  const std::vector<float> samples =
      joined(joined(music(-25.0, 3.0), music(-45.0, 2.0)), std::vector<float>(5000, 0.0f));
  for (const LevelBalance balance : {LevelBalance::designed, LevelBalance::music}) {
    const LevelStart start = level_start_for(TrackLevel{}, default_level_knob, balance);
    AutoLevel whole(start);
    std::vector<LevelGains> expected(samples.size());
    whole.add(samples, expected);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1000}, std::size_t{4096}}) {
      AutoLevel level(start);
      std::vector<LevelGains> gains(samples.size());
      for (std::size_t at = 0; at < samples.size(); at += piece) {
        const std::size_t count = std::min(piece, samples.size() - at);
        level.add(std::span(samples).subspan(at, count), std::span(gains).subspan(at, count));
      }
      EXPECT_EQ(std::memcmp(gains.data(), expected.data(), gains.size() * sizeof(LevelGains)), 0) << piece;
    }
    for (const std::int64_t silence : {std::int64_t{1}, std::int64_t{1023}, std::int64_t{50000}}) {
      const std::vector<float> sound = music(-25.0, 1.01);
      AutoLevel by_count(start), by_zeros(start);
      by_count.add(sound);
      by_zeros.add(sound);
      by_count.add_silence(silence);
      by_zeros.add(std::vector<float>(static_cast<std::size_t>(silence), 0.0f));
      const std::vector<float> more = music(-25.0, 0.5);
      by_count.add(more);
      by_zeros.add(more);
      EXPECT_TRUE(by_count.gains() == by_zeros.gains()) << silence;
      EXPECT_EQ(by_count.level_db(), by_zeros.level_db()) << silence;
    }
  }
}

// The music's own balance gives every bin the one gain the last release
// gave: a level L that follows the band level of bins 7, 9 and 10.
TEST(AutoLevel, TheMusicsOwnBalanceIsOneGainForAllBins) {
  AutoLevel level(level_start_for(TrackLevel{}, default_level_knob, LevelBalance::music));
  level.add(music(-25.0, 3.0));
  const LevelGains& gains = level.gains();
  for (const float gain : gains.bins) EXPECT_EQ(gain, gains.others);
  EXPECT_NEAR(20 * std::log10(gains.others), level_target_db(default_level_knob) - level.level_db(), 1e-4);

  // A hit 40 dB over the music reads as the analyser gives it at that one
  // gain, every bin at the clamp included: nothing is held.
  std::vector<float> hit = music(-25.0, 3.0);
  hit.erase(hit.begin(), hit.end() - analysis_window);
  for (float& sample : hit) sample *= 100.0f;
  SpectrumAnalyser analyser;
  Spectrum levelled{}, at_one_gain{};
  compute_levelled_spectrum(analyser, hit, gains, levelled);
  analyser.set_gain(gains.others);
  analyser.compute(hit, at_one_gain);
  EXPECT_EQ(at_one_gain[7], 1.0f);
  EXPECT_EQ(std::memcmp(levelled.data(), at_one_gain.data(), sizeof levelled), 0);
}

// The knob: whole numbers in its range only; each step aims higher.
TEST(AutoLevel, KnobIsAWholeNumberAndEachStepAimsHigher) {
  const struct {
    const char* text;
    bool accepted;
    int knob;
  } cases[] = {{"1", true, 1},
               {"8", true, 8},
               {"10", true, 10},
               {"0", false, 0},
               {"11", false, 0},
               {"-1", false, 0},
               {"5.5", false, 0},
               {"", false, 0},
               {"7x", false, 0},
               {" 3", true, 3},
               {"99999999999999999999", false, 0}};
  for (const auto& c : cases) {
    int knob = -1;
    EXPECT_EQ(parse_level_knob(c.text, knob), c.accepted) << '"' << c.text << '"';
    if (c.accepted) {
      EXPECT_EQ(knob, c.knob) << c.text;
    }
  }
  for (int knob = lowest_level_knob; knob < highest_level_knob; ++knob) {
    EXPECT_NEAR(level_target_db(knob + 1) - level_target_db(knob), level_step_db, 1e-12) << knob;
    EXPECT_NEAR(knob_offset_db(knob + 1) - knob_offset_db(knob), level_step_db, 1e-12) << knob;
  }
  EXPECT_EQ(knob_offset_db(highest_level_knob), 0.0);
}

// The balance by its name on the command line.
TEST(AutoLevel, BalanceIsNamed) {
  const struct {
    const char* text;
    bool accepted;
    LevelBalance balance;
  } cases[] = {{"designed", true, LevelBalance::designed},
               {"music", true, LevelBalance::music},
               {"Music", false, LevelBalance::designed},
               {"", false, LevelBalance::designed},
               {"designed ", false, LevelBalance::designed}};
  for (const auto& c : cases) {
    LevelBalance balance = LevelBalance::designed;
    EXPECT_EQ(parse_level_balance(c.text, balance), c.accepted) << '"' << c.text << '"';
    EXPECT_EQ(balance, c.balance) << '"' << c.text << '"';
  }
}

// A track's own gain is where its level starts; a track of unknown level
// starts from the typical gain of mastered music.
TEST(AutoLevel, StartsFromTheTracksGainWhenKnown) {
  TrackLevel measured;
  measured.source = TrackLevel::Source::measured;
  measured.gain_db = 12.5;
  EXPECT_EQ(level_start_for(measured, 3).gain_db, 12.5);
  EXPECT_EQ(level_start_for(measured, 3).knob, 3);
  EXPECT_EQ(level_start_for(measured, 3).balance, LevelBalance::designed);
  EXPECT_EQ(level_start_for(measured, 3, LevelBalance::music).balance, LevelBalance::music);
  EXPECT_EQ(level_start_for(TrackLevel{}, 7).gain_db, replaygain_reference_gain_db);
}

}  // namespace
}  // namespace vexmorine
