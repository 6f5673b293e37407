// The terminal platform's decisions (ShowSteering), fed with clock readings:
// jumps, the pause, --start and --loop, the note's time, the knob.
#include "terminal_show/terminal_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/auto_level.h"
#include "show/timeline.h"

namespace vexmorine {
namespace {

// The Show's start time of the run: a reading of the show clock.
constexpr float run_start = 1000.0f;

std::uint32_t at_seconds(double seconds) {
  return static_cast<std::uint32_t>(run_start) + static_cast<std::uint32_t>(std::llround(seconds * 1000));
}

// The millisecond of the start of `segment`, and the show time the clock
// reads `later` milliseconds after it.
double start_milliseconds(int segment) { return std::round(segment_start(segment) * 1000); }
float start_read(int segment, double later = 0) {
  return static_cast<float>((start_milliseconds(segment) + later) / 1000);
}

TEST(ShowSteering, KeysBeforeTheFirstFrameJumpNowhere) {
  const ShowSteering steering(default_level_knob, 0);
  EXPECT_EQ(steering.jump_target(+1), std::nullopt);
  EXPECT_EQ(steering.jump_target(-1), std::nullopt);
}

struct JumpCase {
  const char* name;
  double seconds;          // the show time when the keys come
  std::vector<int> steps;  // +1 Right, -1 Left, all at that moment
  int segment;             // where the last one goes; segment_count: no jump
};

class ShowSteeringJump : public ::testing::TestWithParam<JumpCase> {};

// The show time read after the jumps is the start of the segment, which the
// Show then draws (it draws the segment that holds the show time); a key
// pressed again at once counts from that segment, though its start reads
// just below it as a float.
TEST_P(ShowSteeringJump, LandsOnTheStartOfTheSegment) {
  const JumpCase& c = GetParam();
  ShowSteering steering(default_level_knob, 0);
  const std::uint32_t now = at_seconds(c.seconds);
  float time = steering.show_time(run_start, now);
  std::optional<int> target;
  for (const int step : c.steps) {
    target = steering.jump_target(step);
    ASSERT_TRUE(target.has_value());
    if (*target < segment_count) steering.jump_to(*target, now);
    time = steering.show_time(run_start, now);
  }
  EXPECT_EQ(target, c.segment);
  if (c.segment == segment_count) {
    EXPECT_EQ(time, static_cast<float>(c.seconds));
    return;
  }
  EXPECT_EQ(time, start_read(c.segment));
  // A millisecond on, the show is in that segment and counts on from there.
  const float later = steering.show_time(run_start, now + 1);
  EXPECT_EQ(segment_at(later), c.segment);
  EXPECT_EQ(later, start_read(c.segment, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShowSteeringJump,
    ::testing::Values(JumpCase{"right_from_the_first", 5.0, {+1}, 1}, JumpCase{"right_twice_at_once", 5.0, {+1, +1}, 2},
                      JumpCase{"left_in_the_first", 5.0, {-1}, 0}, JumpCase{"left_from_the_third", 30.0, {-1}, 1},
                      JumpCase{"left_twice_at_once", 30.0, {-1, -1}, 0},
                      JumpCase{"right_then_left", 100.0, {+1, -1}, 5},
                      JumpCase{"right_in_the_last", 460.0, {+1}, segment_count}),
    [](const ::testing::TestParamInfo<JumpCase>& param_info) { return std::string(param_info.param.name); });

// Paused, the show time and the clock of the title stand still, a jump
// included; resumed, they go on from where they stood.
TEST(ShowSteering, APauseHoldsTheShowTimeAndTheClock) {
  ShowSteering steering(default_level_knob, 0);
  EXPECT_EQ(steering.show_time(run_start, at_seconds(2.0)), 2.0f);
  steering.set_paused(true, at_seconds(2.0));
  const std::uint32_t held_clock = steering.clock(at_seconds(2.0));
  EXPECT_EQ(steering.show_time(run_start, at_seconds(7.0)), 2.0f);
  EXPECT_EQ(steering.clock(at_seconds(7.0)), held_clock);

  steering.jump_to(*steering.jump_target(+1), at_seconds(8.0));
  EXPECT_EQ(steering.show_time(run_start, at_seconds(9.0)), start_read(1));

  steering.set_paused(false, at_seconds(10.0));
  EXPECT_EQ(steering.show_time(run_start, at_seconds(10.5)), static_cast<float>(9.730));
  EXPECT_EQ(steering.clock(at_seconds(10.5)) - held_clock, 500u);
}

// --start moves the first run only: a run with another start time (--loop)
// begins at 0.
TEST(ShowSteering, TheFirstRunBeginsAtStartAndTheNextAtZero) {
  ShowSteering steering(default_level_knob, 100.0);
  EXPECT_EQ(steering.show_time(run_start, at_seconds(0)), 100.0f);
  EXPECT_EQ(steering.show_time(run_start, at_seconds(0.25)), 100.25f);
  const float next_start = run_start + 371'000;
  EXPECT_EQ(steering.show_time(next_start, static_cast<std::uint32_t>(next_start)), 0.0f);
  EXPECT_EQ(steering.show_time(next_start, static_cast<std::uint32_t>(next_start) + 1500), 1.5f);
}

// The note goes 2 s after it was shown, once, also across the wrap of the
// millisecond clock.
TEST(ShowSteering, ANoteIsTakenAwayOnceTwoSecondsOn) {
  for (const std::uint32_t shown : {5000u, 0xFFFFFF00u}) {
    ShowSteering steering(default_level_knob, 0);
    EXPECT_FALSE(steering.note_due(shown));
    steering.note_shown(shown);
    EXPECT_FALSE(steering.note_due(shown + note_milliseconds - 1)) << shown;
    EXPECT_TRUE(steering.note_due(shown + note_milliseconds)) << shown;
    EXPECT_FALSE(steering.note_due(shown + note_milliseconds + 1)) << shown;
  }
}

TEST(ShowSteering, TheKnobStaysWithinItsRange) {
  ShowSteering steering(highest_level_knob - 1, 0);
  EXPECT_EQ(steering.step_knob(+1), highest_level_knob);
  EXPECT_EQ(steering.step_knob(+1), highest_level_knob);
  ShowSteering low(lowest_level_knob, 0);
  EXPECT_EQ(low.step_knob(-1), lowest_level_knob);
  EXPECT_EQ(low.step_knob(+1), lowest_level_knob + 1);
}

struct KeyFrameCase {
  const char* name;
  std::vector<int> keys;  // read in one frame, in order
  std::vector<KeyUse> uses;
};

void PrintTo(const KeyFrameCase& key_case, std::ostream* out) { *out << key_case.name; }

class ShowSteeringKeys : public ::testing::TestWithParam<KeyFrameCase> {};

// Every key of the show's steers it, however many come in one frame (the
// platform sums the moves that cost, terminal_platform.h); q or Esc ends
// the show whatever came before it; the rest go to the Show.
TEST_P(ShowSteeringKeys, EachKeySteersAndQOrEscEnds) {
  std::vector<KeyUse> uses;
  for (const int key : GetParam().keys) uses.push_back(ShowSteering::use_key(key));
  EXPECT_EQ(uses, GetParam().uses);
}

constexpr int right = arrow_right_key;
using enum KeyUse;

INSTANTIATE_TEST_SUITE_P(
    Frames, ShowSteeringKeys,
    ::testing::Values(KeyFrameCase{"a_few_steer", {right, ' ', arrow_up_key}, {steer, steer, steer}},
                      KeyFrameCase{"ten_volume_keys_all_steer",
                                   {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9'},
                                   {steer, steer, steer, steer, steer, steer, steer, steer, steer, steer}},
                      KeyFrameCase{"q_after_a_flood",
                                   {right, right, right, right, right, right, 'q'},
                                   {steer, steer, steer, steer, steer, steer, end_show}},
                      KeyFrameCase{"esc_after_a_flood",
                                   {arrow_left_key, arrow_left_key, 'n', 'p', arrow_left_key, escape_key},
                                   {steer, steer, steer, steer, steer, end_show}},
                      KeyFrameCase{
                          "other_keys_and_none_go_to_the_show", {'x', sequence_key, -1}, {to_show, to_show, to_show}}),
    [](const ::testing::TestParamInfo<KeyFrameCase>& param_info) { return std::string(param_info.param.name); });

struct FollowCase {
  const char* name;
  double music_ahead;  // where the music heard is, less the show clock's own time, in seconds
  double settled;      // how far the show time ends from the music's, at most
  bool moved;          // whether the show clock is moved at all
};

void PrintTo(const FollowCase& follow_case, std::ostream* out) { *out << follow_case.name; }

class ShowSteeringFollow : public ::testing::TestWithParam<FollowCase> {};

// A hundred frames, one every 16 ms, from 5 s on, with the music heard a
// steady distance from the show clock (a device starved of time for a while,
// or one that ran ahead): the show time never goes back, never moves more
// than a frame and the largest correction at once, and ends on the music.
TEST_P(ShowSteeringFollow, TheShowClockFollowsTheMusicHeard) {
  const FollowCase& c = GetParam();
  ShowSteering steering(default_level_knob, 0);
  float previous = steering.show_time(run_start, at_seconds(5.0));
  float time = previous;
  for (int frame = 1; frame <= 100; ++frame) {
    const double wall = 5.0 + 0.016 * frame;
    time = steering.show_time(run_start, at_seconds(wall), wall + c.music_ahead);
    ASSERT_GE(time, previous) << "frame " << frame;
    ASSERT_LE(time - previous, 0.016 + largest_clock_correction + 0.0011) << "frame " << frame;
    previous = time;
  }
  const double wall = 5.0 + 0.016 * 100;
  if (c.moved) {
    EXPECT_NEAR(time, wall + c.music_ahead, c.settled);
  } else {
    EXPECT_NEAR(time, wall, 0.0005);
  }
}

INSTANTIATE_TEST_SUITE_P(Music, ShowSteeringFollow,
                         ::testing::Values(FollowCase{"one_second_behind_waits", -1.0, 0.003, true},
                                           FollowCase{"a_little_behind", -0.030, 0.003, true},
                                           FollowCase{"ahead_catches_up", 0.4, 0.003, true},
                                           FollowCase{"within_the_jitter_left_alone", 0.001, 0, false},
                                           FollowCase{"too_far_given_up", 5.0, 0, false}),
                         [](const ::testing::TestParamInfo<FollowCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// After a jump the music counts from the segment's start, as the show does;
// without music heard (held, a jump not yet made, listening) the clock runs
// on by itself.
TEST(ShowSteering, AfterAJumpTheClockFollowsTheMusicFromTheSegment) {
  ShowSteering steering(default_level_knob, 0);
  steering.show_time(run_start, at_seconds(3.0), 3.0);
  ASSERT_EQ(steering.jump_target(+1), 1);
  steering.jump_to(1, at_seconds(3.0));
  // The music is not there yet: the clock runs on.
  EXPECT_EQ(steering.show_time(run_start, at_seconds(3.1), std::nullopt), start_read(1, 100));
  // It starts from the segment 60 ms late: the picture waits for it.
  float time = 0;
  for (int frame = 0; frame < 30; ++frame) {
    const double wall = 3.116 + 0.016 * frame;
    time = steering.show_time(run_start, at_seconds(wall), segment_start(1) + (wall - 3.0) - 0.060);
  }
  EXPECT_NEAR(time, segment_start(1) + (3.116 + 0.016 * 29 - 3.0) - 0.060, 0.003);
}

// A new run (--loop) goes on with the music where it is: the music's time
// at the run's start is the new run's 0.
TEST(ShowSteering, ANewRunGoesOnWithTheMusic) {
  ShowSteering steering(default_level_knob, 0);
  steering.show_time(run_start, at_seconds(470.9), 470.9);
  const float next_run = run_start + 471000.0f;
  EXPECT_EQ(steering.show_time(next_run, at_seconds(471.0), 471.0), 0.0f);
  // The music then 40 ms behind: the picture waits for it.
  float time = 0;
  for (int frame = 1; frame <= 30; ++frame) {
    const double wall = 471.0 + 0.016 * frame;
    time = steering.show_time(next_run, at_seconds(wall), wall - 0.040);
  }
  EXPECT_NEAR(time, 0.016 * 30 - 0.040, 0.003);
}

// Listening, the show rests once the spectrum has been silent for 2 s, and
// wakes with the first sound.
struct RestCase {
  const char* name;
  std::vector<std::pair<std::uint32_t, bool>> heard;  // (clock, silent) in order
  std::uint32_t now;
  bool resting;
};

void PrintTo(const RestCase& rest_case, std::ostream* out) { *out << rest_case.name; }

class RestWatchCase : public ::testing::TestWithParam<RestCase> {};

TEST_P(RestWatchCase, RestsAfterTwoSecondsOfSilence) {
  RestWatch watch;
  for (const auto& [now, silent] : GetParam().heard) watch.hear(now, silent);
  EXPECT_EQ(watch.resting(GetParam().now), GetParam().resting);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestWatchCase,
    ::testing::Values(RestCase{"nothing_heard", {}, 5000, false},
                      RestCase{"sound", {{100, false}, {5000, false}}, 5000, false},
                      RestCase{"silence_just_begun", {{100, true}, {2000, true}}, 2099, false},
                      RestCase{"two_seconds_of_silence", {{100, true}, {2000, true}}, 2100, true},
                      RestCase{"sound_comes_back", {{100, true}, {3000, true}, {3010, false}}, 3020, false},
                      RestCase{"silence_again_counts_anew", {{100, true}, {3010, false}, {3020, true}}, 5000, false},
                      RestCase{"across_the_clock_wrap", {{0xFFFFFF00u, true}}, 0x00000800u, true}),
    [](const ::testing::TestParamInfo<RestCase>& param_info) { return std::string(param_info.param.name); });

TEST(SpectrumIsSilent, OnlyWhenEveryBinIsZero) {
  Spectrum spectrum{};
  EXPECT_TRUE(spectrum_is_silent(spectrum));
  spectrum[spectrum_bins - 1] = 1e-9f;
  EXPECT_FALSE(spectrum_is_silent(spectrum));
}

}  // namespace
}  // namespace vexmorine
