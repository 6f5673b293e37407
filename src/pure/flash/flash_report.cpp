/*
 * Turns the analyser's completed seconds into text: one CSV line per second, and a FlashVerdict
 * that is fed each second in turn. The verdict tallies the seconds seen, those failing, those
 * failing on red, and the busiest failing second, which text() then writes with times offset by
 * the run's first time.
 */
#include "flash/flash_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vexmorine {

std::string minutes_seconds(double seconds) {
  const auto whole = static_cast<long long>(std::floor(seconds));
  char text[32];
  // Minutes, then the rest in seconds padded to two digits: 125.7 s floors to 125 and prints as
  // 2:05.
  std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

std::string_view verdict_of(const FlashSecond& second) {
  if (second.luminance.over || second.red.over) return "over";
  if (second.luminance.extended || second.red.extended) return "extended";
  return "pass";
}

std::string flash_csv_header() { return "time,luminance_transitions,red_transitions,verdict"; }

std::string flash_csv_line(const FlashSecond& second, double first_time) {
  char time[32];
  // Frame times are floats: three decimals hold what they mean.
  std::snprintf(time, sizeof time, "%.3f", first_time + second.index);
  return std::string(time) + "," + std::to_string(second.luminance.transitions) + "," +
         std::to_string(second.red.transitions) + "," + std::string(verdict_of(second));
}

void FlashVerdict::add(const FlashSecond& second) {
  ++seconds_;
  // Passing seconds only add to the count, so the worst second is chosen among the failing ones.
  if (!second.fails()) return;
  ++failing_seconds_;
  if (second.red.over || second.red.extended) ++red_seconds_;
  // The larger of the two measures ranks the second; the strict comparison keeps the earliest of
  // equal seconds.
  const int transitions = std::max(second.luminance.transitions, second.red.transitions);
  if (transitions > worst_transitions_) {
    worst_transitions_ = transitions;
    worst_index_ = second.index;
  }
}

std::string FlashVerdict::text(std::string_view advice) const {
  if (passes()) {
    return "flashes: no second over the threshold (" + std::to_string(seconds_) + " s checked)\n";
  }
  std::string line = "flashes: " + std::to_string(failing_seconds_) + " s over the threshold";
  if (red_seconds_ > 0) line += " (" + std::to_string(red_seconds_) + " s on red flashes)";
  // A run that fails only by extended flashing has no second over 3 flashes:
  // its worst is still the busiest.
  if (worst_index_ >= 0) {
    line += ", worst at " + minutes_seconds(first_time_ + worst_index_) + " (" + std::to_string(worst_transitions_) +
            " transitions)";
  }
  return line + "; " + std::string(advice) + "\n";
}

}  // namespace vexmorine
