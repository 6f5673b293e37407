// The beat tracker of find_form (track_form.h) on click tracks made in
// memory: steady tempos across its range, a change of tempo, silence. Each
// case gives where the beats are known to fall: on every click, or on every
// other click where the tracker takes half the tempo, within a stretch of
// the track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "form/track_form.h"
#include "synthetic_music.h"

namespace vexmorine {
namespace {

// How far a beat may stand from its click: about a form block (23 ms).
constexpr double beat_tolerance = 0.025;

struct BeatCase {
  std::string name;
  double length;               // seconds
  std::vector<double> clicks;  // seconds
  int clicks_per_beat;         // 1: a beat on every click; 2: on every other
  double from, to;             // the stretch checked, seconds
};

// The distance from `time` to the nearest of `times`, and its index.
std::pair<double, std::size_t> nearest(const std::vector<double>& times, double time) {
  std::pair<double, std::size_t> best{1e9, 0};
  for (std::size_t i = 0; i < times.size(); ++i) best = std::min(best, {std::abs(times[i] - time), i});
  return best;
}

std::vector<BeatCase> beat_cases() {
  std::vector<double> change = testing::click_times(0.25, 0.5, 15.0);
  const std::vector<double> faster = testing::click_times(15.0, 0.4, 30.0);
  change.insert(change.end(), faster.begin(), faster.end());
  return {
      // 120 and 60 beats a minute weigh alike here: the tracker takes 60.
      {"steady_120_bpm_on_every_other_click", 20.0, testing::click_times(0.25, 0.5, 20.0), 2, 0.0, 20.0},
      {"steady_90_bpm", 20.0, testing::click_times(0.3, 60.0 / 90.0, 20.0), 1, 0.0, 20.0},
      {"steady_150_bpm", 20.0, testing::click_times(0.1, 0.4, 20.0), 1, 0.0, 20.0},
      {"steady_70_bpm", 24.0, testing::click_times(0.5, 60.0 / 70.0, 24.0), 1, 0.0, 24.0},
      // One period for the whole track: the later tempo's, which has the
      // more clicks; before the change the beats keep it and miss clicks.
      {"from_120_to_150_bpm_follows_the_later_tempo", 30.0, change, 1, 15.0, 30.0},
  };
}

class BeatTracker : public ::testing::TestWithParam<BeatCase> {};

TEST_P(BeatTracker, BeatsFallOnTheirClicksAndNowhereElse) {
  const BeatCase& beat_case = GetParam();
  const TrackForm form = testing::form_of(testing::clicks_at(beat_case.length, beat_case.clicks));
  std::vector<double> beats;
  for (const FormMoment& beat : form.beats) {
    EXPECT_GE(beat.strength, 0.0);
    EXPECT_LE(beat.strength, 1.0);
    if (beat.time >= beat_case.from - beat_tolerance && beat.time < beat_case.to) beats.push_back(beat.time);
  }
  ASSERT_FALSE(beats.empty());
  // The click of the first beat sets which clicks carry one.
  const std::size_t first = nearest(beat_case.clicks, beats.front()).second;
  for (std::size_t i = 0; i < beat_case.clicks.size(); ++i) {
    const double click = beat_case.clicks[i];
    if (click < beat_case.from || click >= beat_case.to) continue;
    const bool carries = i >= first && (i - first) % static_cast<std::size_t>(beat_case.clicks_per_beat) == 0;
    if (carries) {
      EXPECT_LE(nearest(beats, click).first, beat_tolerance) << "no beat on the click at " << click << " s";
    }
  }
  for (const double beat : beats) {
    EXPECT_LE(nearest(beat_case.clicks, beat).first, beat_tolerance) << "a beat at " << beat << " s on no click";
  }
  const auto expected_beats =
      static_cast<std::size_t>(std::count_if(beat_case.clicks.begin(), beat_case.clicks.end(), [&](double click) {
        return click >= beat_case.from && click < beat_case.to;
      }));
  EXPECT_NEAR(static_cast<double>(beats.size()), static_cast<double>(expected_beats) / beat_case.clicks_per_beat, 1.0);
  EXPECT_TRUE(std::is_sorted(form.beats.begin(), form.beats.end(),
                             [](const FormMoment& a, const FormMoment& b) { return a.time < b.time; }));
}

INSTANTIATE_TEST_SUITE_P(Clicks, BeatTracker, ::testing::ValuesIn(beat_cases()),
                         [](const ::testing::TestParamInfo<BeatCase>& param_info) { return param_info.param.name; });

TEST(BeatTracker, SilenceHasNoBeats) {
  const std::vector<float> silence(static_cast<std::size_t>(20 * testing::music_rate), 0.0f);
  EXPECT_TRUE(testing::form_of(silence).beats.empty());
}

}  // namespace
}  // namespace vexmorine
