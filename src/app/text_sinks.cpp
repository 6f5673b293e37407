/*
 * Writes rendered frames to files as raw cell bytes, terminal text or an asciicast recording. Each
 * sink opens its file with its own option's path and the force flag, then takes frames one by one
 * in write(). The two text sinks build the same encoder, and their finish() writes the encoder's
 * closing text before FileSink::finish. The asciicast sink keeps a clock that keeps rising across
 * the laps of a repeating show.
 */
#include "app/text_sinks.h"

#include <algorithm>
#include <cstdint>

#include "capture/asciicast.h"

namespace vexmorine {

namespace {

// The encoder of a recording: the terminal text of every frame, `cell_width`
// columns a cell.
std::unique_ptr<CellEncoder> recording_encoder(const RenderOptions& options) {
  // The width is the picture's cell columns times cell_width, so both text sinks produce output of
  // the same size.
  auto encoder = std::make_unique<CellEncoder>(options.colours, true, CellEncoder::picture_columns * options.cell_width,
                                               CellEncoder::picture_rows);
  encoder->set_cell_width(options.cell_width);
  return encoder;
}

}  // namespace

bool CellsSink::open(const RenderOptions& options, const OutputContext&, std::string& error) {
  return file_.open(options.cells, error, options.force);
}

bool CellsSink::write(const RenderedFrame& frame, std::string& error) {
  // The chars fill the first screen_cells bytes, then each attribute follows as two bytes, low
  // byte first: an attribute of 0x1F07 is written as 0x07, 0x1F.
  std::uint8_t bytes[3 * screen_cells];
  std::copy(frame.chars, frame.chars + screen_cells, bytes);
  for (int cell = 0; cell < screen_cells; ++cell) {
    bytes[screen_cells + 2 * cell] = static_cast<std::uint8_t>(frame.attrs[cell] & 0xFF);
    bytes[screen_cells + 2 * cell + 1] = static_cast<std::uint8_t>(frame.attrs[cell] >> 8);
  }
  return write_bytes(bytes, sizeof bytes, error);
}

bool AnsiSink::open(const RenderOptions& options, const OutputContext&, std::string& error) {
  if (!file_.open(options.ansi, error, options.force)) return false;
  encoder_ = recording_encoder(options);
  return true;
}

bool AnsiSink::write(const RenderedFrame& frame, std::string& error) {
  const std::string_view text = encoder_->encode(frame.chars, frame.attrs);
  return write_bytes(text.data(), text.size(), error);
}

bool AnsiSink::finish(std::string& error) {
  const std::string_view ending = encoder_->finish();
  // If the ending cannot be written, FileSink::finish is not called.
  return write_bytes(ending.data(), ending.size(), error) && FileSink::finish(error);
}

bool AsciicastSink::open(const RenderOptions& options, const OutputContext&, std::string& error) {
  if (!file_.open(options.asciicast, error, options.force)) return false;
  encoder_ = recording_encoder(options);
  frame_seconds_ = 1 / options.fps.value_or(default_script_video_fps);
  const std::string header =
      asciicast_header(CellEncoder::picture_columns * options.cell_width, CellEncoder::picture_rows);
  return write_bytes(header.data(), header.size(), error);
}

bool AsciicastSink::write(const RenderedFrame& frame, std::string& error) {
  // Only a repeating show's frames go back in time: its new lap began one
  // frame after the last frame of the one before.
  if (frame.show_time < last_show_time_) laps_seconds_ += double{last_show_time_} + frame_seconds_;
  last_show_time_ = frame.show_time;
  // With first_time 0 and frames 0.04 seconds long, a lap that ends at show_time 10 followed by a
  // frame at show_time 0 adds 10.04 to laps_seconds_, so that frame's event lands at 10.04.
  last_event_time_ = laps_seconds_ + static_cast<double>(frame.show_time) - frame.first_time;
  const std::string event = asciicast_event(last_event_time_, encoder_->encode(frame.chars, frame.attrs));
  return write_bytes(event.data(), event.size(), error);
}

bool AsciicastSink::finish(std::string& error) {
  const std::string_view ending = encoder_->finish();
  if (!ending.empty()) {
    // The closing text is stamped with the last frame's time, so it adds no length to the
    // recording.
    const std::string closing = asciicast_event(last_event_time_, ending);
    if (!write_bytes(closing.data(), closing.size(), error)) return false;
  }
  return FileSink::finish(error);
}

}  // namespace vexmorine
