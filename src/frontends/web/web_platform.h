#pragma once
// The seam of the web page: each frame's show time, clock and spectrum as
// the page gives them (web_show.h), the cells shown kept for the picture,
// the title kept for the page. Keys are the page's own controls, read by its
// script: the show reads none.
//
//   read_clock      clock_ms, the page's clock for the frame-rate title
//   read_show_time  time, the page's show time of the frame
//   read_spectrum   spectrum, set by the page or from the music before the frame
//   present_cells   keeps the cells' addresses (the show's own buffers, valid
//                   until the next frame); the page never closes: keep_going
//   read_key        none waiting
//   set_title       copied into title (at most 31 characters), title_changed set
#include <cstdint>
#include <cstring>

#include "show/show_platform.h"

namespace vexmorine {

class WebPlatform final : public ShowPlatform {
 public:
  std::uint32_t clock_ms = 0;
  float time = 0;
  Spectrum spectrum{};
  const std::uint8_t* chars = nullptr;
  const std::uint16_t* attrs = nullptr;
  char title[32] = "VexMorine";
  bool title_changed = false;

  std::uint32_t read_clock() override { return clock_ms; }
  float read_show_time(float) override { return time; }
  const Spectrum& read_spectrum() override { return spectrum; }
  PresentResult present_cells(const std::uint8_t* shown_chars, const std::uint16_t* shown_attrs) override {
    chars = shown_chars;
    attrs = shown_attrs;
    return PresentResult::keep_going;
  }
  int read_key() override { return -1; }
  void set_title(const char* text) override {
    std::strncpy(title, text, sizeof title - 1);
    title_changed = true;
  }
};

}  // namespace vexmorine
