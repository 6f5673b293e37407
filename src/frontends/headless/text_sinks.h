#pragma once
// The outputs that write a frame's cells as bytes, each one OutputFile
// (output_file.h) that appears under its name only when complete:
//
// --cells OUT       per frame 4000 code page 850 characters, then 4000
//                   little-endian 16-bit console attributes: 12000 bytes.
// --ansi OUT        the frames as the terminal front end sends them
//                   (terminal_codec/cell_encoder.h, --colors, --cell-width), so
//                   the first frame clears the screen and `cat` plays them
//                   back; the closing bytes (default colours, the cursor
//                   below the picture) end the file.
// --asciicast OUT   version 2, header 80 x 50 (160 x 50 with a cell width of
//                   2, the picture's true proportions); each frame is one
//                   output event of the bytes --ansi writes for it, at its
//                   time from the first written frame, and the closing
//                   bytes go out with the last frame's time. A recording
//                   whose show starts again (render --listen past the
//                   show's end) goes on counting: the new lap begins one
//                   frame (1 / --fps, default 30) after the last frame of
//                   the one before.
#include <memory>
#include <string>
#include <string_view>

#include "headless/output_sink.h"
#include "terminal_codec/cell_encoder.h"

namespace vexmorine {

class CellsSink final : public FileSink {
 public:
  bool open(const RenderOptions& options, const OutputContext& context, std::string& error) override;
  bool write(const RenderedFrame& frame, std::string& error) override;
};

// --ansi and --asciicast: every frame as the terminal front end sends it,
// then the closing bytes, each kept as the output keeps text.
class TerminalTextSink : public FileSink {
 public:
  bool write(const RenderedFrame& frame, std::string& error) final;
  bool finish(std::string& error) final;

 protected:
  // Opens `path`, and the encoder at --colors and --cell-width.
  bool open_text(const std::string& path, const RenderOptions& options, std::string& error);
  // Keeps the text of `frame`, or the closing bytes when `frame` is null.
  virtual bool keep_text(const RenderedFrame* frame, std::string_view text, std::string& error) = 0;

 private:
  std::unique_ptr<CellEncoder> encoder_;
};

class AnsiSink final : public TerminalTextSink {
 public:
  bool open(const RenderOptions& options, const OutputContext& context, std::string& error) override;

 private:
  // As it is, one frame after the other.
  bool keep_text(const RenderedFrame* frame, std::string_view text, std::string& error) override;
};

class AsciicastSink final : public TerminalTextSink {
 public:
  bool open(const RenderOptions& options, const OutputContext& context, std::string& error) override;

 private:
  // As an output event at the frame's time from the first frame; the
  // closing bytes at the last frame's time.
  bool keep_text(const RenderedFrame* frame, std::string_view text, std::string& error) override;

  double frame_seconds_ = 0;  // one frame at --fps: the gap between two laps
  double last_event_time_ = 0;
  // The time of the laps before this one, and the last frame's show time,
  // whose going back marks a new lap.
  double laps_seconds_ = 0;
  float last_show_time_ = 0;
};

}  // namespace vexmorine
