#include "show/fitted_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "display/frame_buffers.h"
#include "effects/moment.h"
#include "scripted_platform.h"
#include "show/show.h"

namespace vexmorine {
namespace {

using testing::ScriptedPlatform;

// Two tracks: 100 s cut every 5 s from 15 s on, then one at the designed
// times.
std::vector<FittedTrack> two_tracks() {
  std::array<double, segment_count + 1> short_cuts{};
  for (int cut = 1; cut < segment_count; ++cut) short_cuts[static_cast<std::size_t>(cut)] = 10.0 + 5.0 * cut;
  short_cuts[segment_count] = 100.0;
  FittedTrack first = fitted_track(0.0, short_cuts);
  FittedTrack second = fitted_track(100.0, scaled_cuts(show_length));
  return {first, second};
}

TEST(FittedTimeline, EachPlaybackTimeFindsItsTrackSegmentAndSceneTime) {
  const std::vector<FittedTrack> tracks = two_tracks();
  struct Case {
    double playback;
    int track, segment;
    double scene_time;
    bool over;
  };
  const Case cases[] = {
      {-1.0, 0, 0, -1.0, false},  // before the start: the first segment
      {0.0, 0, 0, 0.0, false},
      {14.9, 0, 0, 14.9, false},  // segment 1 fitted longer than its 9.23 s
      {15.0, 0, 1, 9.23, false},  // a cut: the next segment from its designed start
      {17.5, 0, 1, 11.73, false},
      {99.9, 0, 16, 443.46 + 9.9, false},
      {100.0, 1, 0, 0.0, false},  // the next track starts the show again
      {100.0 + 443.46, 1, 16, 443.46, false},
      {571.0, 1, 16, 471.0, true},
      {600.0, 1, 16, 500.0, true},
  };
  for (const Case& c : cases) {
    const FittedMoment moment = fitted_moment(tracks, c.playback);
    EXPECT_EQ(moment.track, c.track) << c.playback;
    EXPECT_EQ(moment.segment, c.segment) << c.playback;
    EXPECT_NEAR(moment.scene_time, c.scene_time, 1e-9) << c.playback;
    EXPECT_EQ(moment.over, c.over) << c.playback;
  }
  // Decided by the frame before's time: the first frame past a cut still
  // shows the segment before it, running on.
  const FittedMoment first_past = fitted_moment(tracks, 15.02, 14.99);
  EXPECT_EQ(first_past.segment, 0);
  EXPECT_NEAR(first_past.scene_time, 15.02, 1e-9);
}

TEST(FittedTimeline, JumpsMoveBetweenTheCutsAcrossTracks) {
  const std::vector<FittedTrack> tracks = two_tracks();
  struct Case {
    double playback;
    int step;
    int track, segment;  // -1: no jump
    double time;
  };
  const Case cases[] = {
      {17.5, 1, 0, 2, 20.0},   {17.5, -1, 0, 0, 0.0},    {0.0, -1, 0, 0, 0.0},  // never before the first
      {99.9, 1, 1, 0, 100.0},  {100.0, -1, 0, 16, 90.0},                        // across the tracks
      {570.0, 1, -1, -1, 0.0},                                                  // nothing past the last finale
  };
  for (const Case& c : cases) {
    const std::optional<FittedCut> cut = fitted_jump(tracks, c.playback, c.step);
    ASSERT_EQ(cut.has_value(), c.track >= 0) << c.playback << " " << c.step;
    if (!cut) continue;
    EXPECT_EQ(cut->track, c.track) << c.playback << " " << c.step;
    EXPECT_EQ(cut->segment, c.segment) << c.playback << " " << c.step;
    EXPECT_DOUBLE_EQ(cut->time, c.time) << c.playback << " " << c.step;
  }
}

// Fitted to the designed cuts, the show draws what it draws unfitted, frame
// for frame: the fit changes only where the cuts are.
TEST(FittedTimeline, FittedToTheDesignedCutsTheShowIsTheDesignedShow) {
  const std::vector<FittedTrack> designed{fitted_track(0.0, scaled_cuts(show_length))};
  ScriptedPlatform plain, fitted;
  plain.times = fitted.times = {0.0f, 9.2f, 9.25f, 120.0f, 310.0f, 318.5f, 414.0f, 450.0f, 470.9f, 471.0f};
  plain.spectrum_at = fitted.spectrum_at = [](float time, Spectrum& spectrum) {
    for (int bin = 0; bin < 11; ++bin)
      spectrum[static_cast<std::size_t>(bin)] = static_cast<float>(0.5 + 0.4 * std::sin(double{time} + bin));
  };
  Show one, other;
  other.fit_to(&designed);
  one.reset(plain);
  other.reset(fitted);
  for (std::size_t frame = 0; frame < plain.times.size(); ++frame) {
    const auto end_one = one.draw_next_frame(plain);
    const auto end_other = other.draw_next_frame(fitted);
    EXPECT_EQ(end_one, end_other) << "frame " << frame;
    EXPECT_EQ(std::memcmp(&one.display(), &other.display(), sizeof(DisplayState)), 0) << "frame " << frame;
  }
  EXPECT_EQ(other.next_segment(), segment_count);
}

// The largest colour channel and depth magnitude a segment draws at
// `show_time`; infinity when anything drawn is not finite.
std::pair<double, double> drawn_extent(int segment, double show_time) {
  ScriptedPlatform platform;
  platform.spectrum.fill(0.7f);
  auto frame = std::make_unique<Frame>();
  clear_frame_buffers(*frame);
  const Moment moment{static_cast<float>(show_time), 0.8f, platform};
  draw_segment(show_segments[segment], *frame, moment);
  double colour = 0, depth = 0;
  const auto take = [](double& largest, float value) {
    largest = std::isfinite(value) ? std::max(largest, double{std::fabs(value)}) : HUGE_VAL;
  };
  for (int x = 0; x < canvas_columns; ++x) {
    for (int y = 0; y < canvas_rows; ++y) {
      const Rgb& cell = frame->canvas[x][y];
      take(colour, cell.r);
      take(colour, cell.g);
      take(colour, cell.b);
      take(depth, frame->depth_buffer[x][y]);
    }
  }
  return {colour, depth};
}

// While more tracks are to come, the frame past the last one's end is not
// the last: its finale runs on until the list is complete.
TEST(FittedTimeline, TheShowWaitsForTracksToCome) {
  const std::vector<FittedTrack> tracks{fitted_track(0.0, scaled_cuts(40.0))};
  ScriptedPlatform platform;
  platform.times = {0.0f, 39.0f, 41.0f, 42.0f, 43.0f};
  Show show;
  show.reset(platform);
  show.fit_to(&tracks, /*complete=*/false);
  EXPECT_EQ(show.draw_next_frame(platform), std::nullopt);
  EXPECT_EQ(show.draw_next_frame(platform), std::nullopt);
  EXPECT_EQ(show.draw_next_frame(platform), std::nullopt);
  EXPECT_EQ(show.next_segment(), segment_count - 1);
  show.fit_to(&tracks, /*complete=*/true);
  EXPECT_EQ(show.draw_next_frame(platform), ShowEnd::finished);
}

// Fitted longer than designed, a segment runs on past its designed end: up
// to an hour on, every scene still draws finite colours and depths within
// what it draws over its designed span.
TEST(FittedTimeline, EverySegmentDrawsPastItsDesignedEndAsWithinIt) {
  for (int segment = 0; segment < segment_count; ++segment) {
    const double start = segment_start(segment), end = show_segments[segment].end_time;
    double colour = 0, depth = 0;
    for (int step = 0; step < 8; ++step) {
      const auto [c, d] = drawn_extent(segment, start + (end - start) * step / 8);
      colour = std::max(colour, c);
      depth = std::max(depth, d);
    }
    for (const double past : {1.0, 61.7, 3600.3}) {
      const auto [c, d] = drawn_extent(segment, end + past);
      EXPECT_LE(c, colour * 1.25 + 0.01) << "segment " << segment + 1 << ", " << past << " s past its end";
      EXPECT_LE(d, depth * 1.25 + 0.01) << "segment " << segment + 1 << ", " << past << " s past its end";
    }
  }
}

}  // namespace
}  // namespace vexmorine
