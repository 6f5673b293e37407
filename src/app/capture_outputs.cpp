/*
 * Turns each show frame (a character array and an attribute array) into up to three outputs: a
 * video with an optional music or sound track, PNG images (one per frame into a folder, or a
 * single still of the last frame written when settings.at is set), and an asciicast recording.
 * open loads the font and sizes the picture only when video or PNG needs pixels, then opens the
 * outputs. write_frame is called once per frame in show order; finish writes out the held video
 * frame, the still and the cast ending; commit finishes and then commits every file. A failure in
 * open, finish or commit discards all outputs, as the destructor does, and time spent is kept
 * apart as drawing_seconds_ and encoding_seconds_.
 */
#include "app/capture_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/music_sequence.h"
#include "capture/asciicast.h"
#include "capture/font_file.h"
#include "capture/png_image.h"
#include "spectrum/spectrum.h"

namespace vexmorine {

// The music of the rendered time range: the list of tracks decoded as the
// show plays it (back to back, over again), starting `skip` samples in.
class MusicTrack final : public AudioSource {
 public:
  // Only stores the skip; it is spent on the first reads.
  bool open(const std::vector<std::string>& tracks, std::int64_t skip, std::string& error) {
    skip_ = skip;
    return stream_.open(tracks, error);
  }
  // Throws away skip_ frames by reading them into the caller's buffer, at most `frames` at a time,
  // then gives a real read; with skip 10000 and frames 4096 it reads 4096, 4096 and 1808 first.
  int read(float* stereo, int frames) override {
    while (skip_ > 0) {
      const int got = stream_.read(stereo, static_cast<int>(std::min<std::int64_t>(skip_, frames)));
      // A music shorter than the skip reads as ended.
      if (got <= 0) return 0;
      skip_ -= got;
    }
    return stream_.read(stereo, frames);
  }

