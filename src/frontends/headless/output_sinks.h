#pragma once
// Every output of a render (text_sinks.h, picture_sinks.h), driven as one:
// the frame sink of a headless run.
//
// What all outputs share is done here, once:
//   - the outputs the options name are opened in this order, so a run with
//     several faults names the first: --cells, --ansi, the font (--video,
//     --png), --png, --video, --asciicast;
//   - frames before --from are counted but not written; a frame's number
//     counts every frame from 0;
//   - each frame goes to --cells, --ansi, --video, --png, --asciicast and
//     the flash check in turn; the first output that fails stops the run,
//     its message kept;
//   - the flash check (flash_sink.h) runs with --check-flashes or
//     --flash-csv, and with every output but a still (--png FILE --at);
//   - the files are all complete before the first is put in place: every
//     output finishes, then every output commits, in the order --video,
//     --png FILE, --asciicast, --png DIR, --cells, --ansi, --flash-csv, so that what
//     is left are renames, which fail only when the folders change
//     meanwhile; the renames are one step that a terminating signal waits
//     for (process/process_signals.h, HoldTerminatingSignals), so a signal
//     never leaves old and new outputs mixed;
//   - any failure discards every output not yet in place;
//   - the wall time of drawing pictures and encoding them is summed.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "headless/headless_platform.h"
#include "headless/output_sink.h"

namespace vexmorine {

class FlashSink;
class PictureDrawer;

class OutputSinks final : public FrameSink {
 public:
  OutputSinks();
  ~OutputSinks() override;
  OutputSinks(const OutputSinks&) = delete;
  OutputSinks& operator=(const OutputSinks&) = delete;

  // Opens every output the options name (none is fine), once. False with
  // `error`; nothing is left behind then.
  bool open(const RenderOptions& options, const OutputContext& context, std::string& error);
  bool write_frame(const FrameTime& time, const std::uint8_t* chars, const std::uint16_t* attrs) override;
  // Finishes every output, then puts each in place. False with `error`,
  // every output not yet in place then discarded.
  bool complete(std::string& error);
  // Removes what was not put in place; safe to call twice.
  void discard();

  // The write that stopped the run, naming the file, or "".
  const std::string& error() const { return error_; }
  std::uint64_t frames_seen() const { return frames_seen_; }
  // Frames at or after --from, written to every output.
  std::uint64_t frames_written() const { return frames_written_; }
  // The show time of the last frame written: with --at, the still's.
  float last_time() const { return last_time_; }
  const WorkSeconds& seconds() const { return seconds_; }
  // The flash check, or null when the run has none.
  const FlashSink* flashes() const { return flashes_; }

 private:
  // The kinds of output, in the order each frame reaches them.
  enum Kind { cells, ansi, video, png_still, png_folder, asciicast, flash_check, kinds };
  std::unique_ptr<OutputSink> make_sink(Kind kind);
  // Runs `step` on every output in the order they are put in place; on the
  // first failure, discards them all.
  template <class Step>
  bool each_until_failure(Step step);

  WorkSeconds seconds_;
  // Shared by the video and the PNGs, so it outlives them.
  std::unique_ptr<PictureDrawer> drawer_;
  std::array<std::unique_ptr<OutputSink>, kinds> sinks_;
  FlashSink* flashes_ = nullptr;  // sinks_[flash_check]
  float from_ = 0;
  std::uint64_t frames_seen_ = 0;
  std::uint64_t frames_written_ = 0;
  double first_time_ = 0;
  float last_time_ = 0;
  std::string error_;
};

}  // namespace vexmorine
