#pragma once
// The flash check of a render (--check-flashes, --flash-csv, and every
// render of a video or of frames): the frames written go through the flash
// analyser (flash/flash_analyser.h) as they are rendered, each cell one
// element of the picture in linear light, its foreground and background
// mixed by the ink of its glyph in --font (flash/console_light.h), so that
// the check sees what --png and --video draw.
//
// The analyser counts in frames at a whole rate. A render from music or a
// sound source at a whole --fps gives it every written frame. Otherwise (a
// script, whose frames come at any times, or a fractional --fps) it is given
// frames at `analysis_rate` a second, the rate of the script's video (--fps,
// default 30) rounded up to a whole number, each the last written frame at
// or before its time, as the video samples a script (picture_sinks.h): no
// frame is lost at a fractional rate, and a script is checked as its video
// shows it.
//
// --flash-csv writes a line per second (flash_report.h) through an
// OutputFile (output_file.h), in place on commit like every output. Without
// it the sink writes nothing; the verdict is read after the run.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "console/console_picture.h"
#include "files/output_file.h"
#include "flash/console_light.h"
#include "flash/flash_analyser.h"
#include "flash/flash_report.h"
#include "headless/output_sink.h"

namespace vexmorine {

class FlashSink final : public OutputSink {
 public:
  explicit FlashSink(WorkSeconds& seconds) : seconds_(seconds) {}
  bool open(const RenderOptions& options, const OutputContext& context, std::string& error) override;
  bool write(const RenderedFrame& frame, std::string& error) override;
  bool finish(std::string& error) override;
  bool commit(std::string& error) override;
  void discard() override;

  // The frames' rate as the analyser counts them.
  int analysis_rate() const { return analysis_rate_; }
  // What the analyser found, complete after finish().
  const FlashVerdict& verdict() const { return verdict_; }
  const FlashSummary& summary() const { return analyser_->summary(); }

 private:
  // One frame to the analyser, and its second to the verdict and the CSV
  // when it completes one.
  bool analyse(const std::uint8_t* chars, const std::uint16_t* attrs, std::string& error);
  bool take_second(const FlashSecond& second, std::string& error);
  double sample_time(std::uint64_t sample) const;
  bool analyse_samples_until(double end_time, std::string& error);

  WorkSeconds& seconds_;
  std::unique_ptr<ConsoleLight> light_;
  std::unique_ptr<FlashAnalyser> analyser_;
  FlashVerdict verdict_;
  std::array<LinearRgb, screen_cells> colours_{};
  int analysis_rate_ = 30;
  bool every_frame_ = true;
  double first_time_ = 0;
  bool started_ = false;
  // Sampled: the last written frame, and the next sample's number.
  std::array<std::uint8_t, screen_cells> pending_chars_{};
  std::array<std::uint16_t, screen_cells> pending_attrs_{};
  bool have_pending_ = false;
  std::uint64_t next_sample_ = 0;
  bool csv_wanted_ = false;
  OutputFile csv_;
};

}  // namespace vexmorine
