// The web page's door into the show: plain C functions that the page's
// script calls on one WebShow (web_show.h), which it creates, holds by its
// address and never frees (the page lives as long as the show). Numbers and
// addresses in wasm memory only; the script reads and writes the spectrum,
// the samples and the pixels in place.
#include <emscripten/em_macros.h>

#include <cstdint>
#include <span>
#include <string>

#include "analysis/auto_level.h"
#include "analysis/track_level.h"
#include "show/timeline.h"
#include "web/web_show.h"

using vexmorine::WebShow;

extern "C" {

EMSCRIPTEN_KEEPALIVE WebShow* show_create() { return new WebShow; }

// `bytes` is a decompressed PSF font of `size` bytes, in wasm memory.
EMSCRIPTEN_KEEPALIVE int show_load_font(WebShow* show, const std::uint8_t* bytes, int size) {
  std::string error;
  return show->load_font(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size)), error) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void show_start(WebShow* show, double clock_ms) {
  show->start(static_cast<std::uint32_t>(clock_ms));
}

EMSCRIPTEN_KEEPALIVE void show_jump_to_segment(WebShow* show, int segment) { show->jump_to_segment(segment); }
EMSCRIPTEN_KEEPALIVE int show_segment_count() { return vexmorine::segment_count; }
// The timeline's own lookups (show/timeline.h): the show time at which
// `segment` starts, and the segment that holds `show_time`.
EMSCRIPTEN_KEEPALIVE double show_segment_start(int segment) { return vexmorine::segment_start(segment); }
EMSCRIPTEN_KEEPALIVE int show_segment_at(double show_time) { return vexmorine::segment_at(show_time); }
EMSCRIPTEN_KEEPALIVE double show_length() { return vexmorine::show_length; }
EMSCRIPTEN_KEEPALIVE int show_next_segment(WebShow* show) { return show->next_segment(); }

// 1 when a frame was drawn, 0 once the show is over.
EMSCRIPTEN_KEEPALIVE int show_draw_frame(WebShow* show, float show_time, double clock_ms) {
  if (show->over()) return 0;
  show->draw_frame(show_time, static_cast<std::uint32_t>(clock_ms));
  return 1;
}

// `text` is a NUL-terminated frame script; returns the frames drawn, or -1.
EMSCRIPTEN_KEEPALIVE long show_run_script(WebShow* show, const char* text, float last_time) {
  std::string error;
  return show->run_script(text, last_time, error);
}

EMSCRIPTEN_KEEPALIVE float* show_spectrum(WebShow* show) { return show->spectrum().data(); }

// Lengths and positions in samples come as doubles (whole numbers), which
// hold them exactly.
EMSCRIPTEN_KEEPALIVE float* show_set_music(WebShow* show, double track_length, double kept) {
  return show->set_music(static_cast<std::int64_t>(track_length), static_cast<std::int64_t>(kept));
}
EMSCRIPTEN_KEEPALIVE void show_set_level(WebShow* show, double start_gain_db, int knob) {
  show->set_level(start_gain_db, knob);
}
EMSCRIPTEN_KEEPALIVE void show_change_level_knob(WebShow* show, int knob) { show->change_level_knob(knob); }
EMSCRIPTEN_KEEPALIVE void show_set_calm(WebShow* show, int calm) { show->set_calm(calm != 0); }

// Listening (web_show.h): the level starts at `knob`; the page writes up to
// show_listen_chunk() samples at show_listen_buffer() and hands them over.
EMSCRIPTEN_KEEPALIVE void show_start_listening(WebShow* show, int knob) { show->start_listening(knob); }
EMSCRIPTEN_KEEPALIVE int show_listen_chunk() { return WebShow::listen_chunk; }
EMSCRIPTEN_KEEPALIVE float* show_listen_buffer(WebShow* show) { return show->listen_buffer().data(); }
EMSCRIPTEN_KEEPALIVE void show_take_listened(WebShow* show, int count) { show->take_listened(count); }
EMSCRIPTEN_KEEPALIVE void show_analyse_listened(WebShow* show) { show->analyse_listened(); }
EMSCRIPTEN_KEEPALIVE void show_analyse_music_at(WebShow* show, double position) {
  show->analyse_music_at(static_cast<std::int64_t>(position));
}

EMSCRIPTEN_KEEPALIVE float* show_analysis_window(WebShow* show) { return show->analysis_window().data(); }
EMSCRIPTEN_KEEPALIVE void show_clear_level(WebShow* show) { show->clear_level(); }
EMSCRIPTEN_KEEPALIVE void show_add_level_window(WebShow* show) { show->add_level_window(); }
EMSCRIPTEN_KEEPALIVE double show_scanned_level_gain(WebShow* show) { return show->scanned_level_gain(); }
EMSCRIPTEN_KEEPALIVE int show_scanned_in_excerpts(double duration) {
  return vexmorine::scanned_in_excerpts(duration) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE double show_scan_excerpt_start(double duration, int excerpt) {
  return vexmorine::scan_excerpt_start(duration, excerpt);
}
EMSCRIPTEN_KEEPALIVE int show_scan_excerpts() { return vexmorine::scan_excerpts; }
EMSCRIPTEN_KEEPALIVE double show_scan_excerpt_seconds() { return vexmorine::scan_excerpt_seconds; }
EMSCRIPTEN_KEEPALIVE int show_default_level_knob() { return vexmorine::default_level_knob; }
EMSCRIPTEN_KEEPALIVE int show_lowest_level_knob() { return vexmorine::lowest_level_knob; }
EMSCRIPTEN_KEEPALIVE int show_highest_level_knob() { return vexmorine::highest_level_knob; }

EMSCRIPTEN_KEEPALIVE const std::uint8_t* show_pixels(WebShow* show) { return show->pixels(); }
EMSCRIPTEN_KEEPALIVE int show_width(WebShow* show) { return show->width(); }
EMSCRIPTEN_KEEPALIVE int show_height(WebShow* show) { return show->height(); }
EMSCRIPTEN_KEEPALIVE const char* show_title(WebShow* show) { return show->title(); }
EMSCRIPTEN_KEEPALIVE int show_title_changed(WebShow* show) { return show->title_changed() ? 1 : 0; }

}  // extern "C"
