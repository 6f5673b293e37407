#include "decoding/track_form_scan.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "analysis/channel_mix.h"
#include "decoding/music_stream.h"
#include "form/form_features.h"
#include "form/segment_placement.h"

namespace vexmorine {
namespace {

constexpr int scan_block = 4096;

// The whole stream from where it is, a stretch for each run at one rate;
// returns the seconds decoded.
double take_whole(MusicStream& stream, FormFeatures& features) {
  std::array<float, 2 * scan_block> stereo{};
  std::array<float, scan_block> mono{};
  double seconds = 0;
  int stretch_rate = 0;
  for (;;) {
    int rate = 0;
    const int frames = stream.read_unconverted(stereo.data(), scan_block, rate);
    if (frames == 0) break;
    if (rate != stretch_rate) {
      features.begin_stretch(seconds, rate);
      stretch_rate = rate;
    }
    const std::span<float> block(mono.data(), static_cast<std::size_t>(frames));
    mix_to_mono(stereo.data(), block);
    features.add(block);
    seconds += static_cast<double>(frames) / rate;
  }
  return seconds;
}

// `seconds` of the stream from `from`, at its own rate, as one stretch: the
// seek drops the frames before that point by their timestamps, so the
// stretch starts there to the sample.
void take_excerpt(MusicStream& stream, FormFeatures& features, double from, double seconds) {
  if (!stream.seek(from)) return;
  std::array<float, 2 * scan_block> stereo{};
  std::array<float, scan_block> mono{};
  double taken = 0;
  int stretch_rate = 0;
  while (taken < seconds) {
    int rate = 0;
    const int frames = stream.read_unconverted(stereo.data(), scan_block, rate);
    if (frames == 0) break;
    if (rate != stretch_rate) {
      features.begin_stretch(from + taken, rate);
      stretch_rate = rate;
    }
    const std::span<float> block(mono.data(), static_cast<std::size_t>(frames));
    mix_to_mono(stereo.data(), block);
    features.add(block);
    taken += static_cast<double>(frames) / rate;
  }
}

}  // namespace

std::optional<TrackForm> find_track_form(const std::string& path, std::span<const double> cut_fractions,
                                         std::string& reason, const std::atomic<bool>* stop) {
  MusicStream stream;
  if (!stream.open(path, reason, stop)) return std::nullopt;
  FormFeatures features;
  const double stated = stream.duration_seconds();
  if (!(stated > whole_scan_seconds)) {
    const double length = take_whole(stream, features);
    return find_form(features, length);
  }
  // Excerpts around each place a cut would fall, merged where they meet.
  std::vector<std::pair<double, double>> spans;
  for (const double fraction : cut_fractions) {
    const double centre = fraction * stated;
    const double from = std::clamp(centre - excerpt_seconds / 2, 0.0, std::max(0.0, stated - excerpt_seconds));
    if (!spans.empty() && from <= spans.back().second) {
      spans.back().second = std::max(spans.back().second, from + excerpt_seconds);
    } else {
      spans.emplace_back(from, from + excerpt_seconds);
    }
  }
  for (const auto& [from, to] : spans) take_excerpt(stream, features, from, to - from);
  return find_form(features, stated);
}

std::optional<std::vector<double>> find_track_cuts(const std::string& path, std::span<const double> designed_ends,
                                                   std::string& reason, const std::atomic<bool>* stop) {
  std::vector<double> fractions;
  for (const double end : designed_ends) fractions.push_back(end / designed_ends.back());
  const std::optional<TrackForm> form = find_track_form(path, fractions, reason, stop);
  if (!form) return std::nullopt;
  // Under a millisecond, even the finale alone would print as 0.000 s.
  if (!(form->length >= 0.001)) {
    reason = "no audio to fit the show to";
    return std::nullopt;
  }
  return place_segments(*form, designed_ends);
}

}  // namespace vexmorine
