#pragma once
// The frames of a video file, for the flash check (render --check VIDEO):
// any file FFmpeg reads (libavformat, libavcodec, libswscale), its best
// video stream decoded frame by frame and each frame averaged over a grid of
// columns x rows blocks in linear light (flash/flash_analyser.h,
// LinearRgb), the light an eye at viewing distance sees of each block.
//
// Block (x, y) covers the pixels from x * width / columns to
// (x + 1) * width / columns - 1 across, and the same down; a video smaller
// than the grid repeats its pixels over several blocks. The pixels are
// converted to 8-bit sRGB by FFmpeg's scaler with the stream's own colour
// matrix and range, then linearised before they are averaged.
//
// Frames come in decoding order, one each, at the stream's nominal rate
// (frames_per_second: its average rate, else its base rate): a video of
// variable rate is counted as if its frames were evenly spaced.
#include <memory>
#include <span>
#include <string>

#include "flash/flash_analyser.h"

namespace vexmorine {

class VideoReader {
 public:
  VideoReader();
  ~VideoReader();
  VideoReader(const VideoReader&) = delete;
  VideoReader& operator=(const VideoReader&) = delete;

  // Opens `path` and its decoder for a grid of columns x rows (both >= 1);
  // false with the reason, naming neither the path nor FFmpeg's function.
  bool open(const std::string& path, int columns, int rows, std::string& error);
  // Frames a second of the video stream, > 0 after open().
  double frames_per_second() const;

  enum class Step { frame, end, error };
  // The next frame's blocks, columns x rows of them, row by row, into
  // `blocks` (which holds that many); end after the last frame; error with
  // the reason.
  Step next(std::span<LinearRgb> blocks, std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexmorine
