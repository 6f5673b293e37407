// A list of tracks by their lengths: where a time falls, where a step to
// another track lands, and the orders of --shuffle.
#include "music/list_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vexmorine {
namespace {

// The number of tracks can be larger than the number of lengths known; times that fall within the
// known lengths can still be placed.
struct PlaceCase {
  const char* name;
  std::vector<double> lengths;  // the lengths known, in order
  std::size_t tracks;
  double seconds;
  std::optional<ListPlace> expected;
};

void PrintTo(const PlaceCase& place_case, std::ostream* out) { *out << place_case.name; }

class PlaceInList : public ::testing::TestWithParam<PlaceCase> {};

// If the lengths known cannot settle where a time falls, the result is nullopt rather than a
// guess.
TEST_P(PlaceInList, IsSettledByTheLengthsKnown) {
  const PlaceCase& c = GetParam();
  const std::optional<ListPlace> place = place_in_list(c.lengths, c.tracks, c.seconds);
  ASSERT_EQ(place.has_value(), c.expected.has_value());
  if (!place) return;
  EXPECT_EQ(place->track, c.expected->track);
  // A tolerance is used because the seconds within a track come from floating subtraction.
  EXPECT_NEAR(place->seconds, c.expected->seconds, 1e-9);
}

// Traces: with {10, 20} one round lasts 30 s, so 64 s is 4 s into the third round's first track;
// 10 s is a joint and goes to the second track at 0; with {0, 5, 0, 5}, 17 s is 7 s into the
// second 10 s round, which is past track 1's 5 s and so 2 s into track 3; negative times clamp to
// the start; if every length is zero, no time has a place.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceInList,
    ::testing::Values(PlaceCase{"in_the_first_track", {10, 20}, 2, 4.5, ListPlace{0, 4.5}},
                      PlaceCase{"in_the_second_track", {10, 20}, 2, 12, ListPlace{1, 2}},
                      PlaceCase{"at_a_joint", {10, 20}, 2, 10, ListPlace{1, 0}},
                      PlaceCase{"next_round", {10, 20}, 2, 64, ListPlace{0, 4}},
                      PlaceCase{"first_lengths_of_a_long_list", {10, 20}, 3000, 29.5, ListPlace{1, 19.5}},
                      PlaceCase{"past_the_lengths_known", {10, 20}, 3000, 30.5, std::nullopt},
                      PlaceCase{"tracks_that_do_not_open_count_nothing", {0, 5, 0, 5}, 4, 17, ListPlace{3, 2}},
                      PlaceCase{"before_the_start", {10}, 1, -3, ListPlace{0, 0}},
                      PlaceCase{"no_length", {0, 0}, 2, 3, std::nullopt}),
    [](const ::testing::TestParamInfo<PlaceCase>& param_info) { return std::string(param_info.param.name); });

struct TrackStartCase {
  const char* name;
  std::vector<double> lengths;  // the lengths known, in order
  std::size_t tracks;
  double seconds;  // where the music is heard
  int step;        // +1 next, -1 previous
  std::optional<double> expected;
};

void PrintTo(const TrackStartCase& start_case, std::ostream* out) { *out << start_case.name; }

class TrackStart : public ::testing::TestWithParam<TrackStartCase> {};

TEST_P(TrackStart, IsTheStartOfTheTrackSteppedTo) {
  const TrackStartCase& c = GetParam();
  // The step may be more than one track, and its sign gives the direction; the result is a time in
  // the whole playback, counted across rounds.
  const std::optional<double> start = track_start(c.lengths, c.tracks, c.seconds, c.step);
  ASSERT_EQ(start.has_value(), c.expected.has_value());
  if (start) {
    EXPECT_NEAR(*start, *c.expected, 1e-9);
  }
}

