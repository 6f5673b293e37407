/*
 * Drives the render's outputs as one. open() builds a sink for each output the options name
 * through make_sink, which also creates the shared PictureDrawer for the picture outputs and keeps
 * a pointer to the flash check. write_frame() counts every frame, skips those before --from, and
 * hands the rest to every sink in Kind order, stopping at the first failure with its message in
 * error_. complete() finishes every sink before committing any, with the commits run while
 * terminating signals are held. Any failure, and the destructor, discards every sink.
 */
#include "headless/output_sinks.h"

#include <utility>

#include "headless/flash_sink.h"
#include "headless/picture_sinks.h"
#include "headless/text_sinks.h"
#include "process/process_signals.h"

namespace vexmorine {

namespace {

// A still is one picture: nothing to flash.
bool checks_flashes(const RenderOptions& options) {
  // True for --check-flashes, --flash-csv and every output but a still: --png with --at is the one
  // output left out, so a run naming only a still has no flash check.
  return options.check_flashes || !options.flash_csv.empty() || !options.cells.empty() || !options.ansi.empty() ||
         !options.video.empty() || (!options.png.empty() && !options.at) || !options.asciicast.empty();
}

}  // namespace

OutputSinks::OutputSinks() = default;
OutputSinks::~OutputSinks() { discard(); }

std::unique_ptr<OutputSink> OutputSinks::make_sink(Kind kind) {
  if (kind == video || kind == png_still || kind == png_folder) {
    // The first picture output creates the drawer and the others reuse it, so the font is loaded
    // once; it belongs to the list, not to any sink.
    if (!drawer_) drawer_ = std::make_unique<PictureDrawer>(seconds_);
  }
  switch (kind) {
    case cells: return std::make_unique<CellsSink>();
    case ansi: return std::make_unique<AnsiSink>();
    case video: return std::make_unique<VideoSink>(*drawer_, seconds_);
    case png_still: return std::make_unique<PngStillSink>(*drawer_);
    case png_folder: return std::make_unique<PngFolderSink>(*drawer_);
    case asciicast: return std::make_unique<AsciicastSink>();
    case flash_check: {
      auto sink = std::make_unique<FlashSink>(seconds_);
      flashes_ = sink.get();
      return sink;
    }
    case kinds: break;
  }
  return nullptr;
}

bool OutputSinks::open(const RenderOptions& options, const OutputContext& context, std::string& error) {
  from_ = context.from;
  const std::pair<Kind, bool> named[] = {
      {cells, !options.cells.empty()},
      {ansi, !options.ansi.empty()},
      {png_still, !options.png.empty() && options.at.has_value()},
      {png_folder, !options.png.empty() && !options.at},
      {video, !options.video.empty()},
      {asciicast, !options.asciicast.empty()},
      {flash_check, checks_flashes(options)},
  };
  for (const auto& [kind, wanted] : named) {
    if (!wanted) continue;
    sinks_[kind] = make_sink(kind);
    // A failed open discards the outputs opened before it, and the failing one too, since it is
    // already in sinks_.
    if (!sinks_[kind]->open(options, context, error)) {
      discard();
      return false;
    }
  }
  return true;
}

bool OutputSinks::write_frame(const FrameTime& time, const std::uint8_t* chars, const std::uint16_t* attrs) {
  // Counted before the --from test, so a frame's number includes the skipped frames.
  const std::uint64_t number = frames_seen_++;
  // --from counts from the run's start, across the laps of a repeating show.
  if (static_cast<float>(time.elapsed) < from_) return true;
  const float show_time = time.show;
  // first_time_ is the show time of the first frame whose elapsed time reaches --from, and it is
  // passed unchanged with every later frame.
  if (frames_written_ == 0) first_time_ = show_time;
  const RenderedFrame frame{show_time, number, frames_written_, first_time_, chars, attrs};
  for (const std::unique_ptr<OutputSink>& sink : sinks_) {
    // A failing sink stops the frame there: the sinks after it never see it, and frames_written_
    // and last_time_ keep the last frame that every sink took.
    if (sink && !sink->write(frame, error_)) return false;
  }
  ++frames_written_;
  last_time_ = show_time;
  return true;
}

template <class Step>
bool OutputSinks::each_until_failure(Step step) {
  // The commit order, which differs from the Kind order in which frames reach the sinks.
  for (const Kind kind : {video, png_still, asciicast, png_folder, cells, ansi, flash_check}) {
    if (sinks_[kind] && !step(*sinks_[kind])) {
      discard();
      return false;
    }
  }
  return true;
}

bool OutputSinks::complete(std::string& error) {
  // Every sink finishes before any commits, so a failed finish leaves no new file in place.
  if (!each_until_failure([&error](OutputSink& sink) { return sink.finish(error); })) return false;
  // The renames are one step: a signal meanwhile waits for its end, so the
  // outputs are all old or all new.
  const HoldTerminatingSignals one_step;
  return each_until_failure([&error](OutputSink& sink) { return sink.commit(error); });
}

// Called on every failure and by the destructor, so it depends on each sink's discard being safe
// to repeat.
void OutputSinks::discard() {
  for (const std::unique_ptr<OutputSink>& sink : sinks_) {
    if (sink) sink->discard();
  }
}

}  // namespace vexmorine
