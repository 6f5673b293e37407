#include "liveliness/liveliness.h"

#include <algorithm>

#include "app/timeline.h"

namespace vexmorine::liveliness {

bool is_black_cell(std::uint8_t character, std::uint16_t attribute) {
  const int background = (attribute >> 4) & 0xF;
  return background == 0 && (character == ' ' || character == 0);
}

double lit_share(std::span<const std::uint8_t> characters, std::span<const std::uint16_t> attributes) {
  const std::size_t count = std::min(characters.size(), attributes.size());
  if (count == 0) {
    return 0.0;
  }
  std::size_t lit = 0;
  for (std::size_t cell = 0; cell < count; ++cell) {
    if (!is_black_cell(characters[cell], attributes[cell])) {
      ++lit;
    }
  }
  return static_cast<double>(lit) / static_cast<double>(count);
}

void LivelinessTally::add_frame(float show_time, const Spectrum& spectrum, double lit) {
  // The timeline picks the segment of a frame from the previous frame's
  // time: the frame that first reaches a segment's end still shows it.
  if (has_previous_) {
    segment_ = std::min(segment_after_frame(segment_, previous_time_), segments - 1);
  }
  has_previous_ = true;
  previous_time_ = show_time;

  // The frame cycle's update of the beat level, once per frame.
  beat_level_ = static_cast<float>(0.8 * beat_level_ + 0.1 * spectrum[5] - 0.1 * spectrum[10]);

  SegmentLiveliness& segment = segments_[static_cast<std::size_t>(segment_)];
  if (segment.frames == 0) {
    segment.beat_lowest = beat_level_;
    segment.beat_highest = beat_level_;
  }
  ++segment.frames;
  segment.lit_sum += lit;
  segment.lit_lowest = std::min(segment.lit_lowest, lit);
  segment.beat_lowest = std::min<double>(segment.beat_lowest, beat_level_);
  segment.beat_highest = std::max<double>(segment.beat_highest, beat_level_);
  segment.tint_sum[0] += (1.0 - spectrum[7]) * spectrum[6];
  segment.tint_sum[1] += (1.0 - spectrum[9]) * spectrum[5];
  segment.tint_sum[2] += (1.0 - spectrum[10]) * spectrum[4];
}

bool meets_targets(const SegmentLiveliness& segment) {
  return segment.frames > 0 && segment.lit_mean() >= lit_target && segment.beat_range() >= beat_range_target;
}

}  // namespace vexmorine::liveliness
