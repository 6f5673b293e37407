#include "process/clock.h"

#include <errno.h>
#include <time.h>

namespace vexmorine {
namespace {

std::int64_t monotonic_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Taken while the program starts, before main.
const std::int64_t program_start = monotonic_milliseconds();

}  // namespace

std::uint32_t read_clock_milliseconds() {
  // Modulo 2^32, as a 32-bit millisecond counter wraps.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(monotonic_milliseconds() - program_start));
}

std::int64_t read_monotonic_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool sleep_until(std::int64_t monotonic_nanoseconds) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(monotonic_nanoseconds / 1'000'000'000);
  until.tv_nsec = static_cast<long>(monotonic_nanoseconds % 1'000'000'000);
  // Absolute: an interrupted sleep taken again still ends on time.
  return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != EINTR;
}

void PausableClock::set_paused(bool paused, std::uint32_t now) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) {
    paused_at_ = now;
  } else {
    held_ += now - paused_at_;
  }
}

}  // namespace vexmorine
