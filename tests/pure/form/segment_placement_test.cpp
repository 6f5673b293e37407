// The placement of the cuts on forms made by hand.
#include "form/segment_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "show/fitted_timeline.h"

namespace vexmorine {
namespace {

std::vector<double> cuts_of(const TrackForm& form) {
  const std::array<double, segment_count> ends = designed_ends();
  return place_segments(form, ends);
}

struct PlacementCase {
  std::string name;
  TrackForm form;
  // Cuts expected at these times (cut number, seconds); the others are
  // checked for order, room and the end only.
  std::vector<std::pair<int, double>> expected;
  // No cut lies within 1 s of these times.
  std::vector<double> avoided = {};
  // No segment is shorter than this, in seconds.
  double shortest = 0;
};

void PrintTo(const PlacementCase& placement, std::ostream* out) { *out << placement.name; }

std::vector<PlacementCase> placement_cases() {
  const std::array<double, segment_count + 1> stretched = scaled_cuts(240);
  std::vector<PlacementCase> cases;
  {
    PlacementCase c{"no_form_stretches_the_show", {}, {}};
    c.form.length = 240;
    c.shortest = 3.0;
    for (int cut = 1; cut < segment_count; ++cut)
      c.expected.emplace_back(cut, stretched[static_cast<std::size_t>(cut)]);
    cases.push_back(c);
  }
  {
    // A strong boundary 3 s after where cut 6 would fall takes it; a weak one
    // near cut 10 is left alone, and the cuts between keep their proportions.
    PlacementCase c{"a_strong_boundary_takes_the_nearest_cut", {}, {}};
    c.form.length = 240;
    c.shortest = 3.0;
    c.form.boundaries = {{stretched[6] + 3.0, 1.0}, {stretched[10] + 4.0, boundary_floor / 2}};
    c.expected = {{6, stretched[6] + 3.0}};
    c.avoided = {stretched[10] + 4.0};
    cases.push_back(c);
  }
  {
    // A beat within reach takes a cut placed by proportion; the strongest wins.
    PlacementCase c{"a_strong_beat_near_the_cut_takes_it", {}, {}};
    c.form.length = 240;
    c.shortest = 3.0;
    c.form.beats = {{stretched[3] - 1.0, 0.2}, {stretched[3] + 0.8, 0.9}, {stretched[3] + 2.5, 1.0}};
    c.expected = {{3, stretched[3] + 0.8}};
    cases.push_back(c);
  }
  {
    // Two strong boundaries 1 s apart: only one of them can hold a cut.
    PlacementCase c{"boundaries_closer_than_a_segment_take_one_cut", {}, {}};
    c.form.length = 200;
    c.shortest = 3.0;  // the shortest designed segment, 9.23 s of 471, is 3.9 s here, 0.9 of it over 3 s
    const std::array<double, segment_count + 1> at200 = scaled_cuts(200);
    c.form.boundaries = {{at200[8], 1.0}, {at200[8] + 1.0, 0.9}};
    c.expected = {{8, at200[8]}};
    cases.push_back(c);
  }
  {
    // A short track: segments shorter than 3 s, none much below the shortest
    // stretched one.
    PlacementCase c{"a_short_track_keeps_every_segment", {}, {}};
    c.form.length = 20;
    c.shortest = 1.0;  // 9.23 s of 471 is 0.39 s here: fewest_segment_seconds
    c.form.boundaries = {{0.3, 1.0}, {19.9, 1.0}, {10.0, 1.0}};
    cases.push_back(c);
  }
  return cases;
}

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, CutsAreOrderedRoomyAndEndWithTheTrack) {
  const PlacementCase& c = GetParam();
  const std::vector<double> cuts = cuts_of(c.form);
  ASSERT_EQ(cuts.size(), static_cast<std::size_t>(segment_count + 1));
  EXPECT_EQ(cuts.front(), 0.0);
  EXPECT_EQ(cuts.back(), c.form.length);
  for (std::size_t i = 1; i < cuts.size(); ++i) EXPECT_GE(cuts[i] - cuts[i - 1], c.shortest - 1e-9) << "segment " << i;
  for (const auto& [cut, time] : c.expected)
    EXPECT_NEAR(cuts[static_cast<std::size_t>(cut)], time, 1e-9) << "cut " << cut;
  for (const double time : c.avoided) {
    for (const double cut : cuts) EXPECT_GT(std::fabs(cut - time), 1.0) << "a cut at " << cut;
  }
  // The same form, the same cuts.
  EXPECT_EQ(cuts_of(c.form), cuts);
}

struct ShortCase {
  std::string name;
  double length;
};

void PrintTo(const ShortCase& short_case, std::ostream* out) { *out << short_case.name; }

class TooShort : public ::testing::TestWithParam<ShortCase> {};

// Music too short for 17 segments of fewest_segment_seconds gets the finale
// alone: every earlier cut at 0, one segment that ends with the music.
TEST_P(TooShort, GetsTheFinaleAlone) {
  TrackForm form;
  form.length = GetParam().length;
  const std::vector<double> cuts = cuts_of(form);
  ASSERT_EQ(cuts.size(), static_cast<std::size_t>(segment_count + 1));
  for (int cut = 0; cut < segment_count; ++cut) EXPECT_EQ(cuts[static_cast<std::size_t>(cut)], 0.0) << cut;
  EXPECT_EQ(cuts.back(), form.length);
}

INSTANTIATE_TEST_SUITE_P(Music, TooShort,
                         ::testing::Values(ShortCase{"six_samples", 6.0 / 44100}, ShortCase{"one_second", 1.0},
                                           ShortCase{"just_under", finale_only_below(segment_count) - 0.001}),
                         [](const ::testing::TestParamInfo<ShortCase>& param_info) { return param_info.param.name; });

// Music just long enough for every segment: none shorter than a second.
TEST(Placement, MusicJustLongEnoughKeepsEverySegmentASecond) {
  TrackForm form;
  form.length = finale_only_below(segment_count);
  const std::vector<double> cuts = cuts_of(form);
  for (std::size_t i = 1; i < cuts.size(); ++i) EXPECT_GE(cuts[i] - cuts[i - 1], fewest_segment_seconds - 1e-9) << i;
  EXPECT_EQ(cuts.back(), form.length);
}

INSTANTIATE_TEST_SUITE_P(Forms, Placement, ::testing::ValuesIn(placement_cases()),
                         [](const ::testing::TestParamInfo<PlacementCase>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
}  // namespace vexmorine
