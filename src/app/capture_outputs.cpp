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

namespace vexmorine {

// The music of the rendered time range: the list of tracks decoded as the
// show plays it (back to back, over again), starting `skip` samples in.
class MusicTrack final : public AudioSource {
 public:
  bool open(const std::vector<std::string>& tracks, std::int64_t skip, std::string& error) {
    skip_ = skip;
    return stream_.open(tracks, error);
  }
  int read(float* stereo, int frames) override {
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

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

CaptureOutputs::CaptureOutputs() = default;
CaptureOutputs::~CaptureOutputs() { discard(); }

bool CaptureOutputs::wanted(const CaptureSettings& settings) {
  return !settings.video.empty() || !settings.png.empty() || !settings.asciicast.empty();
}

bool CaptureOutputs::open(const CaptureSettings& settings, std::string& error) {
  settings_ = settings;
  if (!settings.video.empty() || !settings.png.empty()) {
    PsfFont font;
    if (!load_font_file(font_path_for(settings.font), font, error)) return false;
    glyphs_ = build_cell_glyphs(font);
    picture_ = std::make_unique<CellPicture>(glyphs_, settings.scale);
    rgb_.assign(static_cast<std::size_t>(picture_->width()) * picture_->height() * 3, 0);
  }
  if (!settings.png.empty() && !settings.at) {
    struct stat status {};
    if (::stat(settings.png.c_str(), &status) != 0) {
      if (errno != ENOENT || ::mkdir(settings.png.c_str(), 0777) != 0) {
        error = shown_path(settings.png) + ": cannot create the folder: " + std::strerror(errno);
        return false;
      }
      png_folder_created_ = true;
    } else if (!S_ISDIR(status.st_mode)) {
      error = shown_path(settings.png) + ": not a folder (--png FILE goes with --at SECONDS)";
      return false;
    }
  }
  if (!settings.video.empty()) {
    VideoContainer container{};
    if (!video_container_for(settings.video, container)) {
      error = shown_path(settings.video) + ": the video must end in .mp4 or .mkv";
      discard();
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
      const auto skip = static_cast<std::int64_t>(std::llround(first / settings.video_fps * 44100));
      if (!music_->open(settings.music, skip, error)) {
        error = "cannot play the music: " + error;
        discard();
        return false;
      }
      video.audio = music_.get();
    }
    if (!video_file_.emplace().open(settings.video, error)) {
      discard();
      return false;
    }
    video_ = std::make_unique<VideoWriter>();
    if (!video_->open(video_file_->descriptor(), container, video, error)) {
      error = shown_path(settings.video) + ": " + error;
      discard();
      return false;
    }
  }
  if (!settings.asciicast.empty()) {
    if (!cast_file_.emplace().open(settings.asciicast, error)) {
      discard();
      return false;
    }
    cast_encoder_ = std::make_unique<CellEncoder>(settings.colours, true);
    const std::string header = asciicast_header(CellEncoder::picture_columns, CellEncoder::picture_rows);
    if (!cast_file_->write(header.data(), header.size())) {
      error = cast_file_->error();
      discard();
      return false;
    }
  }
  return true;
}

void CaptureOutputs::draw(const std::uint8_t* chars, const std::uint16_t* attrs) {
  const Clock::time_point start = Clock::now();
  picture_->draw(chars, attrs, rgb_.data());
  drawing_seconds_ += seconds_since(start);
}

bool CaptureOutputs::write_png(const std::string& path, const std::uint8_t* chars, const std::uint16_t* attrs) {
  draw(chars, attrs);
  const Clock::time_point start = Clock::now();
  std::string error;
  OutputFile file;
  if (!encode_png(rgb_.data(), picture_->width(), picture_->height(), png_bytes_, error) || !file.open(path, error) ||
      !file.write(png_bytes_.data(), png_bytes_.size()) || !file.commit(error)) {
    error_ = error.empty() ? file.error() : error;
    return false;
  }
  encoding_seconds_ += seconds_since(start);
  return true;
}

double CaptureOutputs::video_frame_time(std::uint64_t frame) const {
  // Rounded to a float, as frame times are: a script frame at 0.1 is current
  // at the video frame of 0.1 s.
  return static_cast<float>(first_time_ + static_cast<double>(frame) / settings_.video_fps);
}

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
  const std::uint64_t number = frame_number_++;
  if (show_time < settings_.from) return true;
  const bool first = frames_written_++ == 0;
  if (first) first_time_ = show_time;

  if (video_) {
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
    if (settings_.at) {
      std::memcpy(still_chars_, chars, sizeof still_chars_);
      std::memcpy(still_attrs_, attrs, sizeof still_attrs_);
      have_still_ = true;
    } else {
      char name[32];
      std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(number));
      if (!write_png(settings_.png + name, chars, attrs)) return false;
    }
  }
  if (cast_file_) {
    last_cast_time_ = static_cast<double>(show_time) - first_time_;
    const std::string event = asciicast_event(last_cast_time_, cast_encoder_->encode(chars, attrs));
    if (!cast_file_->write(event.data(), event.size())) {
      error_ = cast_file_->error();
      return false;
    }
  }
  return true;
}

bool CaptureOutputs::commit(std::string& error) {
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
    if (!video_->finish(reason) || !video_file_->commit(error)) {
      if (!reason.empty()) error = shown_path(settings_.video) + ": " + reason;
      discard();
      return false;
    }
  }
  if (have_still_ && !write_png(settings_.png, still_chars_, still_attrs_)) {
    error = error_;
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
    if (!cast_file_->commit(error)) {
      discard();
      return false;
    }
  }
  return true;
}

void CaptureOutputs::discard() {
  if (video_file_) video_file_->discard();
  if (cast_file_) cast_file_->discard();
  // A folder this run created and left empty goes again.
  if (png_folder_created_) {
    ::rmdir(settings_.png.c_str());
    png_folder_created_ = false;
  }
}

}  // namespace vexmorine
