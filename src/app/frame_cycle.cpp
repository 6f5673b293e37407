/*
 * Keeps the show's per-frame state in globals and runs each frame through the attached
 * ShowPlatform. attach_platform resets that state and records the start clock. begin_frame turns
 * the clock into show_time and updates beat_level. render_frame_end tints the canvas by the
 * spectrum, resolves it to cells and presents them, then reads one key and refreshes the
 * frame-rate title. begin_frame, present_frame and update_fps_title use active_platform without a
 * null check; only read_spectrum falls back to silent_spectrum.
 */
#include "app/frame_cycle.h"

#include <cstring>

#include "display/frame_buffers.h"

namespace vexmorine {

float start_time = 0;
float show_time = 0;
float beat_level = 0;
FrameRateMeter fps_meter;
// update_fps_title hands the meter the address just past this 17-character prefix.
char fps_title[22] = "VexMorine :  FPS=";

namespace {

ShowPlatform* active_platform = nullptr;
const Spectrum silent_spectrum{};

}  // namespace

float show_time_from_clock(std::uint32_t now, float start) {
  // Milliseconds to seconds, subtracted in double: now 5500 with start 500 gives 5.0.
  return static_cast<float>((static_cast<double>(now) - start) / 1000);
}

float ShowPlatform::read_show_time(float start) { return show_time_from_clock(read_clock(), start); }

void attach_platform(ShowPlatform* platform) {
  active_platform = platform;
  show_time = 0;
  beat_level = 0;
  fps_meter = FrameRateMeter{};
  // Clears the whole buffer before rewriting the prefix, so no digits from an earlier run remain.
  std::memset(fps_title, 0, sizeof fps_title);
  std::memcpy(fps_title, "VexMorine :  FPS=", 17);
  start_time = platform != nullptr ? static_cast<float>(platform->read_clock()) : 0.0f;
}

const Spectrum& read_spectrum() {
  return active_platform != nullptr ? active_platform->read_spectrum() : silent_spectrum;
}

float begin_frame() {
  show_time = active_platform->read_show_time(start_time);
  update_beat(read_spectrum());
  return show_time;
}

void update_beat(const Spectrum& spectrum) {
  // With beat_level 1, S[5] = 0.5 and S[10] = 0.2: 0.8 + 0.05 − 0.02 = 0.83.
  beat_level = static_cast<float>(0.8 * beat_level + 0.1 * spectrum[5] - 0.1 * spectrum[10]);
}

void tint_by_spectrum(const Spectrum& spectrum) {
  const double red = (1 - double{spectrum[7]}) * spectrum[6];
  const double green = (1 - double{spectrum[9]}) * spectrum[5];
  const double blue = (1 - double{spectrum[10]}) * spectrum[4];
  for (int x = 0; x < screen_columns; ++x) {
    for (int y = 0; y < screen_rows; ++y) {
      Rgb& cell = canvas[x][y];
      cell = {static_cast<float>(red * cell.r), static_cast<float>(green * cell.g), static_cast<float>(blue * cell.b)};
    }
  }
}

PresentResult render_frame_end(GlyphMode mode) {
  tint_by_spectrum(read_spectrum());
  resolve_frame(mode);
  return present_frame();
}

PresentResult present_frame() {
  const PresentResult shown = active_platform->present_cells(cell_chars, cell_attrs);
  if (shown != PresentResult::keep_going) {
    return shown;
  }
  if (active_platform->read_key() == 27) {
    return PresentResult::escape;
  }
  update_fps_title();
  return PresentResult::keep_going;
}

void update_fps_title() {
  if (fps_meter.count_frame(active_platform->read_clock(), fps_title + 17)) {
    active_platform->set_title(fps_title);
  }
}

}  // namespace vexmorine
