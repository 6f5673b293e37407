/*
 * Turns decoded Vorbis channels into the stereo and mono the rest of the audio code uses.
 * mix_to_stereo reads planar input and writes interleaved L R frames, weighting each channel from
 * a gain table picked by channel count and then normalising each side; mix_to_mono averages those
 * pairs back down.
 */
#include "audio/channel_mix.h"

#include <array>

namespace vexmorine {
namespace {

// Gains of one Vorbis channel towards the left and right outputs.
struct Fold {
  float left;
  float right;
};

constexpr float front = 1.0f;
constexpr float side = 0.70710678f;  // 1/sqrt(2)

// Indexed by channel count, then by channel, in Vorbis order.
constexpr std::array<std::array<Fold, 8>, 9> folds = {{
    {},
    {{{front, front}}},
    {{{front, 0}, {0, front}}},
    {{{front, 0}, {side, side}, {0, front}}},
    {{{front, 0}, {0, front}, {side, 0}, {0, side}}},
    {{{front, 0}, {side, side}, {0, front}, {side, 0}, {0, side}}},
    {{{front, 0}, {side, side}, {0, front}, {side, 0}, {0, side}, {0, 0}}},
    {{{front, 0}, {side, side}, {0, front}, {side, 0}, {0, side}, {side, side}, {0, 0}}},
    {{{front, 0}, {side, side}, {0, front}, {side, 0}, {0, side}, {side, 0}, {0, side}, {0, 0}}},
}};

}  // namespace

void mix_to_stereo(const float* const* channels, int channel_count, int frames, float* stereo) {
  // With no channels there is nothing to fold: all 2 x frames outputs are zeroed and `channels` is
  // never read.
  if (channel_count <= 0) {
    for (int i = 0; i < 2 * frames; ++i) stereo[i] = 0.0f;
    return;
  }
  // Counts past the table get an equal-weight mean on both sides, e.g. ten channels each scaled by
  // 0.1.
  if (channel_count > 8) {
    const double scale = 1.0 / channel_count;
    for (int i = 0; i < frames; ++i) {
      double sum = 0.0;
      for (int c = 0; c < channel_count; ++c) sum += channels[c][i];
      const auto value = static_cast<float>(sum * scale);
      stereo[2 * i] = value;
      stereo[2 * i + 1] = value;
    }
    return;
  }
  const auto& fold = folds[channel_count];
  double left_total = 0.0;
  double right_total = 0.0;
  // Each side's gains are summed once per call; for 5 channels the left total is 1 + 0.707 + 0.707
  // = 2.414, so a sample of 1 on every channel comes out as 2.414 / 2.414 = 1.
  for (int c = 0; c < channel_count; ++c) {
    left_total += fold[c].left;
    right_total += fold[c].right;
  }
  for (int i = 0; i < frames; ++i) {
    double left = 0.0;
    double right = 0.0;
    for (int c = 0; c < channel_count; ++c) {
      left += static_cast<double>(fold[c].left) * channels[c][i];
      right += static_cast<double>(fold[c].right) * channels[c][i];
    }
    stereo[2 * i] = static_cast<float>(left / left_total);
    stereo[2 * i + 1] = static_cast<float>(right / right_total);
  }
}

void mix_to_mono(const float* stereo, std::span<float> mono) {
  for (std::size_t i = 0; i < mono.size(); ++i) {
    mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) * 0.5f;
  }
}

}  // namespace vexmorine
