#pragma once
// Liveliness of a rendered show, per segment of the timeline: how much of
// the picture is lit and how far the beat level moves. Frames come from
// `vexmorine render --cells` (4000 characters, then 4000 attributes);
// spectra from the music. Pure computation, no I/O.
//
// A cell is black when its attribute's background (bits 4 to 7) is colour 0
// and its character is a space or 0: nothing is drawn there. A foreground
// colour behind a space shows nothing either, so it does not count as lit.
#include <array>
#include <cstdint>
#include <span>

#include "audio/spectrum.h"

namespace vexmorine::liveliness {

inline constexpr int screen_cells = 4000;
inline constexpr int segments = 17;

bool is_black_cell(std::uint8_t character, std::uint16_t attribute);

// Share of the 4000 cells that are not black, 0 to 1.
double lit_share(std::span<const std::uint8_t> characters, std::span<const std::uint16_t> attributes);

struct SegmentLiveliness {
  int frames = 0;
  double lit_sum = 0.0;     // sum of per-frame lit shares
  double lit_lowest = 1.0;  // darkest frame
  double beat_lowest = 0.0;
  double beat_highest = 0.0;
  std::array<double, 3> tint_sum{};  // red, green and blue factors summed

  double lit_mean() const { return frames > 0 ? lit_sum / frames : 0.0; }
  double beat_range() const { return frames > 0 ? beat_highest - beat_lowest : 0.0; }
  double tint_mean(int channel) const {
    return frames > 0 ? tint_sum[static_cast<std::size_t>(channel)] / frames : 0.0;
  }
};

// Follows the frames of a show in order, as the show's frame cycle does:
// which segment draws each frame, the beat level after each frame's update,
// and the tint factors of its spectrum.
class LivelinessTally {
 public:
  // One frame at `show_time` with the spectrum the show read for it.
  void add_frame(float show_time, const Spectrum& spectrum, double lit);
  const std::array<SegmentLiveliness, segments>& per_segment() const { return segments_; }
  // The beat level after the last frame added.
  float beat_level() const { return beat_level_; }

 private:
  std::array<SegmentLiveliness, segments> segments_{};
  int segment_ = 0;
  bool has_previous_ = false;
  float previous_time_ = 0.0f;
  float beat_level_ = 0.0f;
};

// The targets: on average at least a third of the cells lit, and the beat
// level moving by at least 0.1, in every segment.
inline constexpr double lit_target = 1.0 / 3.0;
inline constexpr double beat_range_target = 0.1;

bool meets_targets(const SegmentLiveliness& segment);

}  // namespace vexmorine::liveliness
