/*
 * Checks that mix_to_stereo folds any channel count to interleaved left and right, and that
 * mix_to_mono averages each stereo pair. fold_one isolates one channel's gain on each side by
 * feeding a single unit sample on that channel alone. The layout cases pin those gains per Vorbis
 * channel order, and FullScale checks that each side's gains add up to one for every count from 1
 * to 11.
 */
#include "audio/channel_mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexmorine {
namespace {

// Left and right outputs for a unit sample on one channel and silence on the
// others.
std::pair<float, float> fold_one(int channel_count, int active) {
  // One frame per channel plane, all silent except the active channel.
  std::vector<std::vector<float>> planes(channel_count, std::vector<float>(1, 0.0f));
  planes[active][0] = 1.0f;
  std::vector<const float*> pointers;
  for (const auto& plane : planes) pointers.push_back(plane.data());
  float stereo[2] = {};
  // One frame in, so the output is one interleaved pair: index 0 left, index 1 right.
  mix_to_stereo(pointers.data(), channel_count, 1, stereo);
  return {stereo[0], stereo[1]};
}

struct FoldCase {
  int channel_count;
  int channel;
  float left;
  float right;
};

class StereoFold : public ::testing::TestWithParam<FoldCase> {};

// About 1/√2: the weight a centre or surround channel gets relative to a front channel before
// normalising.
constexpr float side = 0.70710678f;

TEST_P(StereoFold, PutsEachVorbisChannelOnItsSide) {
  const FoldCase c = GetParam();
  const auto [left, right] = fold_one(c.channel_count, c.channel);
  EXPECT_NEAR(left, c.left, 1e-6);
  EXPECT_NEAR(right, c.right, 1e-6);
}

// Each side is divided by the sum of its weights, so the gains on a side add up to one. In six
// channels the left side sums FL (1), C (side) and SL (side), so FL alone gives 1/(1 + 2·side) ≈
// 0.414, and LFE gives nothing. Ten channels have no layout, so each channel gives 1/10 to both
// sides.
INSTANTIATE_TEST_SUITE_P(Layouts, StereoFold,
                         ::testing::Values(FoldCase{1, 0, 1, 1}, FoldCase{2, 0, 1, 0}, FoldCase{2, 1, 0, 1},
                                           // L C R
                                           FoldCase{3, 1, side / (1 + side), side / (1 + side)},
                                           FoldCase{3, 2, 0, 1 / (1 + side)},
                                           // FL FR RL RR
                                           FoldCase{4, 1, 0, 1 / (1 + side)}, FoldCase{4, 2, side / (1 + side), 0},
                                           // FL C FR RL RR LFE
                                           FoldCase{6, 0, 1 / (1 + 2 * side), 0},
                                           FoldCase{6, 1, side / (1 + 2 * side), side / (1 + 2 * side)},
                                           FoldCase{6, 2, 0, 1 / (1 + 2 * side)},
                                           FoldCase{6, 4, 0, side / (1 + 2 * side)}, FoldCase{6, 5, 0, 0},
                                           // FL C FR SL SR RC LFE
                                           FoldCase{7, 5, side / (1 + 3 * side), side / (1 + 3 * side)},
                                           FoldCase{7, 6, 0, 0},
                                           // FL C FR SL SR RL RR LFE
                                           FoldCase{8, 3, side / (1 + 3 * side), 0},
                                           FoldCase{8, 6, 0, side / (1 + 3 * side)}, FoldCase{8, 7, 0, 0},
                                           // No defined order: an average
                                           FoldCase{10, 7, 0.1f, 0.1f}));

class FullScale : public ::testing::TestWithParam<int> {};

// The same full-scale sample on every channel stays full scale on both sides.
TEST_P(FullScale, StaysFullScale) {
  const int channel_count = GetParam();
  std::vector<float> plane(3, 1.0f);
  // Every channel pointer shares one plane of three ones, so the output holds three interleaved
  // stereo frames, six floats.
  std::vector<const float*> pointers(channel_count, plane.data());
  float stereo[6] = {};
  mix_to_stereo(pointers.data(), channel_count, 3, stereo);
  for (const float value : stereo) EXPECT_NEAR(value, 1.0f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Counts, FullScale, ::testing::Range(1, 12));

// Two channels pass through unscaled, so exact equality holds even for tiny values such as 1e-7.
TEST(StereoFold, StereoIsCopiedExactly) {
  const float left[3] = {0.1f, -0.7f, 0.333f};
  const float right[3] = {-1.0f, 0.25f, 1e-7f};
  const float* planes[2] = {left, right};
  float stereo[6] = {};
  mix_to_stereo(planes, 2, 3, stereo);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stereo[2 * i], left[i]);
    EXPECT_EQ(stereo[2 * i + 1], right[i]);
  }
}

TEST(MonoMix, AveragesLeftAndRight) {
  const float stereo[6] = {1.0f, 0.0f, -0.5f, -0.5f, 0.25f, 0.75f};
  float mono[3] = {};
  // Each output is the mean of one pair, for example (0.25 + 0.75) / 2 = 0.5.
  mix_to_mono(stereo, mono);
  EXPECT_EQ(mono[0], 0.5f);
  EXPECT_EQ(mono[1], -0.5f);
  EXPECT_EQ(mono[2], 0.5f);
}

}  // namespace
}  // namespace vexmorine
