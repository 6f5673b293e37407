/*
 * Writes rendered frames to the three byte outputs: raw cell dumps, and terminal text kept either
 * as it is or as timed asciicast events. Each open goes through FileSink's file_ with --force; the
 * text sinks also build the encoder there, so open must come before write and finish. A text frame
 * is encoded, then handed to the subclass's keep_text; finish sends the encoder's closing bytes
 * with a null frame before FileSink::finish.
 */
#include "headless/text_sinks.h"

#include <algorithm>
#include <cstdint>

#include "terminal_codec/asciicast.h"

namespace vexmorine {

bool CellsSink::open(const RenderOptions& options, const OutputContext&, std::string& error) {
  return file_.open(options.cells, error, options.force);
}

bool CellsSink::write(const RenderedFrame& frame, std::string& error) {
  // All characters come first, then each attribute low byte first: an attribute of 0x1234 becomes
  // 0x34, 0x12.
  std::uint8_t bytes[3 * screen_cells];
  std::copy(frame.chars, frame.chars + screen_cells, bytes);
  for (int cell = 0; cell < screen_cells; ++cell) {
    bytes[screen_cells + 2 * cell] = static_cast<std::uint8_t>(frame.attrs[cell] & 0xFF);
    bytes[screen_cells + 2 * cell + 1] = static_cast<std::uint8_t>(frame.attrs[cell] >> 8);
  }
  return write_bytes(bytes, sizeof bytes, error);
}

bool TerminalTextSink::open_text(const std::string& path, const RenderOptions& options, std::string& error) {
  if (!file_.open(path, error, options.force)) return false;
  // The encoder's width is the picture's columns times the cell width, matching the asciicast
  // header's width.
  encoder_ = std::make_unique<CellEncoder>(options.colours, true, CellEncoder::picture_columns * options.cell_width,
                                           CellEncoder::picture_rows);
  encoder_->set_cell_width(options.cell_width);
  return true;
}

bool TerminalTextSink::write(const RenderedFrame& frame, std::string& error) {
  return keep_text(&frame, encoder_->encode(frame.chars, frame.attrs), error);
}

bool TerminalTextSink::finish(std::string& error) {
  const std::string_view ending = encoder_->finish();
  // A failed write of the closing bytes returns at once, so FileSink::finish is not reached.
  if (!ending.empty() && !keep_text(nullptr, ending, error)) return false;
  return FileSink::finish(error);
}

bool AnsiSink::open(const RenderOptions& options, const OutputContext&, std::string& error) {
  return open_text(options.ansi, options, error);
}

bool AnsiSink::keep_text(const RenderedFrame*, std::string_view text, std::string& error) {
  return write_bytes(text.data(), text.size(), error);
}

bool AsciicastSink::open(const RenderOptions& options, const OutputContext&, std::string& error) {
  if (!open_text(options.asciicast, options, error)) return false;
  // At 30 frames a second, a gap of 1/30 s.
  frame_seconds_ = 1 / options.fps.value_or(default_script_video_fps);
  const std::string header =
      asciicast_header(CellEncoder::picture_columns * options.cell_width, CellEncoder::picture_rows);
  return write_bytes(header.data(), header.size(), error);
}

bool AsciicastSink::keep_text(const RenderedFrame* frame, std::string_view text, std::string& error) {
  // The closing bytes skip this block, so their event reuses last_event_time_.
  if (frame != nullptr) {
    // Only a repeating show's frames go back in time: its new lap began one
    // frame after the last frame of the one before.
    if (frame->show_time < last_show_time_) laps_seconds_ += double{last_show_time_} + frame_seconds_;
    last_show_time_ = frame->show_time;
    // Example at 30 frames a second with first_time 0: a lap ending at 470.9 followed by a frame
    // at 0.0 gives laps 470.9 + 1/30, so that frame's event is at about 470.93 s.
    last_event_time_ = laps_seconds_ + static_cast<double>(frame->show_time) - frame->first_time;
  }
  const std::string event = asciicast_event(last_event_time_, text);
  return write_bytes(event.data(), event.size(), error);
}

}  // namespace vexmorine
