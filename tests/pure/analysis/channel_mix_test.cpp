/*
 * Checks that mix_to_stereo folds speaker planes into interleaved left/right frames by each
 * speaker's place, and that mix_to_mono averages each stereo pair. fold_one feeds a unit sample on
 * one channel, so the output is that channel's share on each side. The other tests check that
 * equal full-scale input stays at full scale and that a plain stereo pair is copied bit for bit.
 */
#include "analysis/channel_mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexmorine {
namespace {

using enum Speaker;

// Left and right outputs for a unit sample on channel `active` of `speakers`
// and silence on the others.
std::pair<float, float> fold_one(const std::vector<Speaker>& speakers, int active) {
  // Each plane holds one frame of silence except the active channel's, so any output comes from
  // that channel alone.
  std::vector<std::vector<float>> planes(speakers.size(), std::vector<float>(1, 0.0f));
  planes[static_cast<std::size_t>(active)][0] = 1.0f;
  std::vector<const float*> pointers;
  // mix_to_stereo reads the planes through this pointer array. The planes vector stays alive until
  // the call returns.
  for (const auto& plane : planes) pointers.push_back(plane.data());
  float stereo[2] = {};
  mix_to_stereo(pointers.data(), speakers, 1, stereo);
  return {stereo[0], stereo[1]};
}

struct FoldCase {
  const char* name;
  std::vector<Speaker> speakers;
  int channel;
  float left;
  float right;
};

class StereoFold : public ::testing::TestWithParam<FoldCase> {};

constexpr float side = 0.70710678f;

TEST_P(StereoFold, PutsEachChannelOnItsSide) {
  const FoldCase& c = GetParam();
  const auto [left, right] = fold_one(c.speakers, c.channel);
  EXPECT_NEAR(left, c.left, 1e-6);
  EXPECT_NEAR(right, c.right, 1e-6);
}

const std::vector<Speaker> five_one = {front_left, front_right, centre, low_frequency, surround_left, surround_right};
// Two channels share each surround place, so the left sum gets a third side term.
const std::vector<Speaker> seven_one = {front_left,    front_right,    centre,        low_frequency,
                                        surround_left, surround_right, surround_left, surround_right};

// The expected values are each place's weight divided by the sum of the weights on that side. In
// five_one, front left weighs 1 and centre and the left surround weigh side each, so front left
// alone gives 1/(1+2·side) ≈ 0.414. The LFE gives 0 to both sides, and ten unknown places are
// averaged at 0.1 each.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StereoFold,
    ::testing::Values(
        FoldCase{"mono", {centre}, 0, 1, 1}, FoldCase{"stereo_left", {front_left, front_right}, 0, 1, 0},
        FoldCase{"stereo_right", {front_left, front_right}, 1, 0, 1},
        FoldCase{"three_centre", {front_left, front_right, centre}, 2, side / (1 + side), side / (1 + side)},
        FoldCase{"three_right", {front_left, front_right, centre}, 1, 0, 1 / (1 + side)},
        FoldCase{"quad_right", {front_left, front_right, surround_left, surround_right}, 1, 0, 1 / (1 + side)},
        FoldCase{"quad_rear_left", {front_left, front_right, surround_left, surround_right}, 2, side / (1 + side), 0},
        FoldCase{"five_one_left", five_one, 0, 1 / (1 + 2 * side), 0},
        FoldCase{"five_one_centre", five_one, 2, side / (1 + 2 * side), side / (1 + 2 * side)},
        FoldCase{"five_one_rear_right", five_one, 5, 0, side / (1 + 2 * side)},
        FoldCase{"five_one_lfe", five_one, 3, 0, 0},
        FoldCase{"seven_one_side_left", seven_one, 6, side / (1 + 3 * side), 0},
        FoldCase{"seven_one_lfe", seven_one, 3, 0, 0}, FoldCase{"front_left_alone", {front_left}, 0, 1, 0},
        FoldCase{"unknown_places_averaged", std::vector<Speaker>(10, unknown), 7, 0.1f, 0.1f}),
    [](const ::testing::TestParamInfo<FoldCase>& param_info) { return std::string(param_info.param.name); });

class FullScale : public ::testing::TestWithParam<std::vector<Speaker>> {};

// The same full-scale sample on every channel stays full scale on both sides.
TEST_P(FullScale, StaysFullScale) {
  const std::vector<Speaker>& speakers = GetParam();
  std::vector<float> plane(3, 1.0f);
  // Every channel points at the same plane, so with weights that sum to 1 per side the output
  // stays at 1.
  std::vector<const float*> pointers(speakers.size(), plane.data());
  // Three frames of interleaved left and right.
  float stereo[6] = {};
  mix_to_stereo(pointers.data(), speakers, 3, stereo);
  for (const float value : stereo) EXPECT_NEAR(value, 1.0f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FullScale,
                         ::testing::Values(std::vector<Speaker>{centre}, std::vector<Speaker>{front_left, front_right},
                                           five_one, seven_one, std::vector<Speaker>(11, unknown)),
                         [](const auto& case_info) { return std::to_string(case_info.param.size()) + "_channels"; });

TEST(StereoFold, StereoIsCopiedExactly) {
  const float left[3] = {0.1f, -0.7f, 0.333f};
  const float right[3] = {-1.0f, 0.25f, 1e-7f};
  const float* planes[2] = {left, right};
  const Speaker speakers[2] = {front_left, front_right};
  float stereo[6] = {};
  mix_to_stereo(planes, speakers, 3, stereo);
  for (int i = 0; i < 3; ++i) {
    // Exact equality: a front pair passes through with no weighting or rounding.
    EXPECT_EQ(stereo[2 * i], left[i]);
    EXPECT_EQ(stereo[2 * i + 1], right[i]);
  }
}

TEST(MonoMix, AveragesLeftAndRight) {
  const float stereo[6] = {1.0f, 0.0f, -0.5f, -0.5f, 0.25f, 0.75f};
  float mono[3] = {};
  mix_to_mono(stereo, mono);
  // Each pair halves to an exactly representable float, so exact comparison holds.
  EXPECT_EQ(mono[0], 0.5f);
  EXPECT_EQ(mono[1], -0.5f);
  EXPECT_EQ(mono[2], 0.5f);
}

}  // namespace
}  // namespace vexmorine
