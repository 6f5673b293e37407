#include "web/web_show.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>

#include "analysis/auto_level.h"
#include "analysis/sample_tap.h"
#include "analysis/spectrum_analyser.h"
#include "analysis/track_level.h"
#include "glyphs/cell_glyphs.h"
#include "glyphs/cell_picture.h"
#include "glyphs/psf_font.h"
#include "show/frame_script.h"
#include "show/timeline.h"
#include "web/web_platform.h"

namespace vexmorine {
namespace {

constexpr int picture_scale = 1;

// The automatic level over the page's stream (the track played over and
// over, silence where it is not kept), with the gains it gave after every
// whole block: the gains at a position it has gone past are read back rather
// than found again, so going back costs nothing. The gains change only when
// a block is complete, so the gains after `position` samples are the ones
// after its whole blocks.
class StreamLevel {
 public:
  explicit StreamLevel(const LevelStart& start) : level_(start), gains_{level_.gains()} {}

  std::int64_t fed() const { return fed_; }

  // Feeds the stream up to `end`, at most `budget` samples this call.
  void feed_to(std::int64_t end, std::int64_t budget, std::span<const float> kept, std::int64_t track_length) {
    const auto kept_length = static_cast<std::int64_t>(kept.size());
    const std::int64_t stop = end - fed_ > budget ? fed_ + budget : end;
    while (fed_ < stop) {
      // Up to the next block boundary, in one run of kept samples or of silence.
      std::int64_t count = std::min(stop - fed_, level_block - fed_ % level_block);
      const std::int64_t q = track_length > 0 ? fed_ % track_length : 0;
      if (q < kept_length) {
        count = std::min(count, kept_length - q);
        level_.add(kept.subspan(static_cast<std::size_t>(q), static_cast<std::size_t>(count)));
      } else {
        if (track_length > 0) count = std::min(count, track_length - q);
        level_.add_silence(count);
      }
      fed_ += count;
      if (fed_ % level_block == 0) gains_.push_back(level_.gains());
    }
  }

  // The gains after `position` samples, which must have been fed.
  const LevelGains& gains_at(std::int64_t position) const {
    return gains_[static_cast<std::size_t>(position / level_block)];
  }

 private:
  AutoLevel level_;
  std::int64_t fed_ = 0;
  std::vector<LevelGains> gains_;
};

}  // namespace

struct WebShow::Parts {
  Show show;
  WebPlatform platform;
  SpectrumAnalyser analyser;
  LevelStart level_start;
  std::unique_ptr<StreamLevel> level = std::make_unique<StreamLevel>(LevelStart{});
  // A level at another knob, catching up with `level` before it takes over.
  std::unique_ptr<StreamLevel> next_level;
  // Listening: the level every captured sample goes through, and the last
  // samples heard with their gains.
  bool listening = false;
  AutoLevel listen_level;
  SampleTap heard;
  std::array<LevelGains, WebShow::listen_chunk> heard_gains{};
  BandLevelMeter level_meter;
  Spectrum level_spectrum{};
  CellGlyphs glyphs;
  std::optional<CellPicture> picture;
  std::vector<std::uint8_t> rgb;
};

WebShow::WebShow() : parts_(std::make_unique<Parts>()), window_(static_cast<std::size_t>(vexmorine::analysis_window)) {}
WebShow::~WebShow() = default;

bool WebShow::load_font(std::span<const std::uint8_t> bytes, std::string& error) {
  PsfFont font;
  if (!parse_psf_font(bytes, font, error)) return false;
  parts_->picture.reset();
  parts_->glyphs = build_cell_glyphs(font);
  parts_->picture.emplace(parts_->glyphs, picture_scale);
  parts_->rgb.assign(static_cast<std::size_t>(width()) * height() * 3, 0);
  rgba_.assign(static_cast<std::size_t>(width()) * height() * 4, 255);
  return true;
}

void WebShow::start(std::uint32_t clock_ms) {
  parts_->platform.clock_ms = clock_ms;
  parts_->show.reset(parts_->platform);
}

void WebShow::set_calm(bool calm) { parts_->show.set_calm(calm); }

void WebShow::jump_to_segment(int segment) { parts_->show.jump_to_segment(std::clamp(segment, 0, segment_count - 1)); }

int WebShow::next_segment() const { return parts_->show.next_segment(); }

bool WebShow::over() const { return next_segment() >= segment_count; }

void WebShow::draw_frame(float show_time, std::uint32_t clock_ms) {
  if (over() || !parts_->picture) return;
  WebPlatform& platform = parts_->platform;
  platform.time = show_time;
  platform.clock_ms = clock_ms;
  platform.title_changed = false;
  parts_->show.draw_next_frame(platform);

  parts_->picture->draw(platform.chars, platform.attrs, parts_->rgb.data());
  const std::uint8_t* rgb = parts_->rgb.data();
  std::uint8_t* rgba = rgba_.data();
  const std::size_t pixel_count = parts_->rgb.size() / 3;
  for (std::size_t i = 0; i < pixel_count; ++i, rgb += 3, rgba += 4) {
    rgba[0] = rgb[0];
    rgba[1] = rgb[1];
    rgba[2] = rgb[2];
  }
}

long WebShow::run_script(std::string_view text, float last_time, std::string& error) {
  std::istringstream input{std::string(text)};
  FrameScriptReader reader(input);
  ScriptFrame frame{};
  start(0);
  long drawn = 0;
  for (;;) {
    switch (reader.next(frame, error)) {
      case FrameScriptReader::Step::error: return -1;
      case FrameScriptReader::Step::end: return drawn;
      case FrameScriptReader::Step::frame: break;
    }
    if (frame.show_time > last_time || over()) return drawn;
    spectrum() = frame.spectrum;
    // The clock only paces the frame-rate title; the headless renderer reads
    // the show time in milliseconds, and so does this.
    const double milliseconds = std::fmod(std::floor(double{frame.show_time} * 1000), 4294967296.0);
    draw_frame(frame.show_time, static_cast<std::uint32_t>(milliseconds));
    ++drawn;
  }
}

Spectrum& WebShow::spectrum() { return parts_->platform.spectrum; }

float* WebShow::set_music(std::int64_t track_length, std::int64_t kept) {
  track_length_ = std::max<std::int64_t>(track_length, 0);
  // The old copy's memory goes back before the new one is taken.
  music_ = decltype(music_)();
  music_.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(kept, 0, track_length_)));
  set_level(parts_->level_start.gain_db, parts_->level_start.knob);
  return music_.data();
}

