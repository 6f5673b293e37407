#pragma once
// Waiting in a test for something to happen (a file grows, a process stops,
// a line shows on a screen, a spectrum lights), never for a fixed time.
//
// eventually(happened) looks every `interval` until `happened` holds and
// then returns true at once; it gives up, returning false, only after
// `bound`. The bound is generous, for a loaded machine and the sanitizer
// builds: a test that passes never waits that long, and a test that fails
// reports the thing that did not happen instead of hanging.
#include <chrono>
#include <functional>
#include <thread>

namespace vexmorine::testing {

inline constexpr std::chrono::seconds generous_bound{60};

inline bool eventually(const std::function<bool()>& happened,
                       std::chrono::steady_clock::duration interval = std::chrono::milliseconds(10),
                       std::chrono::steady_clock::duration bound = generous_bound) {
  const auto give_up = std::chrono::steady_clock::now() + bound;
  while (!happened()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace vexmorine::testing
