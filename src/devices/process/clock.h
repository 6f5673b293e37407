#pragma once
// The show's millisecond clock.
//
// A monotonic count of whole milliseconds as an unsigned 32-bit value whose
// origin is the start of the program, so readings stay small: a float holds
// every millisecond up to 16,777,216 ms (4 h 39 min), far beyond a run of the
// show, and the count wraps only after 49.7 days. Never goes backwards, does
// not follow changes of the wall clock.
#include <cstdint>

namespace vexmorine {

std::uint32_t read_clock_milliseconds();

// The monotonic clock in nanoseconds, and a sleep until a reading of it.
// sleep_until returns false when a signal interrupted the sleep early.
std::int64_t read_monotonic_nanoseconds();
bool sleep_until(std::int64_t monotonic_nanoseconds);

// A clock that can be held, over the millisecond clock above: while held it
// reads the moment it was held at, and once resumed it goes on from there,
// so the time held never counts (a paused or stopped show). Pure: the caller
// passes `now`, a reading of read_clock_milliseconds(); arithmetic is modulo
// 2^32 as that clock's is.
class PausableClock {
 public:
  std::uint32_t read(std::uint32_t now) const { return (paused_ ? paused_at_ : now) - held_; }
  void set_paused(bool paused, std::uint32_t now);
  bool paused() const { return paused_; }

 private:
  bool paused_ = false;
  std::uint32_t paused_at_ = 0;
  std::uint32_t held_ = 0;  // the milliseconds held so far
};

}  // namespace vexmorine
