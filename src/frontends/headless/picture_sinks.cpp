/*
 * Draws frames as RGB pictures through one PictureDrawer and turns them into a video, a folder of
 * PNGs or one PNG. VideoSink encodes one video frame per written frame when the render is not from
 * a script. For a script it holds each frame as pending and, when the next one arrives, emits it
 * as every video frame on the constant-rate grid that falls before the new frame's time.
 * PngFolderSink encodes and writes each frame as it comes, while PngStillSink only copies the
 * cells and encodes the last frame in finish(). MusicTrack gives the video its music from the
 * first written frame on by reading and dropping `skip` samples first.
 */
#include "headless/picture_sinks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "capture/font_file.h"
#include "capture/png_image.h"
#include "decoding/music_sequence.h"
#include "spectrum/spectrum.h"
#include "text/visible_text.h"

namespace vexmorine {

// The music of the rendered time range: the list of tracks decoded as the
// show plays it (back to back, over again), starting `skip` samples in.
class MusicTrack final : public AudioSource {
 public:
  // skip counts samples at analysis_rate; nothing is skipped here, only on the first read.
  bool open(const std::vector<std::string>& tracks, std::int64_t skip, std::string& error) {
    skip_ = skip;
    return stream_.open(tracks, error);
  }
  int read(float* stereo, int frames) override {
    // The skip is read into the caller's buffer in chunks of at most `frames` and thrown away; a
    // stream that ends inside the skip makes this read return 0.
    while (skip_ > 0) {
      const int got = stream_.read(stereo, static_cast<int>(std::min<std::int64_t>(skip_, frames)));
      if (got <= 0) return 0;
      skip_ -= got;
    }
    return stream_.read(stereo, frames);
  }

