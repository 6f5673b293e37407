#pragma once
// The outputs that show the frames as pictures, drawn as the console drew
// them (glyphs/cell_picture.h) in the font of --font at the pixel scale of
// --scale: an H.264 video (--video), a folder of PNGs (--png DIR) and one PNG
// (--png FILE --at SECONDS).
//
// A picture is at most max_picture_side pixels wide and high; a larger one
// is refused before anything is allocated. The video and the PNGs of a run
// draw with one PictureDrawer, which loads the font once.
//
// Video frames. A render from music or from a sound source has one video
// frame per written frame, at the render's --fps; from music its sound is
// the music of the same time range, from a source the sound heard. A
// script's frames come at any times, so the video has a constant rate
// (--fps, default 30) and samples them: video frame k, at t0 + k / fps
// (t0 = the first written frame's time), shows the script frame that is
// current then, the last one whose time is at or before it. A script frame
// that falls between two video frames is rendered (the afterglow goes
// through it) but not shown; one that lasts several video frames is
// repeated; the last one is shown for one video frame. Scripted videos have
// no audio.
//
// PNG. --png DIR writes every written frame as DIR/frame_NNNNNN.png, NNNNNN
// the frame's number among those written counting from 0 (frames before
// --from are rendered but neither written nor counted), so that a tool that
// reads numbered pictures from 0 on reads them all. A FrameFolder
// (frame_folder.h) writes them: DIR is created when missing, and the frames appear only on commit. With --at,
// --png names one file: the last frame written, the last at or before that
// time, drawn and encoded when the run finishes.
//
// Every file goes through an OutputFile (output_file.h) or the FrameFolder:
// it appears under its name only when complete.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/video_writer.h"
#include "files/frame_folder.h"
#include "glyphs/cell_glyphs.h"
#include "glyphs/cell_picture.h"
#include "headless/output_sink.h"

namespace vexmorine {

inline constexpr int max_picture_side = 8192;

// A frame's cells as RGB pixels. Draws into one buffer: a picture is used
// before the next is drawn.
class PictureDrawer {
 public:
  explicit PictureDrawer(WorkSeconds& seconds) : seconds_(seconds) {}

  // Loads --font and sizes the picture at --scale, the first time only;
  // false with `error` when the font cannot be read or the picture would be
  // too large.
  bool load(const RenderOptions& options, std::string& error);
  // The frame's picture, width() x height() x 3 bytes, until the next draw.
  const std::uint8_t* draw(const std::uint8_t* chars, const std::uint16_t* attrs);
  // The frame's picture as a PNG file's bytes, into `png`; false with the
  // reason in `error`.
  bool draw_png(const std::uint8_t* chars, const std::uint16_t* attrs, std::vector<std::uint8_t>& png,
                std::string& error);
  int width() const { return picture_->width(); }
  int height() const { return picture_->height(); }

 private:
  WorkSeconds& seconds_;
  CellGlyphs glyphs_;
  std::unique_ptr<CellPicture> picture_;
  std::vector<std::uint8_t> rgb_;
};

class MusicTrack;

class VideoSink final : public FileSink {
 public:
  VideoSink(PictureDrawer& drawer, WorkSeconds& seconds);
  ~VideoSink() override;
  bool open(const RenderOptions& options, const OutputContext& context, std::string& error) override;
  bool write(const RenderedFrame& frame, std::string& error) override;
  bool finish(std::string& error) override;

 private:
  // The encoder's settings, with the sound opened; false with `error`.
  bool video_settings(const RenderOptions& options, const OutputContext& context, VideoSettings& video,
                      std::string& error);
  // Encodes one video frame.
  bool encode(const std::uint8_t* rgb, std::string& error);
  // The show time of video frame k of a scripted video.
  double video_frame_time(std::uint64_t frame) const;
  // Writes the pending script frame as every video frame before `end_time`.
  bool emit_video_frames_until(double end_time, std::string& error);

  PictureDrawer& drawer_;
  WorkSeconds& seconds_;
  double frames_per_second_ = 30;
  // True for a render from music or a source: one video frame per frame.
  bool one_frame_per_frame_ = false;
  std::unique_ptr<MusicTrack> music_;
  std::unique_ptr<VideoWriter> writer_;
  // A scripted video's pending frame: the cells last written and the time
  // of the first frame written, from which video frames are counted.
  std::uint8_t pending_chars_[screen_cells];
  std::uint16_t pending_attrs_[screen_cells];
  bool have_pending_ = false;
  double first_time_ = 0;
  std::uint64_t next_video_frame_ = 0;
};

class PngFolderSink final : public OutputSink {
 public:
  explicit PngFolderSink(PictureDrawer& drawer) : drawer_(drawer) {}
  bool open(const RenderOptions& options, const OutputContext& context, std::string& error) override;
  bool write(const RenderedFrame& frame, std::string& error) override;
  // The frames are complete as they are written.
  bool finish(std::string&) override { return true; }
  bool commit(std::string& error) override { return folder_.commit(error); }
  void discard() override { folder_.discard(); }

 private:
  PictureDrawer& drawer_;
  std::string path_;
  FrameFolder folder_;
  std::vector<std::uint8_t> png_;
};

class PngStillSink final : public FileSink {
 public:
  explicit PngStillSink(PictureDrawer& drawer) : drawer_(drawer) {}
  bool open(const RenderOptions& options, const OutputContext& context, std::string& error) override;
  bool write(const RenderedFrame& frame, std::string& error) override;
  bool finish(std::string& error) override;

 private:
  PictureDrawer& drawer_;
  // The last frame written so far.
  std::uint8_t still_chars_[screen_cells];
  std::uint16_t still_attrs_[screen_cells];
  bool have_still_ = false;
  std::vector<std::uint8_t> png_;
};

}  // namespace vexmorine
