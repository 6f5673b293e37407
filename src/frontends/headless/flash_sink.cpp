/*
 * Passes rendered console frames to the flash analyser, and each completed second to the verdict
 * and, if requested, to the CSV. open loads the glyph font, fixes the analysis rate and opens the
 * CSV with its header. write either analyses every frame directly or holds the last frame and
 * samples it at the analysis rate until the next frame's time. finish flushes the held frame and
 * any partial second, then closes the CSV; commit or discard follow it.
 */
#include "headless/flash_sink.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "capture/font_file.h"
#include "glyphs/cell_glyphs.h"
#include "show/timeline.h"

namespace vexmorine {

bool FlashSink::open(const RenderOptions& options, const OutputContext&, std::string& error) {
  PsfFont font;
  if (!load_font_file(font_path_for(options.font), font, error)) return false;
  light_ = std::make_unique<ConsoleLight>(build_cell_glyphs(font));
  const double fps = options.fps.value_or(default_script_video_fps);
  // Any fractional rate or script switches to sampling: at 29.97, frames are sampled 30 times a
  // second.
  every_frame_ = options.script.empty() && fps == std::floor(fps);
  // Rounded up, so 29.97 gives 30 and a whole 25 stays 25.
  analysis_rate_ = static_cast<int>(std::ceil(fps));
  analyser_ = std::make_unique<FlashAnalyser>(ConsoleLight::cells, analysis_rate_);
  csv_wanted_ = !options.flash_csv.empty();
  if (!csv_wanted_) return true;
  if (!csv_.open(options.flash_csv, error, options.force)) return false;
  const std::string header = flash_csv_header() + "\n";
  if (csv_.write(header.data(), header.size())) return true;
  error = csv_.error();
  return false;
}

bool FlashSink::take_second(const FlashSecond& second, std::string& error) {
  verdict_.add(second);
  if (!csv_wanted_) return true;
  const std::string line = flash_csv_line(second, first_time_) + "\n";
  if (csv_.write(line.data(), line.size())) return true;
  error = csv_.error();
  return false;
}

bool FlashSink::analyse(const std::uint8_t* chars, const std::uint16_t* attrs, std::string& error) {
  bool completed = false;
  // The conversion and analysis are timed under seconds_.flashes.
  timed(seconds_.flashes, [&] {
    light_->convert(chars, attrs, colours_);
    completed = analyser_->add_frame(colours_);
    return true;
  });
  // add_frame returns true when a second completes, and only then is that second recorded.
  return !completed || take_second(analyser_->last_second(), error);
}

double FlashSink::sample_time(std::uint64_t sample) const {
  // Rounded to a float, as frame times are, the video's way.
  return static_cast<float>(first_time_ + static_cast<double>(sample) / analysis_rate_);
}

bool FlashSink::analyse_samples_until(double end_time, std::string& error) {
  // Only samples strictly before end_time take the held frame, so a sample at exactly the next
  // frame's time sees that next frame.
  while (sample_time(next_sample_) < end_time) {
    if (!analyse(pending_chars_.data(), pending_attrs_.data(), error)) return false;
    ++next_sample_;
  }
  return true;
}

bool FlashSink::write(const RenderedFrame& frame, std::string& error) {
  if (!started_) {
    started_ = true;
    first_time_ = frame.first_time;
    verdict_ = FlashVerdict(first_time_);
  }
  if (every_frame_) return analyse(frame.chars, frame.attrs, error);
  // A script's last frame may lie far past the show's end, which ends it:
  // the frame before is held until the end, no further.
  if (have_pending_ && !analyse_samples_until(std::min<double>(frame.show_time, show_length), error)) return false;
  // Copied, because the held frame is sampled only once the next frame or finish arrives.
  std::memcpy(pending_chars_.data(), frame.chars, sizeof pending_chars_);
  std::memcpy(pending_attrs_.data(), frame.attrs, sizeof pending_attrs_);
  have_pending_ = true;
  return true;
}

bool FlashSink::finish(std::string& error) {
  // The last frame counts once, as the video shows it once.
  if (have_pending_ && !analyse_samples_until(std::nextafter(sample_time(next_sample_), HUGE_VAL), error)) {
    return false;
  }
  have_pending_ = false;
  // analyser_->finish() reports a trailing partial second, which is recorded like a full one.
  if (analyser_->finish() && !take_second(analyser_->last_second(), error)) return false;
  return !csv_wanted_ || csv_.finish(error);
}

bool FlashSink::commit(std::string& error) { return !csv_wanted_ || csv_.commit(error); }

void FlashSink::discard() { csv_.discard(); }

}  // namespace vexmorine
