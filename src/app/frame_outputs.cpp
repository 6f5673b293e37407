/*
 * Writes the frames of a headless run into up to two output files, a raw cell dump and ANSI
 * terminal text, which become complete files only on commit. open creates the wanted files and,
 * for the ANSI file, a CellEncoder. write_frame then appends each frame drawn at or after `from`
 * to every open file. finish writes the encoder's closing bytes and ends each file once, and
 * commit finishes and then commits each file. A failure in open, finish or commit discards every
 * temporary file.
 */
#include "app/frame_outputs.h"

#include "display/frame_buffers.h"

namespace vexmorine {

bool FrameOutputs::open(const std::string& cells_path, const std::string& ansi_path, ColourPath colours, int cell_width,
                        std::string& error, bool replace_read_only) {
  // The cells file is opened first, so when the ANSI file then fails, discard also removes the
  // cells file already created.
  if (!cells_path.empty() && !cells_.emplace().open(cells_path, error, replace_read_only)) {
    discard();
    return false;
  }
  if (!ansi_path.empty()) {
    if (!ansi_.emplace().open(ansi_path, error, replace_read_only)) {
      discard();
      return false;
    }
    // The encoder exists only when the ANSI file is open, so write_frame and finish touch encoder_
    // only inside an ansi_ check.
    encoder_ = std::make_unique<CellEncoder>(colours, true, CellEncoder::picture_columns * cell_width,
                                             CellEncoder::picture_rows);
    encoder_->set_cell_width(cell_width);
  }
  return true;
}

bool FrameOutputs::write_frame(float show_time, const std::uint8_t* chars, const std::uint16_t* attrs) {
  // Frames before `from` report success but reach no file and are not counted in frames_written_.
  if (show_time < from) {
    return true;
  }
  if (cells_) {
    // One frame is screen_cells character bytes followed by each attribute as its low byte then
    // its high byte, 3 * screen_cells bytes in all; an attribute of 0x1F07 is written as 0x07 then
    // 0x1F.
    std::uint8_t frame[3 * screen_cells];
    std::copy(chars, chars + screen_cells, frame);
    for (int cell = 0; cell < screen_cells; ++cell) {
      frame[screen_cells + 2 * cell] = static_cast<std::uint8_t>(attrs[cell] & 0xFF);
      frame[screen_cells + 2 * cell + 1] = static_cast<std::uint8_t>(attrs[cell] >> 8);
    }
    if (!cells_->write(frame, sizeof frame)) {
      // The failing file's own message is kept in error_ so the caller can tell which write
      // stopped the run.
      error_ = cells_->error();
      return false;
    }
  }
  if (ansi_) {
    const std::string_view text = encoder_->encode(chars, attrs);
    if (!ansi_->write(text.data(), text.size())) {
      error_ = ansi_->error();
      return false;
    }
  }
  ++frames_written_;
  return true;
}

bool FrameOutputs::finish(std::string& error) {
  // finished_ is set before anything is written, so a commit after an explicit finish does not
  // append the ANSI ending a second time.
  if (finished_) return true;
  finished_ = true;
  if (ansi_) {
    const std::string_view ending = encoder_->finish();
    if (!ansi_->write(ending.data(), ending.size())) {
      error = ansi_->error();
      discard();
      return false;
    }
  }
  for (std::optional<OutputFile>* output : {&cells_, &ansi_}) {
    if (*output && !(*output)->finish(error)) {
      discard();
      return false;
    }
  }
  return true;
}

bool FrameOutputs::commit(std::string& error) {
  // A finish failure has already discarded every file, so commit just passes its result on.
  if (!finish(error)) return false;
  for (std::optional<OutputFile>* output : {&cells_, &ansi_}) {
    if (*output && !(*output)->commit(error)) {
      discard();
      return false;
    }
  }
  return true;
}

void FrameOutputs::discard() {
  for (std::optional<OutputFile>* output : {&cells_, &ansi_}) {
    if (*output) {
      (*output)->discard();
    }
  }
}

}  // namespace vexmorine
