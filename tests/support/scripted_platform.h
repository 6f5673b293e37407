#pragma once
// The one stand-in for the world in tests and benchmarks: a ShowPlatform that
// plays frames at given times and records what the show asks of it.
//
//   times        the show time of each frame, in order; after the last frame
//                present_cells reports the output closed
//   spectrum     returned by every read, unless spectrum_at is set, which then
//                fills it from the current time before each read
//   escape_after the frame index after which Esc is waiting (-1: never)
// Records: the spectrum reads of each frame, and every title set.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "show/show_platform.h"

namespace vexmorine::testing {

class ScriptedPlatform final : public ShowPlatform {
 public:
  std::vector<float> times;
  Spectrum spectrum{};
  std::function<void(float time, Spectrum& spectrum)> spectrum_at;
  int escape_after = -1;

  int frame = -1;                   // index of the frame being drawn
  std::vector<int> spectrum_reads;  // per frame
  std::vector<std::string> titles;

  float time() const { return frame >= 0 ? times[static_cast<std::size_t>(frame)] : 0.0f; }

  std::uint32_t read_clock() override { return static_cast<std::uint32_t>(time() * 1000); }
  float read_show_time(float) override {
    ++frame;
    spectrum_reads.push_back(0);
    return time();
  }
  const Spectrum& read_spectrum() override {
    if (!spectrum_reads.empty()) ++spectrum_reads.back();
    if (spectrum_at) spectrum_at(time(), spectrum);
    return spectrum;
  }
  PresentResult present_cells(const std::uint8_t*, const std::uint16_t*) override {
    return frame + 1 < static_cast<int>(times.size()) ? PresentResult::keep_going : PresentResult::output_closed;
  }
  int read_key() override { return frame == escape_after ? 27 : -1; }
  void set_title(const char* title) override { titles.emplace_back(title); }
};

}  // namespace vexmorine::testing
