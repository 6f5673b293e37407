/*
 * Counts frames between clock readings. Once update_interval_ms have passed, it writes the rounded
 * rate as four digits and starts the next interval at that reading.
 */
#include "show/frame_rate_meter.h"

#include <algorithm>

namespace vexmorine {

bool FrameRateMeter::count_frame(std::uint32_t now, char digits[4]) {
  if (!started_) {
    started_ = true;
    interval_start_ = now;
    frames_ = 0;
    return false;
  }
  ++frames_;
  const std::uint32_t elapsed = now - interval_start_;  // modulo 2^32: wraps are fine
  if (elapsed < update_interval_ms) return false;
  const std::uint64_t rate =
      std::min<std::uint64_t>((std::uint64_t{frames_} * 1000 + elapsed / 2) / elapsed, largest_rate);
  for (int position = 3, value = static_cast<int>(rate); position >= 0; --position, value /= 10) {
    digits[position] = static_cast<char>('0' + value % 10);
  }
  interval_start_ = now;
  frames_ = 0;
  return true;
}

}  // namespace vexmorine
