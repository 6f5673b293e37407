#include "app/render_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "app/capture_outputs.h"
#include "app/frame_outputs.h"
#include "app/headless_platform.h"
#include "app/output_file.h"
#include "app/render_options.h"
#include "app/render_progress.h"
#include "audio/auto_level.h"
#include "audio/music_analyser.h"
#include "audio/track_level.h"
#include "show/show.h"

namespace vexmorine {

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "vexmorine render: %s\n", message.c_str());
  return 1;
}

// A file read through its descriptor, so that a read error is told apart
// from the end of the file (std::ifstream reports both as the end).
class ScriptSource final : public std::streambuf {
 public:
  ~ScriptSource() override {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  bool open(const std::string& path, std::string& error) {
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0) {
      error = shown_path(path) + ": cannot read: " + std::strerror(errno);
      return false;
    }
    if (S_ISDIR(status.st_mode)) {
      error = shown_path(path) + ": cannot read: is a directory";
      return false;
    }
    return true;
  }
  // The errno of the read that failed, or 0.
  int read_error() const { return read_error_; }

 protected:
  int_type underflow() override {
    for (;;) {
      const ssize_t count = ::read(descriptor_, buffer_, sizeof buffer_);
      if (count > 0) {
        setg(buffer_, buffer_, buffer_ + count);
        return traits_type::to_int_type(buffer_[0]);
      }
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) read_error_ = errno;
      return traits_type::eof();
    }
  }

 private:
  int descriptor_ = -1;
  int read_error_ = 0;
  char buffer_[65536];
};

// Every frame to the frame files, then to the capture files, then to the
// progress line.
class AllOutputs final : public FrameSink {
 public:
  AllOutputs(FrameOutputs& frames, CaptureOutputs& capture, RenderProgress& progress)
      : frames_(frames), capture_(capture), progress_(progress) {}
  bool write_frame(float show_time, const std::uint8_t* chars, const std::uint16_t* attrs) override {
    if (!frames_.write_frame(show_time, chars, attrs) || !capture_.write_frame(show_time, chars, attrs)) {
      return false;
    }
    progress_.update(++frames_seen_, show_time);
    return true;
  }

 private:
  FrameOutputs& frames_;
  CaptureOutputs& capture_;
  RenderProgress& progress_;
  std::uint64_t frames_seen_ = 0;
};

}  // namespace

int run_render_command(int argc, char** argv) {
  const RenderRequest request = parse_render_options(argc, argv);
  switch (request.action) {
    case RenderRequest::Action::help: std::fputs(render_usage, stdout); return 0;
    case RenderRequest::Action::version: std::puts(program_version); return 0;
    case RenderRequest::Action::usage_error:
      std::fprintf(stderr, "vexmorine render: %s\n%s", request.message.c_str(), render_synopsis);
      return 2;
    case RenderRequest::Action::render: break;
  }
  const RenderOptions& options = request.options;
  const std::string& input = options.script.empty() ? options.music : options.script;

  std::string error;
  std::vector<std::string> outputs;
  for (const std::string* output : {&options.cells, &options.ansi, &options.video, &options.asciicast}) {
    if (!output->empty()) outputs.push_back(*output);
  }
  if (options.at) outputs.push_back(options.png);
  if (!check_distinct_files({input}, outputs, error)) {
    return fail(error);
  }

  std::unique_ptr<FrameFeed> feed;
  ScriptSource script_source;
  std::unique_ptr<std::istream> script;
  ScriptFeed* script_feed = nullptr;
  MusicAnalyser analyser;
  if (!options.script.empty()) {
    if (!script_source.open(options.script, error)) {
      return fail(error);
    }
    script = std::make_unique<std::istream>(&script_source);
    auto reader = std::make_unique<ScriptFeed>(*script);
    if (options.at) reader->stop_after(static_cast<float>(*options.at));
    script_feed = reader.get();
    feed = std::move(reader);
  } else {
    // The same level as the live show gives the same file.
    analyser.set_level(level_start_for(find_track_level(options.music), options.level.value_or(default_level_knob)));
    if (!analyser.open(options.music, error)) {
      return fail(shown_path(options.music) + ": cannot play: " + error);
    }
    feed = std::make_unique<MusicFeed>(analyser, *options.fps, options.at ? options.at : options.to);
  }

  // From here on a temporary output is removed whichever way the run ends.
  const RemoveTemporariesOnSignal remove_temporaries;
  FrameOutputs frames;
  frames.from = static_cast<float>(std::min(options.from.value_or(0), 86400.0));
  CaptureSettings capture_settings;
  capture_settings.video = options.video;
  capture_settings.png = options.png;
  capture_settings.asciicast = options.asciicast;
  capture_settings.font = options.font;
  capture_settings.scale = options.scale;
  capture_settings.quality = options.quality;
  capture_settings.video_follows_frames = !options.music.empty();
  capture_settings.video_fps = options.fps.value_or(default_script_video_fps);
  capture_settings.music = options.music;
  if (options.at) capture_settings.at = static_cast<float>(*options.at);
  capture_settings.colours = options.colours;
  capture_settings.from = frames.from;
  CaptureOutputs capture;
  if (!frames.open(options.cells, options.ansi, options.colours, options.cell_width, error)) {
    return fail(error);
  }
  if (CaptureOutputs::wanted(capture_settings) && !capture.open(capture_settings, error)) {
    frames.discard();
    return fail(error);
  }

  const auto started = std::chrono::steady_clock::now();
  bool limit_reached = false;
  {
    const double end = options.at ? *options.at : std::min(options.to.value_or(show_end_seconds), show_end_seconds);
    RenderProgress progress(::isatty(STDERR_FILENO) == 1, end);
    AllOutputs all_outputs(frames, capture, progress);
    HeadlessPlatform platform(*feed, all_outputs);
    Show show;
    if (feed->has_next()) {
      show.run(platform);
    }
    limit_reached = platform.limit_reached();
  }

  std::string reason;
  if (!frames.error().empty()) {
    reason = frames.error();
  } else if (!capture.error().empty()) {
    reason = capture.error();
  } else if (script_feed != nullptr && !script_feed->error().empty()) {
    reason = shown_path(options.script) + ": " + script_feed->error();
  } else if (script_source.read_error() != 0) {
    reason = shown_path(options.script) + ": cannot read: " + std::strerror(script_source.read_error());
  } else if (limit_reached) {
    reason = "more than " + std::to_string(max_render_frames) +
             " frames to render; a render is limited to that many (1000 frames per second for the whole show)";
  } else if (frames.frames_written() == 0) {
    reason = script_feed != nullptr ? shown_path(options.script) + ": no frame to render"
                                    : "no frame lies between --from and --to";
  }
  if (!reason.empty()) {
    frames.discard();
    capture.discard();
    return fail(reason);
  }
  if (!capture.commit(error)) {
    frames.discard();
    return fail(error);
  }
  if (!frames.commit(error)) {
    return fail(error);
  }
  if (options.timings) {
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double drawing = capture.drawing_seconds(), encoding = capture.encoding_seconds();
    std::fprintf(stderr,
                 "vexmorine render: %.2f s in all: %.2f s rendering and writing frames, %.2f s drawing pictures, "
                 "%.2f s encoding\n",
                 total, total - drawing - encoding, drawing, encoding);
  }
  std::fprintf(stderr, "vexmorine render: %llu frames written\n",
               static_cast<unsigned long long>(frames.frames_written()));
  return 0;
}

}  // namespace vexmorine
