/*
 * Folds planar multichannel audio into interleaved stereo, and stereo into mono. mix_to_stereo
 * first sums each side's fold gains over the speaker list. It then weights every channel of each
 * frame by fold_of and divides each side by its sum, so the normalisation depends only on the
 * layout, never on the samples.
 */
#include "analysis/channel_mix.h"

namespace vexmorine {
namespace {

// Gains of one channel towards the left and right outputs.
struct Fold {
  double left;
  double right;
};

constexpr double front = 1.0;
constexpr double side = static_cast<double>(0.70710678f);  // 1/sqrt(2)

// Centre and unknown fall through to the shared return and reach both sides at side gain; LFE
// reaches neither side.
constexpr Fold fold_of(Speaker speaker) {
  switch (speaker) {
    case Speaker::front_left: return {front, 0};
    case Speaker::front_right: return {0, front};
    case Speaker::surround_left: return {side, 0};
    case Speaker::surround_right: return {0, side};
    case Speaker::low_frequency: return {0, 0};
    case Speaker::centre:
    case Speaker::unknown: break;
  }
  return {side, side};
}

}  // namespace

void mix_to_stereo(const float* const* channels, std::span<const Speaker> speakers, int frames, float* stereo) {
  // For a 5.1 layout each side totals 1 + 0.7071 + 0.7071 ≈ 2.414, so left is (FL + 0.7071 C +
  // 0.7071 SL) / 2.414.
  double left_total = 0.0;
  double right_total = 0.0;
  for (const Speaker speaker : speakers) {
    left_total += fold_of(speaker).left;
    right_total += fold_of(speaker).right;
  }
  // A side no channel reaches (the LFE alone, one front channel) is silent.
  const double left_scale = left_total > 0.0 ? 1.0 / left_total : 0.0;
  const double right_scale = right_total > 0.0 ? 1.0 / right_total : 0.0;
  for (int i = 0; i < frames; ++i) {
    double left = 0.0;
    double right = 0.0;
    for (std::size_t c = 0; c < speakers.size(); ++c) {
      const Fold fold = fold_of(speakers[c]);
      left += fold.left * channels[c][i];
      right += fold.right * channels[c][i];
    }
    stereo[2 * i] = static_cast<float>(left * left_scale);
    stereo[2 * i + 1] = static_cast<float>(right * right_scale);
  }
}

void mix_to_mono(const float* stereo, std::span<float> mono) {
  for (std::size_t i = 0; i < mono.size(); ++i) {
    mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) * 0.5f;
  }
}

}  // namespace vexmorine