// Traces with {40, 12} and a 52 s round: 105 s is 1 s into the third round, so the next track
// starts at 104 + 40 = 144; at 41.5 s "previous" goes back to the first track, but at 45 s it
// restarts the current track at 40; at 53 s it crosses back into the round before, to 40. With
// {10} and three tracks, the start of track 1 is known but its end is not, so two steps, or any
// step from 12 s, give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackStart,
    ::testing::Values(TrackStartCase{"next", {40, 12}, 2, 3, +1, 40},
                      TrackStartCase{"next_twice", {40, 12, 7}, 3, 3, +2, 52},
                      TrackStartCase{"next_after_the_last_is_the_next_round", {40, 12}, 2, 45, +1, 52},
                      TrackStartCase{"next_in_a_later_round", {40, 12}, 2, 105, +1, 144},
                      TrackStartCase{"previous_early_in_a_track", {40, 12}, 2, 41.5, -1, 0},
                      TrackStartCase{"previous_late_in_a_track_is_its_start", {40, 12}, 2, 45, -1, 40},
                      TrackStartCase{"previous_late_twice", {40, 12}, 2, 45, -2, 0},
                      TrackStartCase{"previous_in_the_first_track", {40, 12}, 2, 1, -1, 0},
                      TrackStartCase{"previous_across_rounds", {40, 12}, 2, 53, -1, 40},
                      TrackStartCase{"passes_tracks_without_length", {10, 0, 5}, 3, 2, +1, 10},
                      TrackStartCase{"back_over_tracks_without_length", {10, 0, 5}, 3, 11, -1, 0},
                      TrackStartCase{"next_past_the_lengths_known", {10}, 3, 2, +1, 10},
                      TrackStartCase{"twice_past_the_lengths_known", {10}, 3, 2, +2, std::nullopt},
                      TrackStartCase{"where_the_lengths_do_not_reach", {10}, 3, 12, +1, std::nullopt}),
    [](const ::testing::TestParamInfo<TrackStartCase>& param_info) { return std::string(param_info.param.name); });

// --shuffle: every round holds each track once, in an order of its own,
// the same for the same seed, and never begins with the track just heard.
TEST(ShuffleRounds, EachRoundIsTheListInANewOrder) {
  const std::vector<std::string> tracks = {"a", "b", "c", "d", "e", "f"};
  for (const std::uint64_t seed : {0ull, 1ull, 0xDEADBEEFull}) {
    const std::vector<std::string> played = shuffle_rounds(tracks, seed);
    // The result is all rounds laid end to end, each round as long as the list.
    ASSERT_EQ(played.size(), tracks.size() * shuffled_rounds);
    // The same seed must give the same sequence.
    EXPECT_EQ(played, shuffle_rounds(tracks, seed));
    std::set<std::vector<std::string>> orders;
    for (std::size_t round = 0; round < shuffled_rounds; ++round) {
      // Iterator arithmetic needs a signed difference, so the unsigned offset is cast.
      const auto begin = played.begin() + static_cast<std::ptrdiff_t>(round * tracks.size());
      std::vector<std::string> order(begin, begin + static_cast<std::ptrdiff_t>(tracks.size()));
      // The order is recorded before sorting, so the set holds the shuffled orders themselves.
      orders.insert(order);
      std::sort(order.begin(), order.end());
      // Sorting a round's order must give back the list, which is already sorted, so each track
      // appears exactly once per round.
      EXPECT_EQ(order, tracks) << "seed " << seed << ", round " << round;
      if (round > 0) {
        // The first track of a round must differ from the last one heard in the round before.
        EXPECT_NE(*begin, *(begin - 1)) << "seed " << seed << ", round " << round;
      }
    }
    // 720 orders: sixteen draws give far more than a few of them.
    EXPECT_GT(orders.size(), 8u) << "seed " << seed;
  }
  // Different seeds must give different sequences.
  EXPECT_NE(shuffle_rounds(tracks, 1), shuffle_rounds(tracks, 2));
  // The third argument sets the number of rounds; with one track, nothing else can come next, so
  // the same track repeats.
  EXPECT_EQ(shuffle_rounds({"only"}, 7, 3), (std::vector<std::string>{"only", "only", "only"}));
}

}  // namespace
}  // namespace vexmorine
