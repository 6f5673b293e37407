#include "app/render_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "app/capture_outputs.h"
#include "app/frame_outputs.h"
#include "app/headless_platform.h"
#include "app/music_list.h"
#include "app/output_file.h"
#include "app/render_options.h"
#include "app/render_progress.h"
#include "audio/audio_capture.h"
#include "audio/auto_level.h"
#include "audio/music_analyser.h"
#include "audio/track_level.h"
#include "capture/video_writer.h"
#include "show/frame_script.h"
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
    if (owns_descriptor_) ::close(descriptor_);
  }
  // "-" is standard input.
  bool open(const std::string& path, std::string& error) {
    owns_descriptor_ = path != "-";
    descriptor_ = owns_descriptor_ ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
    struct stat status {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0) {
      error = shown_path(path) + ": cannot read: " + std::strerror(errno);
      return false;
    }
    if (S_ISDIR(status.st_mode)) {
      error = shown_path(path) + ": cannot read: is a directory";
      return false;
    }
    // Standard input is read once, whatever it is.
    regular_ = owns_descriptor_ && S_ISREG(status.st_mode);
    return true;
  }
  // A regular file can be read twice: once to count its frames.
  bool regular() const { return regular_; }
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
  bool owns_descriptor_ = false;
  bool regular_ = false;
  int read_error_ = 0;
  char buffer_[65536];
};

// True when the script in the regular file `path` has more frames before
// `end` than a render may draw: known before any work, where a script read
// as it is rendered would find out only at the limit.
bool script_exceeds_frame_limit(const std::string& path, double end) {
  ScriptSource source;
  std::string error;
  if (!source.open(path, error)) return false;
  std::istream input(&source);
  FrameScriptReader reader(input);
  ScriptFrame frame{};
  std::uint64_t frames = 0;
  while (reader.next(frame, error) == FrameScriptReader::Step::frame && frame.show_time <= end) {
    if (++frames > max_render_frames) return true;
  }
  return false;
}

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

// The sound heard from a source, as the stereo sound of a video.
class HeardSound final : public AudioSource {
 public:
  explicit HeardSound(AudioCapture& capture) : capture_(capture) {}
  int read(float* stereo, int frames) override {
    mono_.resize(static_cast<std::size_t>(frames));
    capture_.read_sound(mono_.data(), frames);
    for (int i = 0; i < frames; ++i) stereo[2 * i] = stereo[2 * i + 1] = mono_[static_cast<std::size_t>(i)];
    return frames;
  }

 private:
  AudioCapture& capture_;
  std::vector<float> mono_;
};

}  // namespace

