#pragma once
// The benchmarks' platform: the show time and spectrum the benchmark sets
// before each frame; no clock, keyboard or console, and nothing kept of
// what is presented.
#include <cstdint>

#include "show/show_platform.h"

namespace vexmorine {

class SteadyPlatform final : public ShowPlatform {
 public:
  float time = 0;
  Spectrum spectrum{};

  std::uint32_t read_clock() override { return 0; }
  float read_show_time(float) override { return time; }
  const Spectrum& read_spectrum() override { return spectrum; }
  PresentResult present_cells(const std::uint8_t*, const std::uint16_t*) override { return PresentResult::keep_going; }
  int read_key() override { return -1; }
  void set_title(const char*) override {}
};

}  // namespace vexmorine
