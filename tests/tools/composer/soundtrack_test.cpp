/*
 * Renders stretches of the composed soundtrack from a chosen start time and checks them. Output
 * must not depend on how render calls split the samples, and the busiest stretch must stay below
 * full scale. Every section, viewed as the show reads it, must tint the picture and move the beat
 * level. The end must fade to exact silence, and the calm section must be quieter than its
 * neighbours. render creates a fresh Soundtrack for each stretch, and rms measures it between two
 * times taken relative to the stretch's start.
 */
#include "composer/soundtrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "composer/dsp.h"
#include "composer/score.h"
#include "show_view.h"

namespace vexmorine::composer {
namespace {

struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

// The frame count is truncated, and both channels get that many frames.
Stereo render(double start_seconds, double seconds) {
  const auto count = static_cast<std::size_t>(seconds * sample_rate);
  Stereo sound{std::vector<float>(count), std::vector<float>(count)};
  Soundtrack soundtrack(start_seconds);
  soundtrack.render(sound.left, sound.right);
  return sound;
}

// Pools both channels into one RMS. from_seconds and to_seconds are offsets into sound, not show
// times.
double rms(const Stereo& sound, double from_seconds, double to_seconds) {
  const auto from = static_cast<std::size_t>(from_seconds * sample_rate);
  const auto to = static_cast<std::size_t>(to_seconds * sample_rate);
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) {
    sum += sound.left[i] * sound.left[i] + sound.right[i] * sound.right[i];
  }
  return std::sqrt(sum / (2.0 * static_cast<double>(to - from)));
}

TEST(Soundtrack, GivesTheSameSamplesHoweverTheCallsSplitThem) {
  const Stereo whole = render(20.0, 1.5);
  Soundtrack soundtrack(20.0);
  Stereo pieces{std::vector<float>(whole.left.size()), std::vector<float>(whole.left.size())};
  // A repeating cycle of uneven sizes, including a single frame. The last call takes whatever
  // remains of the 66150 frames.
  const std::size_t sizes[] = {1, 7, 1000, 4096, 333};
  std::size_t done = 0;
  for (int call = 0; done < pieces.left.size(); ++call) {
    const std::size_t count = std::min(sizes[call % 5], pieces.left.size() - done);
    soundtrack.render(std::span(pieces.left).subspan(done, count), std::span(pieces.right).subspan(done, count));
    done += count;
  }
  // The comparison is exact, not approximate: splitting must not change a single sample.
  EXPECT_EQ(pieces.left, whole.left);
  EXPECT_EQ(pieces.right, whole.right);
}

TEST(Soundtrack, StaysWithinFullScaleAtItsBusiest) {
  const Stereo sound = render(330.0, 3.0);
  for (std::size_t i = 0; i < sound.left.size(); ++i) {
    ASSERT_LT(std::fabs(sound.left[i]), 1.0f) << i;
    ASSERT_LT(std::fabs(sound.right[i]), 1.0f) << i;
  }
}

// In every section of the show, at the soundtrack's level, the bins that
// colour the picture carry the music and the beat level moves: the picture
// is never left dark or still.
// Each section is heard over its third and fourth bars, up to the end of its
// first four-bar phrase, with the instruments starting quiet.
TEST(Soundtrack, EverySectionTintsThePictureAndMovesTheBeat) {
  double start = 0.0;
  for (std::size_t i = 0; i < section_count; ++i) {
    const Section& section = sections()[i];
    // For section 2, 12 s over 6 bars gives 2 s a bar, so bars 3 and 4 are rendered.
    const double bar_seconds = (section.end_seconds - start) / section.bars;
    const Stereo sound = render(start + 2.0 * bar_seconds, 2.0 * bar_seconds);
    // Frames before 0.8 s are left out while the beat level settles from 0.
    const testing::ShowView view = testing::view_of(sound.left, sound.right, 0.8, testing::standin_gain);
    SCOPED_TRACE("section " + std::to_string(i + 1));
    EXPECT_GT(view.red, 0.12);
    EXPECT_GT(view.green, 0.15);
    EXPECT_GT(view.blue, 0.15);
    // The beat level must swing by at least 0.1 over the counted frames.
    EXPECT_GE(view.beat_high - view.beat_low, 0.1);
    start = section.end_seconds;
  }
}

TEST(Soundtrack, ClosesWithTheShowAndThenFallsSilent) {
  const double from = 468.0;
  const Stereo sound = render(from, soundtrack_seconds - from);
  // Both windows are given as show times minus the render start.
  const double closing = rms(sound, 469.5 - from, 470.9 - from);
  EXPECT_GT(closing, 0.1);
  EXPECT_LT(rms(sound, 472.1 - from, 472.45 - from), 0.2 * closing);
  // From one sample past 472.5 s on, every sample must be exactly zero.
  const auto silent_from = static_cast<std::size_t>((472.5 - from) * sample_rate) + 1;
  for (std::size_t i = silent_from; i < sound.left.size(); ++i) {
    ASSERT_EQ(sound.left[i], 0.0f) << i;
    ASSERT_EQ(sound.right[i], 0.0f) << i;
  }
}

TEST(Soundtrack, TheCalmSectionIsQuieterThanTheMusicAroundIt) {
  // Each render skips its first second before it is measured.
  const double calm = rms(render(309.5, 4.0), 1.0, 4.0);
  const double before = rms(render(300.0, 4.0), 1.0, 4.0);
  const double after = rms(render(320.0, 4.0), 1.0, 4.0);
  EXPECT_LT(calm, 0.85 * before);
  EXPECT_LT(calm, 0.85 * after);
}

}  // namespace
}  // namespace vexmorine::composer