 private:
  MusicSequence stream_;
  std::int64_t skip_ = 0;
};

bool PictureDrawer::load(const RenderOptions& options, std::string& error) {
  // Only the first call loads the font and sets the scale; later calls return at once, so every
  // picture output of a run shares one size.
  if (picture_) return true;
  PsfFont font;
  if (!load_font_file(font_path_for(options.font), font, error)) return false;
  // Computed in long long so that columns × font width × scale cannot overflow int before the size
  // check.
  const long long width = 1LL * CellPicture::columns * font.width * options.scale;
  const long long height = 1LL * CellPicture::rows * font.height * options.scale;
  if (width > max_picture_side || height > max_picture_side) {
    error = "the picture would be " + std::to_string(width) + " x " + std::to_string(height) + " pixels; at most " +
            std::to_string(max_picture_side) + " x " + std::to_string(max_picture_side) +
            " are drawn (choose a smaller --scale or font)";
    return false;
  }
  glyphs_ = build_cell_glyphs(font);
  picture_ = std::make_unique<CellPicture>(glyphs_, options.scale);
  rgb_.assign(static_cast<std::size_t>(picture_->width()) * picture_->height() * 3, 0);
  return true;
}

const std::uint8_t* PictureDrawer::draw(const std::uint8_t* chars, const std::uint16_t* attrs) {
  // Drawing cannot fail, so the lambda returns true and its time is always added.
  timed(seconds_.drawing, [&] {
    picture_->draw(chars, attrs, rgb_.data());
    return true;
  });
  return rgb_.data();
}

bool PictureDrawer::draw_png(const std::uint8_t* chars, const std::uint16_t* attrs, std::vector<std::uint8_t>& png,
                             std::string& error) {
  // Drawing and encoding are timed apart: draw() adds to the drawing seconds, and the PNG encode
  // adds to the encoding seconds.
  const std::uint8_t* rgb = draw(chars, attrs);
  return timed(seconds_.encoding, [&] { return encode_png(rgb, width(), height(), png, error); });
}

VideoSink::VideoSink(PictureDrawer& drawer, WorkSeconds& seconds) : drawer_(drawer), seconds_(seconds) {}
VideoSink::~VideoSink() = default;

bool VideoSink::open(const RenderOptions& options, const OutputContext& context, std::string& error) {
  if (!drawer_.load(options, error)) return false;
  VideoContainer container{};
  if (!video_container_for(options.video, container)) {
    error = shown_path(options.video) + ": the video must end in .mp4 or .mkv";
    return false;
  }
  frames_per_second_ = options.fps.value_or(default_script_video_fps);
  // A render without a script gets one video frame per written frame; only a script's frames are
  // sampled on the fps grid.
  one_frame_per_frame_ = options.script.empty();
  VideoSettings video;
  // The file is opened only after the settings and the music succeed, so a music list that fails
  // to open creates no output file.
  if (!video_settings(options, context, video, error) || !file_.open(options.video, error, options.force)) {
    return false;
  }
  writer_ = std::make_unique<VideoWriter>();
  if (!writer_->open(file_.descriptor(), container, video, error)) {
    error = shown_path(options.video) + ": " + error;
    return false;
  }
  return true;
}

bool VideoSink::video_settings(const RenderOptions& options, const OutputContext& context, VideoSettings& video,
                               std::string& error) {
  video.width = drawer_.width();
  video.height = drawer_.height();
  video.frames_per_second = frames_per_second_;
  video.quality = options.quality;
  if (!options.video_preset.empty()) video.preset = options.video_preset;
  if (!context.music.empty()) {
    music_ = std::make_unique<MusicTrack>();
    // The track starts with the first written frame, k / fps at or after
    // --from.
    const double first = std::ceil(static_cast<double>(context.from) * frames_per_second_ - 1e-6);
    const auto skip = static_cast<std::int64_t>(std::llround(first / frames_per_second_ * analysis_rate));
    if (!music_->open(context.music, skip, error)) {
      error = "cannot play the music: " + error;
      return false;
    }
    video.audio = music_.get();
  } else if (context.sound != nullptr) {
    video.audio = context.sound;
  }
  return true;
}

bool VideoSink::encode(const std::uint8_t* rgb, std::string& error) {
  if (timed(seconds_.encoding, [&] { return writer_->write_frame(rgb, error); })) return true;
  error = shown_path(file_.path()) + ": " + error;
  return false;
}

double VideoSink::video_frame_time(std::uint64_t frame) const {
  // Rounded to a float, as frame times are: a script frame at 0.1 is current
  // at the video frame of 0.1 s.
  return static_cast<float>(first_time_ + static_cast<double>(frame) / frames_per_second_);
}

bool VideoSink::emit_video_frames_until(double end_time, std::string& error) {
  // Drawn once, however many video frames show it.
  const std::uint8_t* rgb = nullptr;
  // Emits frames from next_video_frame_ onward. E.g. with t0 = 0 at 30 fps and the next script
  // frame at 0.1, video frames 0 to 2 (0, 0.033 and 0.067 s) show the pending frame, and frame 3,
  // at 0.1, is left for the next one.
  while (video_frame_time(next_video_frame_) < end_time) {
    // Drawn only once a video frame is due, so a script frame that falls between two video frames
    // is never drawn.
    if (rgb == nullptr) rgb = drawer_.draw(pending_chars_, pending_attrs_);
    if (!encode(rgb, error)) return false;
    ++next_video_frame_;
  }
  return true;
}

bool VideoSink::write(const RenderedFrame& frame, std::string& error) {
  if (one_frame_per_frame_) return encode(drawer_.draw(frame.chars, frame.attrs), error);
  first_time_ = frame.first_time;
  // The pending script frame covers the video frames before this one.
  if (have_pending_ && !emit_video_frames_until(frame.show_time, error)) return false;
  // Copied because the pending cells are drawn only when a later frame or finish() comes.
  std::memcpy(pending_chars_, frame.chars, sizeof pending_chars_);
  std::memcpy(pending_attrs_, frame.attrs, sizeof pending_attrs_);
  have_pending_ = true;
  return true;
}

bool VideoSink::finish(std::string& error) {
  // The last script frame is shown for one video frame: the first at or
  // after its time (every earlier one went out when this frame arrived).
  if (have_pending_ && !emit_video_frames_until(std::nextafter(video_frame_time(next_video_frame_), HUGE_VAL), error)) {
    return false;
  }
  std::string reason;
  // A writer failure sets `reason`; a file failure sets `error` itself and leaves `reason` empty,
  // so that message is kept.
  if (!writer_->finish(reason) || !FileSink::finish(error)) {
    if (!reason.empty()) error = shown_path(file_.path()) + ": " + reason;
    return false;
  }
  // The encoders' memory goes before the renames.
  writer_.reset();
  return true;
}

bool PngFolderSink::open(const RenderOptions& options, const OutputContext& context, std::string& error) {
  path_ = options.png;
  // The folder gets the inputs' and other outputs' paths, so that no frame is written over one of
  // them.
  return drawer_.load(options, error) && folder_.open(options.png, context.other_files, options.force, error);
}

bool PngFolderSink::write(const RenderedFrame& frame, std::string& error) {
  if (!drawer_.draw_png(frame.chars, frame.attrs, png_, error)) {
    error = shown_path(path_) + ": " + error;
    return false;
  }
  // Numbered by frame.written, so the first frame at or after --from becomes frame 0.
  return folder_.write(frame.written, png_.data(), png_.size(), error);
}

bool PngStillSink::open(const RenderOptions& options, const OutputContext&, std::string& error) {
  return drawer_.load(options, error) && file_.open(options.png, error, options.force);
}

// Only copied: the still is the last frame written, which is known only once finish() runs.
bool PngStillSink::write(const RenderedFrame& frame, std::string&) {
  std::memcpy(still_chars_, frame.chars, sizeof still_chars_);
  std::memcpy(still_attrs_, frame.attrs, sizeof still_attrs_);
  have_still_ = true;
  return true;
}

bool PngStillSink::finish(std::string& error) {
  // have_still_ is cleared once the bytes are out, so a repeated finish() does not write them
  // again; a run that wrote no frame finishes the file with nothing written to it.
  if (have_still_) {
    if (!drawer_.draw_png(still_chars_, still_attrs_, png_, error)) {
      error = shown_path(file_.path()) + ": " + error;
      return false;
    }
    if (!write_bytes(png_.data(), png_.size(), error)) return false;
    have_still_ = false;
  }
  return FileSink::finish(error);
}

}  // namespace vexmorine
