// The show placed on synthetic music: the analysis and the placement
// together, as --fit runs them on a decoded track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "form/segment_placement.h"
#include "show/fitted_timeline.h"
#include "synthetic_music.h"

namespace vexmorine {
namespace {

using testing::click_track;
using testing::crossfaded;
using testing::form_of;
using testing::music_rate;
using testing::sections;

std::vector<double> cuts_of(const TrackForm& form) {
  const std::array<double, segment_count> ends = designed_ends();
  return place_segments(form, ends);
}

double nearest(const std::vector<double>& cuts, double time) {
  double best = cuts[1];
  for (std::size_t i = 1; i + 1 < cuts.size(); ++i) {
    if (std::fabs(cuts[i] - time) < std::fabs(best - time)) best = cuts[i];
  }
  return best;
}

// Every segment lasts 3 s or more, and the last ends with the track.
void expect_whole_segments(const std::vector<double>& cuts, double length) {
  ASSERT_EQ(cuts.size(), static_cast<std::size_t>(segment_count + 1));
  EXPECT_EQ(cuts.front(), 0.0);
  EXPECT_EQ(cuts.back(), length);
  for (std::size_t i = 1; i < cuts.size(); ++i) {
    EXPECT_GE(cuts[i] - cuts[i - 1], shortest_segment_seconds - 1e-9) << "segment " << i;
  }
}

TEST(FormAnalysis, CutsFallWhereTheTimbreChanges) {
  const double length = 200;
  // Changes away from where the stretched show would cut (35.6, 80.7, 126.7,
  // 163.9 s...): the cuts must move to them.
  const std::vector<double> changes{31.3, 88.1, 131.7, 172.4};
  const std::vector<float> music = sections(length, changes);
  const std::vector<double> cuts = cuts_of(form_of(music));
  for (const double change : changes) {
    EXPECT_NEAR(nearest(cuts, change), change, 0.1) << "the change at " << change << " s";
  }
  expect_whole_segments(cuts, static_cast<double>(music.size()) / music_rate);
}

TEST(FormAnalysis, CutsWithoutSectionsFollowTheBeat) {
  const double length = 190, first = 0.31, period = 0.47;
  const std::vector<double> cuts = cuts_of(form_of(click_track(length, first, period)));
  for (std::size_t i = 1; i + 1 < cuts.size(); ++i) {
    const double beats = (cuts[i] - first) / period;
    // A frame's centre lies within 25 ms of the click it starts on.
    EXPECT_NEAR((beats - std::round(beats)) * period, 0.0, 0.025) << "cut " << i << " at " << cuts[i];
  }
  expect_whole_segments(cuts, std::floor(length * music_rate) / music_rate);
}

// A medley of distinct timbres joined at irregular times, one join (247.8 s)
// in the middle of the longest stretched segment (231.6 to 264.0 s): every
// join gets a cut.
TEST(FormAnalysis, EveryJoinOfAMedleyGetsACut) {
  const double length = 300;
  const std::vector<double> joins{23.4, 61.9, 97.3, 142.8, 171.1, 247.8, 281.5};
  const std::vector<double> cuts = cuts_of(form_of(sections(length, joins)));
  for (const double join : joins) EXPECT_NEAR(nearest(cuts, join), join, 0.5) << "the join at " << join << " s";
  expect_whole_segments(cuts, length);
}

// Joins crossfaded over 3 s: each gets a cut within its fade.
TEST(FormAnalysis, EveryCrossfadeGetsACutWithinItsFade) {
  const double length = 300, fade = 3;
  const std::vector<double> joins{37.2, 88.6, 130.4, 196.9, 247.8};
  const std::vector<double> cuts = cuts_of(form_of(crossfaded(length, joins, fade)));
  for (const double join : joins) {
    EXPECT_NEAR(nearest(cuts, join), join, fade / 2) << "the fade centred on " << join << " s";
  }
  expect_whole_segments(cuts, length);
}

// The same samples, cut into other pieces, give the same cuts to the bit.
TEST(FormAnalysis, ThePlanIsTheSameWhateverThePieces) {
  const std::vector<float> music = sections(185, {40.0, 97.5, 150.0});
  const std::vector<double> cuts = cuts_of(form_of(music, 1000));
  EXPECT_EQ(cuts_of(form_of(music, 1000)), cuts);
  EXPECT_EQ(cuts_of(form_of(music, 4096)), cuts);
  EXPECT_EQ(cuts_of(form_of(music, 333)), cuts);
}

}  // namespace
}  // namespace vexmorine