int run_render_command(int argc, char** argv) {
  const RenderRequest request = parse_render_options(argc, argv);
  switch (request.action) {
    case RenderRequest::Action::help: std::fputs(render_usage, stdout); return 0;
    case RenderRequest::Action::version: std::puts(program_version); return 0;
    case RenderRequest::Action::usage_error:
      std::fprintf(stderr, "vexmorine render: %s (see vexmorine render --help)\n", request.message.c_str());
      return 2;
    case RenderRequest::Action::render: break;
  }
  const RenderOptions& options = request.options;
  std::string error;
  // The music's tracks are known, and the first one checked, before any
  // output is made.
  MusicList music;
  if (!options.music.empty() && (!expand_music_paths(options.music, music, error) || !check_music_list(music, error))) {
    return fail(error);
  }
  const std::vector<std::string> inputs = options.script.empty() ? music.tracks : std::vector{options.script};

  std::vector<std::string> outputs;
  for (const std::string* output : {&options.cells, &options.ansi, &options.video, &options.asciicast}) {
    if (!output->empty()) outputs.push_back(*output);
  }
  if (options.at) outputs.push_back(options.png);
  if (!check_distinct_files(inputs, outputs, error)) {
    return fail(error);
  }
  for (const std::string* output : {&options.cells, &options.ansi, &options.video, &options.asciicast, &options.png}) {
    if (output->empty() || (output == &options.png && !options.at)) continue;
    for (const std::string& stale : stale_temporaries(*output)) {
      std::fprintf(stderr, "vexmorine render: note: %s is left over from a run that was stopped; remove it\n",
                   shown_path(stale).c_str());
    }
  }

  std::unique_ptr<FrameFeed> feed;
  AudioCapture capture_source;
  HeardSound heard_sound(capture_source);
  ScriptSource script_source;
  std::unique_ptr<std::istream> script;
  ScriptFeed* script_feed = nullptr;
  MusicAnalyser analyser;
  if (!options.script.empty()) {
    if (!script_source.open(options.script, error)) {
      return fail(error);
    }
    // The show ends at its last moment, or at the still's time.
    const double end = options.at ? *options.at : std::nextafter(show_end_seconds, 0.0);
    if (script_source.regular() && script_exceeds_frame_limit(options.script, end)) {
      return fail(shown_path(options.script) + ": more than " + std::to_string(max_render_frames) +
                  " frames before the end of the show; a render is limited to that many");
    }
    script = std::make_unique<std::istream>(&script_source);
    auto reader = std::make_unique<ScriptFeed>(*script);
    if (options.at) reader->stop_after(static_cast<float>(*options.at));
    script_feed = reader.get();
    feed = std::move(reader);
  } else if (options.listen) {
    // Listening starts before any output is made: a source that cannot be
    // heard is an error with nothing written.
    if (!options.video.empty()) capture_source.keep_sound();
    const CaptureStart listened =
        capture_source.start(*options.listen, options.level.value_or(default_level_knob), error);
    if (listened != CaptureStart::listening) {
      return fail("cannot listen: " + error +
                  (listen_needs_server(listened, *options.listen) ? ". " + std::string(listen_advice) : ""));
    }
    feed = std::make_unique<LiveFeed>(capture_source, *options.fps, *options.to, show_end_seconds,
                                      [&capture_source] { return capture_source.faded(); });
  } else {
    // The same level as the live show gives the same music.
    analyser.set_level(
        level_start_for(find_track_level(music.tracks.front()), options.level.value_or(default_level_knob)));
    if (!analyser.open(music.tracks, error)) {
      return fail("cannot play: " + error);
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
  capture_settings.preset = options.video_preset;
  capture_settings.video_follows_frames = options.script.empty();
  capture_settings.video_fps = options.fps.value_or(default_script_video_fps);
  capture_settings.music = music.tracks;
  if (options.listen) capture_settings.sound = &heard_sound;
  if (options.at) capture_settings.at = static_cast<float>(*options.at);
  capture_settings.colours = options.colours;
  capture_settings.cell_width = options.cell_width;
  capture_settings.from = frames.from;
  capture_settings.other_files = outputs;
  capture_settings.other_files.insert(capture_settings.other_files.end(), inputs.begin(), inputs.end());
  capture_settings.replace_read_only = options.force;
  CaptureOutputs capture;
  if (!frames.open(options.cells, options.ansi, options.colours, options.cell_width, error, options.force)) {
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
    // Listening, the timeline repeats until the recording's end.
    while (feed->has_next() && show.run(platform) == ShowEnd::finished && options.listen) {
    }
    limit_reached = platform.limit_reached();
  }

  capture_source.stop();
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
  } else if (frames.frames_written() == 0 && capture_source.lost()) {
    reason = "the sound source " + capture_source.source_shown() + " went away before the first frame";
  } else if (frames.frames_written() == 0) {
    reason = script_feed != nullptr ? shown_path(options.script) + ": no frame to render"
                                    : "no frame lies between --from and --to";
  }
  if (!reason.empty()) {
    frames.discard();
    capture.discard();
    return fail(reason);
  }
  // Every file complete before the first one is put in place: what is left
  // are renames, which fail only when the folders change meanwhile.
  if (!capture.finish(error) || !frames.finish(error)) {
    frames.discard();
    capture.discard();
    return fail(error);
  }
  if (!capture.commit(error) || !frames.commit(error)) {
    frames.discard();
    capture.discard();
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
  for (const std::vector<std::string>* notes :
       {static_cast<const std::vector<std::string>*>(&music.notes), &analyser.skipped_tracks()}) {
    for (const std::string& note : *notes) std::fprintf(stderr, "vexmorine render: %s\n", note.c_str());
  }
  for (const std::string& note : capture_source.device_notes()) {
    std::fprintf(stderr, "vexmorine render: %s\n", note.c_str());
  }
  if (capture_source.lost()) {
    std::fprintf(stderr,
                 "vexmorine render: the sound source %s went away (did the sound server stop?); the recording "
                 "ended there: %llu frames written\n",
                 capture_source.source_shown().c_str(), static_cast<unsigned long long>(frames.frames_written()));
  }
  const int status = capture_source.lost() ? 1 : 0;
  if (capture_source.device_left_open()) {
    // Static destructors must not run under the audio library's thread.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  if (capture_source.lost()) return status;
  if (options.at) {
    std::fprintf(stderr, "vexmorine render: %s written: the frame at %.3f s\n", shown_path(options.png).c_str(),
                 static_cast<double>(capture.still_time()));
  } else {
    std::fprintf(stderr, "vexmorine render: %llu frames written\n",
                 static_cast<unsigned long long>(frames.frames_written()));
  }
  return 0;
}

}  // namespace vexmorine
