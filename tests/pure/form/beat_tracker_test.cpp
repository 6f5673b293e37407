// The beat tracker of find_form (track_form.h) on click tracks made in
// memory: steady tempos across its range, a change of tempo, silence. A
// beat must fall on every click away from the ends, and every beat on a
// click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "form/track_form.h"
#include "synthetic_music.h"

namespace vexmorine {
namespace {

// How far a beat may stand from its click: a form block is about 23 ms.
constexpr double beat_tolerance = 0.035;
// The tracker may miss the clicks this close to either end of the track.
constexpr double edge_seconds = 2.0;

struct BeatCase {
  std::string name;
  double length;               // seconds
  std::vector<double> clicks;  // seconds
};

double nearest(const std::vector<double>& times, double time) {
  double best = 1e9;
  for (const double other : times) best = std::min(best, std::abs(other - time));
  return best;
}

std::vector<BeatCase> beat_cases() {
  std::vector<double> change = testing::click_times(0.25, 0.5, 15.0);
  const std::vector<double> faster = testing::click_times(15.0, 0.4, 30.0);
  change.insert(change.end(), faster.begin(), faster.end());
  return {
      {"steady_120_bpm", 20.0, testing::click_times(0.25, 0.5, 20.0)},
      {"steady_90_bpm", 20.0, testing::click_times(0.3, 60.0 / 90.0, 20.0)},
      {"steady_150_bpm", 20.0, testing::click_times(0.1, 0.4, 20.0)},
      {"steady_70_bpm", 24.0, testing::click_times(0.5, 60.0 / 70.0, 24.0)},
      {"from_120_to_150_bpm", 30.0, change},
  };
}

class BeatTracker : public ::testing::TestWithParam<BeatCase> {};

TEST_P(BeatTracker, ABeatFallsOnEveryClickAndOnNothingElse) {
  const BeatCase& beat_case = GetParam();
  const TrackForm form = testing::form_of(testing::clicks_at(beat_case.length, beat_case.clicks));
  std::vector<double> beats;
  for (const FormMoment& beat : form.beats) beats.push_back(beat.time);
  ASSERT_FALSE(beats.empty());
  for (const double click : beat_case.clicks) {
    if (click < edge_seconds || click > beat_case.length - edge_seconds) continue;
    EXPECT_LE(nearest(beats, click), beat_tolerance) << "no beat on the click at " << click << " s";
  }
  for (const FormMoment& beat : form.beats) {
    EXPECT_LE(nearest(beat_case.clicks, beat.time), beat_tolerance) << "a beat at " << beat.time << " s on no click";
    EXPECT_GE(beat.strength, 0.0);
    EXPECT_LE(beat.strength, 1.0);
  }
  EXPECT_TRUE(std::is_sorted(beats.begin(), beats.end()));
}

INSTANTIATE_TEST_SUITE_P(Clicks, BeatTracker, ::testing::ValuesIn(beat_cases()),
                         [](const ::testing::TestParamInfo<BeatCase>& info) { return info.param.name; });

TEST(BeatTracker, SilenceHasNoBeats) {
  const std::vector<float> silence(static_cast<std::size_t>(20 * testing::music_rate), 0.0f);
  EXPECT_TRUE(testing::form_of(silence).beats.empty());
}

}  // namespace
}  // namespace vexmorine