 private:
  MusicSequence stream_;
  std::int64_t skip_ = 0;
};

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

CaptureOutputs::CaptureOutputs() = default;
CaptureOutputs::~CaptureOutputs() { discard(); }

// True when any of the video, PNG or asciicast paths is set.
bool CaptureOutputs::wanted(const CaptureSettings& settings) {
  return !settings.video.empty() || !settings.png.empty() || !settings.asciicast.empty();
}

// The picture must be loaded first, as open_video sizes the video from picture_. The && chain
// stops at the first failure, and discard then drops whatever was already opened.
bool CaptureOutputs::open(const CaptureSettings& settings, std::string& error) {
  settings_ = settings;
  // The asciicast needs no pixels, so a cast alone loads no font.
  if ((!settings.video.empty() || !settings.png.empty()) && !load_picture(error)) return false;
  if (open_png(error) && open_video(error) && open_asciicast(error)) return true;
  discard();
  return false;
}

bool CaptureOutputs::load_picture(std::string& error) {
  PsfFont font;
  if (!load_font_file(font_path_for(settings_.font), font, error)) return false;
  // Multiplied as long long so a large scale cannot overflow int before the check.
  const long long width = 1LL * CellPicture::columns * font.width * settings_.scale;
  const long long height = 1LL * CellPicture::rows * font.height * settings_.scale;
  if (width > max_picture_side || height > max_picture_side) {
    error = "the picture would be " + std::to_string(width) + " x " + std::to_string(height) + " pixels; at most " +
            std::to_string(max_picture_side) + " x " + std::to_string(max_picture_side) +
            " are drawn (choose a smaller --scale or font)";
    return false;
  }
  glyphs_ = build_cell_glyphs(font);
  picture_ = std::make_unique<CellPicture>(glyphs_, settings_.scale);
  // Three bytes per pixel, reused by every frame drawn.
  rgb_.assign(static_cast<std::size_t>(picture_->width()) * picture_->height() * 3, 0);
  return true;
}

bool CaptureOutputs::open_png(std::string& error) {
  const CaptureSettings& settings = settings_;
  if (settings.png.empty()) return true;
  // With settings.at a single still file is kept; otherwise a folder receives one image per frame.
  return settings.at
             ? still_file_.emplace().open(settings.png, error, settings.replace_read_only)
             : png_folder_.emplace().open(settings.png, settings.other_files, settings.replace_read_only, error);
}

bool CaptureOutputs::open_video(std::string& error) {
  const CaptureSettings& settings = settings_;
  if (settings.video.empty()) return true;
  VideoContainer container{};
  if (!video_container_for(settings.video, container)) {
    error = shown_path(settings.video) + ": the video must end in .mp4 or .mkv";
    return false;
  }
  VideoSettings video;
  video.width = picture_->width();
  video.height = picture_->height();
  video.frames_per_second = settings.video_fps;
  video.quality = settings.quality;
  if (!settings.preset.empty()) video.preset = settings.preset;
  if (!settings.music.empty()) {
    music_ = std::make_unique<MusicTrack>();
    // The track starts with the first written frame, k / fps at or after
    // --from.
    const double first = std::ceil(static_cast<double>(settings.from) * settings.video_fps - 1e-6);
    const auto skip = static_cast<std::int64_t>(std::llround(first / settings.video_fps * analysis_rate));
    if (!music_->open(settings.music, skip, error)) {
      error = "cannot play the music: " + error;
      return false;
    }
    video.audio = music_.get();
  } else if (settings.sound != nullptr) {
    video.audio = settings.sound;
  }
  // The file is opened before the writer, which writes through its descriptor.
  if (!video_file_.emplace().open(settings.video, error, settings.replace_read_only)) return false;
  video_ = std::make_unique<VideoWriter>();
  if (!video_->open(video_file_->descriptor(), container, video, error)) {
    error = shown_path(settings.video) + ": " + error;
    return false;
  }
  return true;
}

bool CaptureOutputs::open_asciicast(std::string& error) {
  const CaptureSettings& settings = settings_;
  if (settings.asciicast.empty()) return true;
  if (!cast_file_.emplace().open(settings.asciicast, error, settings.replace_read_only)) return false;
  // The cast is as wide as the picture's columns times the cell width, and the header states the
  // same size.
  const int columns = CellEncoder::picture_columns * settings.cell_width;
  cast_encoder_ = std::make_unique<CellEncoder>(settings.colours, true, columns, CellEncoder::picture_rows);
  cast_encoder_->set_cell_width(settings.cell_width);
  const std::string header = asciicast_header(columns, CellEncoder::picture_rows);
  if (!cast_file_->write(header.data(), header.size())) {
    error = cast_file_->error();
    return false;
  }
  return true;
}

void CaptureOutputs::draw(const std::uint8_t* chars, const std::uint16_t* attrs) {
  const Clock::time_point start = Clock::now();
  picture_->draw(chars, attrs, rgb_.data());
  drawing_seconds_ += seconds_since(start);
}

bool CaptureOutputs::encode_frame_png(const std::uint8_t* chars, const std::uint16_t* attrs) {
  draw(chars, attrs);
  const Clock::time_point start = Clock::now();
  if (!encode_png(rgb_.data(), picture_->width(), picture_->height(), png_bytes_, error_)) {
    error_ = shown_path(settings_.png) + ": " + error_;
    return false;
  }
  encoding_seconds_ += seconds_since(start);
  return true;
}

// Frame k of the video falls at first_time_ + k / fps.
double CaptureOutputs::video_frame_time(std::uint64_t frame) const {
  // Rounded to a float, as frame times are: a script frame at 0.1 is current
  // at the video frame of 0.1 s.
  return static_cast<float>(first_time_ + static_cast<double>(frame) / settings_.video_fps);
}

// Writes one video frame for each video frame time before end_time, drawing the held script frame
// at most once however many video frames it covers.
bool CaptureOutputs::emit_video_frames_until(double end_time) {
  while (video_frame_time(next_video_frame_) < end_time) {
    if (!pending_drawn_) {
      draw(pending_chars_, pending_attrs_);
      pending_drawn_ = true;
    }
    const Clock::time_point start = Clock::now();
    if (!video_->write_frame(rgb_.data(), error_)) {
      error_ = shown_path(settings_.video) + ": " + error_;
      return false;
    }
    encoding_seconds_ += seconds_since(start);
    ++next_video_frame_;
  }
  return true;
}

bool CaptureOutputs::write_frame(float show_time, const std::uint8_t* chars, const std::uint16_t* attrs) {
  // Counted before the --from check, so PNG numbers follow every frame the show produced.
  const std::uint64_t number = frame_number_++;
  if (show_time < settings_.from) return true;
  const bool first = frames_written_++ == 0;
  if (first) first_time_ = show_time;

  if (video_) {
    // Either one video frame per script frame, or a fixed rate where each script frame is held
    // until the next arrives. At 30 fps with script frames at 0 and 0.1, the frame at 0 fills
    // video frames 0, 1 and 2; frame 3 falls at 0.1 and waits for the next script frame.
    if (settings_.video_follows_frames) {
      draw(chars, attrs);
      const Clock::time_point start = Clock::now();
      if (!video_->write_frame(rgb_.data(), error_)) {
        error_ = shown_path(settings_.video) + ": " + error_;
        return false;
      }
      encoding_seconds_ += seconds_since(start);
    } else {
      // The pending script frame covers the video frames before this one.
      if (have_pending_ && !emit_video_frames_until(show_time)) return false;
      std::memcpy(pending_chars_, chars, sizeof pending_chars_);
      std::memcpy(pending_attrs_, attrs, sizeof pending_attrs_);
      have_pending_ = true;
      pending_drawn_ = false;
    }
  }
  if (!settings_.png.empty()) {
    // Only the latest frame is kept; finish encodes it.
    if (settings_.at) {
      std::memcpy(still_chars_, chars, sizeof still_chars_);
      std::memcpy(still_attrs_, attrs, sizeof still_attrs_);
      have_still_ = true;
      still_time_ = show_time;
    } else if (!encode_frame_png(chars, attrs) ||
               !png_folder_->write(number, png_bytes_.data(), png_bytes_.size(), error_)) {
      return false;
    }
  }
  if (cast_file_) {
    // Only a repeating show's frames go back in time: its new lap began one
    // frame after the last frame of the one before.
    if (show_time < last_show_time_) cast_laps_seconds_ += double{last_show_time_} + 1 / settings_.video_fps;
    last_show_time_ = show_time;
    // Cast times are counted from the first written frame, plus any completed laps.
    last_cast_time_ = cast_laps_seconds_ + static_cast<double>(show_time) - first_time_;
    const std::string event = asciicast_event(last_cast_time_, cast_encoder_->encode(chars, attrs));
    if (!cast_file_->write(event.data(), event.size())) {
      error_ = cast_file_->error();
      return false;
    }
  }
  return true;
}

bool CaptureOutputs::finish(std::string& error) {
  // A second call does nothing, so commit may follow an explicit finish.
  if (finished_) return true;
  finished_ = true;
  if (video_) {
    // The last script frame is shown for one video frame: the first at or
    // after its time.
    if (have_pending_) {
      // Every earlier video frame went out when this frame arrived.
      if (!emit_video_frames_until(std::nextafter(video_frame_time(next_video_frame_), HUGE_VAL))) {
        error = error_;
        discard();
        return false;
      }
    }
    std::string reason;
    // A writer failure reports the writer's reason; otherwise the error is the one the file's
    // finish left.
    if (!video_->finish(reason) || !video_file_->finish(error)) {
      if (!reason.empty()) error = shown_path(settings_.video) + ": " + reason;
      discard();
      return false;
    }
    video_.reset();
  }
  if (have_still_) {
    if (!encode_frame_png(still_chars_, still_attrs_) || !still_file_->write(png_bytes_.data(), png_bytes_.size())) {
      // An encoding failure leaves error_ set; otherwise the still file's write failed.
      error = error_.empty() ? still_file_->error() : error_;
      discard();
      return false;
    }
    have_still_ = false;
  }
  if (still_file_ && !still_file_->finish(error)) {
    discard();
    return false;
  }
  if (cast_file_) {
    const std::string_view ending = cast_encoder_->finish();
    if (!ending.empty()) {
      // The closing bytes (default colours, cursor below the picture) go out
      // with the last frame's time.
      const std::string closing = asciicast_event(last_cast_time_, ending);
      if (!cast_file_->write(closing.data(), closing.size())) {
        error = cast_file_->error();
        discard();
        return false;
      }
    }
    if (!cast_file_->finish(error)) {
      discard();
      return false;
    }
    cast_encoder_.reset();
  }
  return true;
}

bool CaptureOutputs::commit(std::string& error) {
  if (!finish(error)) return false;
  // Files are committed only after every output finished; the first failed commit discards all
  // outputs.
  for (std::optional<OutputFile>* file : {&video_file_, &still_file_, &cast_file_}) {
    if (*file && !(*file)->commit(error)) {
      discard();
      return false;
    }
  }
  if (png_folder_ && !png_folder_->commit(error)) {
    discard();
    return false;
  }
  return true;
}

// Every output opened so far is discarded; unopened ones are skipped.
void CaptureOutputs::discard() {
  for (std::optional<OutputFile>* file : {&video_file_, &still_file_, &cast_file_}) {
    if (*file) (*file)->discard();
  }
  if (png_folder_) png_folder_->discard();
}

}  // namespace vexmorine