void WebShow::set_level(double start_gain_db, int knob) {
  parts_->listening = false;
  parts_->level_start = LevelStart{start_gain_db, knob};
  parts_->level = std::make_unique<StreamLevel>(parts_->level_start);
  parts_->next_level.reset();
}

void WebShow::change_level_knob(int knob) {
  if (parts_->listening) {
    parts_->listen_level.set_knob(knob);
    return;
  }
  parts_->level_start.knob = knob;
  parts_->next_level = std::make_unique<StreamLevel>(parts_->level_start);
}

void WebShow::analyse_music_at(std::int64_t position) {
  const std::int64_t end = std::max<std::int64_t>(position, 0);
  const auto kept = static_cast<std::int64_t>(music_.size());
  for (int i = 0; i < vexmorine::analysis_window; ++i) {
    const std::int64_t p = end - vexmorine::analysis_window + i;
    const std::int64_t q = p >= 0 && track_length_ > 0 ? p % track_length_ : kept;
    window_[static_cast<std::size_t>(i)] = q < kept ? music_[static_cast<std::size_t>(q)] : 0.0f;
  }

  // The level has seen every sample before `end`; a level at a new knob goes
  // through the stream from its start, 128 blocks a frame (about 3 s for a
  // whole show), and takes over once it is there.
  constexpr std::int64_t catch_up_per_frame = 128 * level_block;
  constexpr std::int64_t unbounded = std::numeric_limits<std::int64_t>::max();
  std::unique_ptr<StreamLevel>& next = parts_->next_level;
  if (next) {
    next->feed_to(end, catch_up_per_frame, music_, track_length_);
    if (next->fed() >= end) parts_->level = std::move(next);
  }
  StreamLevel& level = *parts_->level;
  level.feed_to(end, unbounded, music_, track_length_);
  compute_levelled_spectrum(parts_->analyser, window_, level.gains_at(end), parts_->platform.spectrum);
}

void WebShow::start_listening(int knob) {
  parts_->listening = true;
  parts_->listen_level.restart(live_level_start(knob));
  parts_->heard.reset();
}

void WebShow::take_listened(int count) {
  if (!parts_->listening) return;
  const auto taken = static_cast<std::size_t>(std::clamp(count, 0, listen_chunk));
  const std::span<const float> samples(listened_.data(), taken);
  const std::span<LevelGains> gains(parts_->heard_gains.data(), taken);
  parts_->listen_level.add(samples, gains);
  parts_->heard.write(samples, gains);
}

void WebShow::analyse_listened() {
  const std::span<float, vexmorine::analysis_window> window(window_.data(), vexmorine::analysis_window);
  LevelGains gains;
  parts_->heard.read_latest(window, gains);
  compute_levelled_spectrum(parts_->analyser, window_, gains, parts_->platform.spectrum);
}

void WebShow::clear_level() { parts_->level_meter = BandLevelMeter{}; }

void WebShow::add_level_window() {
  // The level is measured at gain 1, whatever the level in use.
  const float gain = parts_->analyser.gain();
  parts_->analyser.set_gain(1.0f);
  parts_->analyser.compute(window_, parts_->level_spectrum);
  parts_->analyser.set_gain(gain);
  parts_->level_meter.add(parts_->level_spectrum);
}

double WebShow::scanned_level_gain() const {
  return level_start_for(measured_track_level(parts_->level_meter.level()), default_level_knob).gain_db;
}

int WebShow::width() const { return parts_->picture ? parts_->picture->width() : 0; }
int WebShow::height() const { return parts_->picture ? parts_->picture->height() : 0; }

const char* WebShow::title() const { return parts_->platform.title; }
bool WebShow::title_changed() const { return parts_->platform.title_changed; }

}  // namespace vexmorine
