#pragma once
// The files a headless run writes its frames to: --cells (per frame 4000 code
// page 850 characters, then 4000 little-endian 16-bit attributes) and --ansi
// (the frames as terminal text). Frames before `from` are drawn but not
// written. Each file is an OutputFile: complete files appear only on commit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/headless_platform.h"
#include "app/output_file.h"
#include "platform/cell_encoder.h"

namespace vexmorine {

class FrameOutputs final : public FrameSink {
 public:
  // Opens the outputs that are named ("" = not wanted). False with `error`
  // naming the file; what was opened is then discarded.
  // cell_width: terminal columns per cell in the ANSI text (1 or 2).
  // replace_read_only: --force (output_file.h).
  bool open(const std::string& cells_path, const std::string& ansi_path, ColourPath colours, int cell_width,
            std::string& error, bool replace_read_only = false);
  bool write_frame(float show_time, const std::uint8_t* chars, const std::uint16_t* attrs) override;
  // Ends every file (the ANSI text's closing bytes), leaving only the
  // renames. False with `error`, every file then discarded.
  bool finish(std::string& error);
  // Finishes if needed, then commits each file.
  bool commit(std::string& error);
  // Removes every temporary file.
  void discard();

  float from = 0;  // frame times are floats: --from 4.6 includes 4.6f
  std::uint64_t frames_written() const { return frames_written_; }
  // The write that stopped the run, naming the file, or "".
  const std::string& error() const { return error_; }

 private:
  std::optional<OutputFile> cells_;
  std::optional<OutputFile> ansi_;
  std::unique_ptr<CellEncoder> encoder_;
  std::uint64_t frames_written_ = 0;
  std::string error_;
  bool finished_ = false;
};

}  // namespace vexmorine
