#pragma once
// The files that show a headless run as it looked: an H.264 video (--video),
// PNG pictures (--png), and an asciicast recording (--asciicast).
//
// Pictures are drawn as the console drew them (capture/cell_picture.h) with
// the font of --font and the pixel scale of --scale.
//
// Video frames. A render from music has one video frame per rendered frame,
// at the render's --fps, and the music of the same time range as its audio
// track. A script's frames come at any times, so the video has a constant
// rate (--fps, default 30) and samples them: video frame k, at
// t0 + k / fps (t0 = the first written frame's time), shows the script frame
// that is current then, the last one whose time is at or before it. A script
// frame that falls between two video frames is rendered (the afterglow goes
// through it) but not shown; one that lasts several video frames is repeated;
// the last one is shown for one video frame. Scripted videos have no audio.
//
// PNG. --png DIR writes every written frame as DIR/frame_NNNNNN.png, NNNNNN
// the frame's number in the render counting from 0 (frames before --from
// count but are not written), through a FrameFolder (frame_folder.h): DIR is
// created when missing, and the frames appear only on commit. With --at
// SECONDS, --png names one file: the last frame at or before that time.
//
// A picture (--video, --png) is at most max_picture_side pixels wide and
// high; a larger one is refused before anything is allocated.
//
// asciicast. Version 2, header 80 x 50 (160 x 50 with a cell width of 2,
// the picture's true proportions); each written frame is one output
// event of the bytes the terminal front end sends for it (the same encoder
// as --ansi, so the first frame clears the screen), at its time from the
// first written frame.
//
// Every file goes through an OutputFile: it appears under its name only when
// complete.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame_folder.h"
#include "app/headless_platform.h"
#include "app/output_file.h"
#include "capture/cell_glyphs.h"
#include "capture/cell_picture.h"
#include "capture/video_writer.h"
#include "platform/cell_encoder.h"

namespace vexmorine {

inline constexpr int max_picture_side = 8192;

struct CaptureSettings {
  std::string video, png, asciicast;  // "" = not wanted
  std::string font = "8x8";           // 8x8, 8x16 or a PSF file
  int scale = 1;
  int quality = 0;
  std::string preset;
  double video_fps = 30;
  // True for a render from music: one video frame per written frame.
  bool video_follows_frames = false;
  std::vector<std::string> music;  // the tracks of the video's sound, none for no sound
  // The video's sound when there is no music (a source listened to), or
  // null; it must give sound from the first written frame on.
  AudioSource* sound = nullptr;
  std::optional<float> at;
  ColourPath colours = ColourPath::truecolor;
  int cell_width = 1;  // terminal columns per cell in the asciicast
  float from = 0;
  // The input and the other outputs, which no frame of --png DIR may be.
  std::vector<std::string> other_files;
  bool replace_read_only = false;  // --force
};

class MusicTrack;

class CaptureOutputs final : public FrameSink {
 public:
  CaptureOutputs();
  ~CaptureOutputs() override;

  // True when any capture output is wanted.
  static bool wanted(const CaptureSettings& settings);

  // Loads the font and opens every output. False with `error`; nothing is
  // left behind then.
  bool open(const CaptureSettings& settings, std::string& error);
  bool write_frame(float show_time, const std::uint8_t* chars, const std::uint16_t* attrs) override;
  // Completes every file's content, leaving only the renames. False with
  // `error`, every file then discarded.
  bool finish(std::string& error);
  // Finishes if needed, then puts every file in place. False with `error`,
  // every file not yet in place then discarded.
  bool commit(std::string& error);
  void discard();

  const std::string& error() const { return error_; }
  // --png FILE --at: the show time of the frame kept for the picture.
  float still_time() const { return still_time_; }
  // Wall time spent drawing pictures and encoding video and PNG.
  double drawing_seconds() const { return drawing_seconds_; }
  double encoding_seconds() const { return encoding_seconds_; }

 private:
  // The steps of open(), each false with `error`; open() discards what the
  // others opened.
  bool load_picture(std::string& error);
  bool open_png(std::string& error);
  bool open_video(std::string& error);
  bool open_asciicast(std::string& error);
  // The show time of video frame k of a scripted video.
  double video_frame_time(std::uint64_t frame) const;
  // Writes the pending frame as every video frame before `end_time`.
  bool emit_video_frames_until(double end_time);
  // Draws and encodes a frame into png_bytes_.
  bool encode_frame_png(const std::uint8_t* chars, const std::uint16_t* attrs);
  void draw(const std::uint8_t* chars, const std::uint16_t* attrs);

  CaptureSettings settings_;
  CellGlyphs glyphs_;
  std::unique_ptr<CellPicture> picture_;
  std::vector<std::uint8_t> rgb_;
  std::string error_;

  std::optional<OutputFile> video_file_;
  std::unique_ptr<MusicTrack> music_;
  std::unique_ptr<VideoWriter> video_;
  // A scripted video's pending frame: the cells last written, its time, and
  // whether rgb_ already holds its picture.
  std::uint8_t pending_chars_[screen_cells];
  std::uint16_t pending_attrs_[screen_cells];
  bool have_pending_ = false;
  bool pending_drawn_ = false;
  double first_time_ = 0;
  std::uint64_t next_video_frame_ = 0;

  // --png FILE --at: the last frame written so far.
  std::uint8_t still_chars_[screen_cells];
  std::uint16_t still_attrs_[screen_cells];
  bool have_still_ = false;
  float still_time_ = 0;

  bool finished_ = false;
  std::optional<FrameFolder> png_folder_;
  std::optional<OutputFile> still_file_;
  std::uint64_t frame_number_ = 0;  // frames seen, written or not
  std::uint64_t frames_written_ = 0;
  std::vector<std::uint8_t> png_bytes_;

  std::optional<OutputFile> cast_file_;
  std::unique_ptr<CellEncoder> cast_encoder_;
  double last_cast_time_ = 0;
  // A recording whose show starts again (render --listen past the show's
  // end) goes on counting: the time of the laps before, and the last frame's
  // show time, whose going back marks a new lap.
  double cast_laps_seconds_ = 0;
  float last_show_time_ = 0;

  double drawing_seconds_ = 0;
  double encoding_seconds_ = 0;
};

}  // namespace vexmorine
