#pragma once
// The show as the web page drives it: one frame per call, at the show time
// and with the spectrum the page gives, drawn as the console picture in RGBA
// for a canvas. Pure: no browser API; src/frontends/web/web_entry.cpp hands it to the
// page's script.
//
// A frame is the Show's own frame step (Show::draw_next_frame, through
// web_platform.h), so a frame script fed here frame by frame gives the cells
// that `vexmorine render --script` gives, and the picture is drawn by the
// captures' CellPicture at scale 1: 640 x 400 with the 8 x 8 font.
//
// The spectrum of a frame is either set directly (spectrum(), a frame
// script) or taken from the music (analyse_music_at()): the analyser that
// `render --music` uses, on the 1024 mono samples at 44100 Hz that end just
// before the playback position, at the gains of the automatic level
// (analysis/auto_level.h) fed every sample of the stream before that position,
// from the level start of the track. The stream is the track played over and
// over, as render plays its music, so the page's spectrum at a time is
// render's at that time. The start comes from the native scan of the track
// where the page has it (its stand-in), else from the same scan's layout over
// the samples the browser decoded (add_level_window(), scanned_level_gain()).
//
// Listening, the spectrum comes instead from the sound the page captures (a
// microphone, or a tab's sound): every sample goes through the automatic
// level started from live_level_start(knob), and a frame reads the latest
// window at the gains of its last sample, as `vexmorine --listen` follows a
// capture source (sound/audio_capture.h). Before any sample the spectrum is
// zero: a black picture.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "show/show.h"
#include "spectrum/spectrum.h"

namespace vexmorine {

class WebShow {
 public:
  WebShow();
  ~WebShow();
  WebShow(const WebShow&) = delete;
  WebShow& operator=(const WebShow&) = delete;

  // Takes a whole, decompressed PSF font; false with the reason otherwise.
  // Must succeed before the first frame is drawn.
  bool load_font(std::span<const std::uint8_t> bytes, std::string& error);

  // A fresh show: every buffer at its start state, the first segment next,
  // the frame-rate title's clock started at `clock_ms`.
  void start(std::uint32_t clock_ms);

  // From the next frame on, the show is calm (show.h, set_calm), or not.
  void set_calm(bool calm);

  // The next frame is drawn by `segment` (0 to 16), as after a jump.
  void jump_to_segment(int segment);
  // The segment that draws the next frame; segment_count once the show is over.
  int next_segment() const;
  bool over() const;

  // Draws one frame at `show_time` with the current spectrum; `clock_ms` is
  // the page's clock for the frame-rate title. Nothing is drawn once over().
  void draw_frame(float show_time, std::uint32_t clock_ms);

  // Draws the frames of a frame script (show/frame_script.h) from a fresh
  // show, up to the last one at or before `last_time`, as `render --script
  // ... --at last_time` draws them. Returns the frames drawn, or -1 with
  // `error` set (naming the line) for a malformed script.
  long run_script(std::string_view text, float last_time, std::string& error);

  // The spectrum of the next frame, all 512 bins.
  Spectrum& spectrum();

  // The music: the track's first `kept` mono samples at 44100 Hz, (L + R) / 2
  // as the player mixes what it sends to the device, to be written at the
  // address returned; the track lasts `track_length` samples (at least
  // `kept`), and the samples past `kept` are never heard within the show.
  // No music (track_length 0): silence. The level starts again. The samples
  // start unwritten, not zero: the page may write them a piece at a time,
  // and must have written every sample before the position it analyses.
  float* set_music(std::int64_t track_length, std::int64_t kept);
  // Where the automatic level starts (the track's start gain in dB, as
  // level_start_for gives it) and the knob; the level starts again.
  void set_level(double start_gain_db, int knob);
  // The knob turned while the show plays: a level at the new knob goes
  // through the stream from its start, a bounded share of it per
  // analyse_music_at() so that no frame waits long, and takes over once it
  // has caught up; until then the level at the old knob goes on.
  void change_level_knob(int knob);
  // spectrum() = the music's spectrum heard at stream sample `position`:
  // the window of the samples before it, at the level they bring.
  void analyse_music_at(std::int64_t position);

  // Listening: the level starts afresh at `knob` and the samples heard so
  // far are forgotten; the page then writes each piece of sound, up to
  // listen_chunk samples, to listen_buffer() and hands it over with
  // take_listened(count). analyse_listened() sets spectrum() to the latest
  // window's. set_music() or set_level() ends listening.
  static constexpr int listen_chunk = 4096;
  void start_listening(int knob);
  std::span<float> listen_buffer() { return listened_; }
  void take_listened(int count);
  void analyse_listened();

  // The scan of a decoded track for its start gain: each window of the
  // scan's excerpts (analysis/track_level.h) written to analysis_window() and
  // added once, then the start gain in dB they give.
  std::span<float> analysis_window() { return window_; }
  void clear_level();
  void add_level_window();
  double scanned_level_gain() const;

  // The last frame's picture, width() x height() RGBA, alpha 255.
  const std::uint8_t* pixels() const { return rgba_.data(); }
  int width() const;
  int height() const;

  // The window title after the last frame ("VexMorine :  FPS=" and four
  // digits), and whether that frame changed it.
  const char* title() const;
  bool title_changed() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::vector<float> window_;
  std::array<float, listen_chunk> listened_{};
  // Elements that start uninitialised: zeroing a track's copy (83 MB for
  // the show's length) would touch every page of it before the first piece
  // is written.
  template <typename T>
  struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    void construct(U* element) noexcept {
      ::new (static_cast<void*>(element)) U;
    }
  };
  std::vector<float, UninitialisedAllocator<float>> music_;
  std::int64_t track_length_ = 0;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace vexmorine
