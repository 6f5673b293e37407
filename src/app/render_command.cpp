#include "app/render_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "analysis/auto_level.h"
#include "app/render_options.h"
#include "capture/video_reader.h"
#include "capture/video_writer.h"
#include "decoding/music_analyser.h"
#include "decoding/music_list.h"
#include "decoding/music_sequence.h"
#include "decoding/track_form_scan.h"
#include "decoding/track_level_scan.h"
#include "files/frame_folder.h"
#include "files/output_file.h"
#include "flash/flash_report.h"
#include "headless/flash_sink.h"
#include "headless/headless_platform.h"
#include "headless/output_sinks.h"
#include "headless/render_progress.h"
#include "show/fitted_timeline.h"
#include "show/frame_script.h"
#include "show/show.h"
#include "show/timeline.h"
#include "sound/audio_capture.h"
#include "text/visible_text.h"

namespace vexmorine {

namespace {

// `text` as one word of a shell command, quoted when it holds anything but
// letters, digits and / . _ - % (a name from outside made visible first).
std::string shell_word(const std::string& text) {
  const std::string shown = visible_text(text, visible_name_limit);
  const bool plain = std::all_of(shown.begin(), shown.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("/._-%", c) != nullptr;
  });
  if (plain) return shown;
  std::string quoted_word = "'";
  for (const char c : shown) quoted_word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted_word + "'";
}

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

// Every frame to the outputs, then to the progress line.
class ShownProgress final : public FrameSink {
 public:
  ShownProgress(OutputSinks& outputs, RenderProgress& progress) : outputs_(outputs), progress_(progress) {}
  bool write_frame(const FrameTime& time, const std::uint8_t* chars, const std::uint16_t* attrs) override {
    if (!outputs_.write_frame(time, chars, attrs)) return false;
    progress_.update(outputs_.frames_seen(), time.elapsed);
    return true;
  }

 private:
  OutputSinks& outputs_;
  RenderProgress& progress_;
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

// What a render reads and writes, known before anything is opened.
struct RenderPlan {
  MusicList music;                   // --music's tracks and the notes on what was left out
  std::vector<std::string> inputs;   // the script, or the music's tracks
  std::vector<std::string> outputs;  // every output file, the --png folder excepted
};

// The music's tracks are known, and the first one checked, before any
// output is made; no input may be an output, nor two outputs one file.
bool plan_render(const RenderOptions& options, RenderPlan& plan, std::string& error) {
  if (!options.music.empty() &&
      (!expand_music_paths(options.music, plan.music, error) || !check_music_list(plan.music, error))) {
    return false;
  }
  plan.inputs = options.script.empty() ? plan.music.tracks : std::vector{options.script};
  for (const std::string* output :
       {&options.cells, &options.ansi, &options.video, &options.asciicast, &options.flash_csv}) {
    if (!output->empty()) plan.outputs.push_back(*output);
  }
  if (options.at) plan.outputs.push_back(options.png);
  if (!check_distinct_files(plan.inputs, plan.outputs, error)) return false;
  // What runs that were killed left beside the outputs, and in the --png
  // folder.
  std::vector<std::string> stale;
  for (const std::string& output : plan.outputs) {
    for (std::string& left : stale_temporaries(output)) stale.push_back(std::move(left));
  }
  if (!options.png.empty() && !options.at) {
    for (std::string& left : stale_staging_folders(options.png)) stale.push_back(std::move(left));
  }
  for (const std::string& left : stale) {
    std::fprintf(stderr, "vexmorine render: note: %s is left over from a run that was stopped; remove it\n",
                 shown_path(left).c_str());
  }
  return true;
}

// Where the frames come from: a script, a sound source or the music. The
// feed is declared last so that it goes before what it reads.
struct RenderFeed {
  AudioCapture capture_source;
  HeardSound heard_sound{capture_source};
  ScriptSource script_source;
  std::unique_ptr<std::istream> script;
  ScriptFeed* script_feed = nullptr;
  MusicAnalyser analyser;
  std::vector<FittedTrack> fitted;  // --fit: the tracks the show is cut to
  double music_end = 0;             // music longer than the show: where the render ends
  std::unique_ptr<FrameFeed> feed;
};

// --fit: each track's cuts, found before its first frame.
std::vector<FittedTrack> fit_music(const std::vector<std::string>& tracks, std::vector<std::string>& fitted_paths,
                                   std::vector<std::string>& notes) {
  const std::array<double, segment_count> ends = designed_ends();
  return fit_tracks(
      tracks, [&ends](const std::string& track, std::string& reason) { return find_track_cuts(track, ends, reason); },
      fitted_paths, notes);
}

// --plan: the placement, a line per track and per segment; the exit status.
int print_plan(const RenderPlan& plan) {
  std::vector<std::string> paths, notes = plan.music.notes;
  const std::vector<FittedTrack> fitted = fit_music(plan.music.tracks, paths, notes);
  for (std::size_t track = 0; track < fitted.size(); ++track) {
    std::printf("track %zu %s %.3f\n", track + 1, shown_path(paths[track]).c_str(), fitted[track].length());
    for (int segment = 0; segment < segment_count; ++segment) {
      // Music too short for every segment: only the ones it has.
      if (!(fitted[track].cuts[static_cast<std::size_t>(segment + 1)] >
            fitted[track].cuts[static_cast<std::size_t>(segment)]))
        continue;
      std::printf("%d %.3f %.3f\n", segment + 1, fitted[track].cuts[static_cast<std::size_t>(segment)],
                  fitted[track].cuts[static_cast<std::size_t>(segment + 1)]);
    }
  }
  for (const std::string& note : notes) std::fprintf(stderr, "vexmorine render: %s\n", note.c_str());
  if (fitted.empty()) return fail("no track to fit the show to");
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : fail("cannot write the plan");
}

// --fit: the times count in the fitted show. Seconds are the music's
// already (the fitted show spans it from 0, without laps); s:N becomes the
// fitted start of segment N, and a still may lie anywhere up to the music's
// end. False, with the reason, for a still past that end.
bool count_in_fitted_show(const std::vector<FittedTrack>& fitted, RenderOptions& options, std::string& error) {
  if (fitted.empty()) return true;
  for (const auto& [time, segment] : {std::pair{&RenderOptions::from, &RenderOptions::from_segment},
                                      std::pair{&RenderOptions::to, &RenderOptions::to_segment},
                                      std::pair{&RenderOptions::at, &RenderOptions::at_segment}}) {
    if (options.*segment) options.*time = fitted_segment_start(fitted, *(options.*segment));
  }
  const double length = fitted_length(fitted);
  if (options.at && *options.at > length) {
    error =
        fill("--at {} s lies past the end of the fitted music, {} s", {*options.at, std::round(length * 1000) / 1000});
    return false;
  }
  return true;
}

bool open_script_feed(const RenderOptions& options, RenderFeed& feed, std::string& error) {
  if (!feed.script_source.open(options.script, error)) return false;
  // The show ends at its last moment, or at the still's time.
  const double end = options.at ? *options.at : std::nextafter(show_length, 0.0);
  if (feed.script_source.regular() && script_exceeds_frame_limit(options.script, end)) {
    error = shown_path(options.script) + ": more than " + std::to_string(max_render_frames) +
            " frames before the end of the show; a render is limited to that many";
    return false;
  }
  feed.script = std::make_unique<std::istream>(&feed.script_source);
  auto reader = std::make_unique<ScriptFeed>(*feed.script);
  if (options.at) reader->stop_after(static_cast<float>(*options.at));
  feed.script_feed = reader.get();
  feed.feed = std::move(reader);
  return true;
}

// Listening starts before any output is made: a source that cannot be heard
// is an error with nothing written.
bool open_listen_feed(const RenderOptions& options, RenderFeed& feed, std::string& error) {
  AudioCapture& source = feed.capture_source;
  if (!options.video.empty()) source.keep_sound();
  const CaptureStart listened = source.start(*options.listen, options.level.value_or(default_level_knob),
                                             options.balance.value_or(LevelBalance::designed), error);
  if (listened != CaptureStart::listening) {
    error = "cannot listen: " + error +
            (listen_needs_server(listened, *options.listen) ? ". " + std::string(listen_advice) : "");
    return false;
  }
  feed.feed =
      std::make_unique<LiveFeed>(source, *options.fps, *options.to, show_length, [&source] { return source.faded(); });
  return true;
}

bool open_feed(const RenderOptions& options, const RenderPlan& plan, RenderFeed& feed, std::string& error) {
  if (!options.script.empty()) return open_script_feed(options, feed, error);
  if (options.listen) return open_listen_feed(options, feed, error);
  // The same level as the live show gives the same music.
  const MusicList& music = plan.music;
  feed.analyser.set_level(level_start_for(find_track_level(music.tracks.front()),
                                          options.level.value_or(default_level_knob),
                                          options.balance.value_or(LevelBalance::designed)));
  if (!feed.analyser.open(music.tracks, error)) {
    error = "cannot play: " + error;
    return false;
  }
  if (!options.fit && !options.at && options.to.value_or(HUGE_VAL) > show_length) {
    // Music longer than the show plays to its end, the show starting again
    // as the live show does (fitted, the show already spans the music; a
    // still lies within the show). The music past --to is not measured.
    const double music_seconds = list_length_seconds(music.tracks, options.to.value_or(HUGE_VAL));
    if (music_outlasts_show(music_seconds)) {
      feed.music_end = std::min(music_seconds, options.to.value_or(HUGE_VAL));
      const double frames = std::floor(feed.music_end * *options.fps) + 1;
      if (frames > static_cast<double>(max_render_frames)) {
        error = fill(
            "{} frames at --fps {} to the end at {} s of music longer than the show; a render is limited "
            "to {}: give a lower --fps, or --to",
            {frames, *options.fps, std::round(feed.music_end * 10) / 10, static_cast<double>(max_render_frames)});
        return false;
      }
    }
  }
  feed.feed = std::make_unique<MusicFeed>(feed.analyser, *options.fps, options.at ? options.at : options.to,
                                          show_length, feed.music_end);
  return true;
}

// What the outputs need of the plan and the feed beside the options.
OutputContext output_context_for(const RenderOptions& options, const RenderPlan& plan, RenderFeed& feed) {
  OutputContext context;
  context.from = static_cast<float>(std::min(options.from.value_or(0), 86400.0));
  context.other_files = plan.outputs;
  context.other_files.insert(context.other_files.end(), plan.inputs.begin(), plan.inputs.end());
  context.music = plan.music.tracks;
  if (options.listen) context.sound = &feed.heard_sound;
  return context;
}

// The show drawn into the outputs until the feed ends; true when it stopped
// at the frame limit.
bool run_show(const RenderOptions& options, RenderFeed& render_feed, OutputSinks& outputs) {
  FrameFeed& feed = *render_feed.feed;
  // Fitted, or with music longer than itself, the show lasts as long as the
  // music.
  double length = render_feed.music_end > 0 ? render_feed.music_end : show_length;
  if (!render_feed.fitted.empty()) length = fitted_length(render_feed.fitted);
  const double end = options.at ? *options.at : std::min(options.to.value_or(length), length);
  RenderProgress progress(::isatty(STDERR_FILENO) == 1, end);
  ShownProgress shown_progress(outputs, progress);
  HeadlessPlatform platform(feed, shown_progress);
  Show show;
  show.set_calm(options.calm);
  if (!render_feed.fitted.empty()) show.fit_to(&render_feed.fitted);
  // Listening, the timeline repeats until the recording's end; with music
  // longer than the show, until the music's end.
  const bool repeats = options.listen || render_feed.music_end > 0;
  while (feed.has_next() && show.run(platform) == ShowEnd::finished && repeats) {
  }
  return platform.limit_reached();
}

// Why the render failed, the first cause found in this order, or "".
std::string failure_reason(const RenderOptions& options, RenderFeed& feed, const OutputSinks& outputs,
                           bool limit_reached) {
  if (!outputs.error().empty()) return outputs.error();
  if (feed.script_feed != nullptr && !feed.script_feed->error().empty()) {
    return shown_path(options.script) + ": " + feed.script_feed->error();
  }
  if (feed.script_source.read_error() != 0) {
    return shown_path(options.script) + ": cannot read: " + std::strerror(feed.script_source.read_error());
  }
  if (limit_reached) {
    return fill(
        "more than {} frames to render; a render is limited to that many ({} frames per second for the "
        "whole show)",
        {static_cast<double>(max_render_frames), max_render_fps});
  }
  if (outputs.frames_written() == 0 && feed.capture_source.lost()) {
    return "before the first frame, " + feed.capture_source.loss_text();
  }
  if (outputs.frames_written() == 0) {
    return feed.script_feed != nullptr ? shown_path(options.script) + ": no frame to render"
                                       : "no frame lies between --from and --to";
  }
  return "";
}

void print_timings(std::chrono::steady_clock::time_point started, const WorkSeconds& seconds) {
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double drawing = seconds.drawing, encoding = seconds.encoding, flashes = seconds.flashes;
  std::fprintf(stderr,
               "vexmorine render: %.2f s in all: %.2f s rendering and writing frames, %.2f s drawing pictures, "
               "%.2f s encoding, %.2f s checking flashes\n",
               total, total - drawing - encoding - flashes, drawing, encoding, flashes);
}

// The flash check's verdict: on standard output with --check-flashes, where
// it is what was asked for, else on standard error beside the other notes.
// Returns the exit status it gives: 1 for flashes with --check-flashes.
int report_flashes(const RenderOptions& options, const OutputSinks& outputs) {
  const FlashSink* flashes = outputs.flashes();
  if (flashes == nullptr) return 0;
  const std::string text = flashes->verdict().text(options.video.empty() ? "--calm renders the show without"
                                                                         : "--calm makes a video without");
  if (!options.check_flashes) {
    std::fprintf(stderr, "vexmorine render: %s", text.c_str());
    return 0;
  }
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0) return fail("cannot write the verdict");
  return flashes->verdict().passes() ? 0 : 1;
}

// The notes, and the line that says what was written; returns the exit
// status, or ends the process when the audio device did not close.
int report_render(const RenderOptions& options, const RenderPlan& plan, RenderFeed& feed, const OutputSinks& outputs) {
  AudioCapture& source = feed.capture_source;
  for (const std::vector<std::string>* notes :
       {&plan.music.notes, &feed.analyser.skipped_tracks(), &source.device_notes()}) {
    for (const std::string& note : *notes) std::fprintf(stderr, "vexmorine render: %s\n", note.c_str());
  }
  if (source.lost()) {
    std::fprintf(stderr, "vexmorine render: %s; the recording ended there: %llu frames written\n",
                 source.loss_text().c_str(), static_cast<unsigned long long>(outputs.frames_written()));
  } else if (options.at) {
    std::fprintf(stderr, "vexmorine render: %s written: the frame at %.3f s\n", shown_path(options.png).c_str(),
                 static_cast<double>(outputs.last_time()));
  } else if (!options.check_flashes) {
    std::fprintf(stderr, "vexmorine render: %llu frames written\n",
                 static_cast<unsigned long long>(outputs.frames_written()));
  }
  // Frames at a steady rate make a video as they are.
  if (!source.lost() && !options.png.empty() && !options.at && options.script.empty() && outputs.frames_written() > 0) {
    std::fprintf(stderr, "vexmorine render: to make a video of the pictures: ffmpeg -framerate %s -i %s out.mp4\n",
                 fill("{}", {*options.fps}).c_str(), shell_word(options.png + "/frame_%06d.png").c_str());
  }
  const int flash_status = report_flashes(options, outputs);
  const int status = source.lost() ? 1 : flash_status;
  if (source.device_left_open()) {
    // Static destructors must not run under the audio library's thread.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

// --check VIDEO: the flash check of a video file at its own frame rate, the
// verdict on standard output; the exit status, 1 when it flashes.
int check_video_file(const RenderOptions& options) {
  std::string error;
  if (!options.flash_csv.empty() && !check_distinct_files({options.check}, {options.flash_csv}, error)) {
    return fail(error);
  }
  VideoReader reader;
  if (!reader.open(options.check, video_check_columns, video_check_rows, error)) {
    return fail(shown_path(options.check) + ": " + error);
  }
  // The analyser counts whole frames a second: 29.97 is counted as 30.
  const int rate = std::max(1, static_cast<int>(std::lround(reader.frames_per_second())));
  const RemoveTemporariesOnSignal remove_temporaries;
  OutputFile csv;
  const auto write_csv = [&](const std::string& line) {
    if (options.flash_csv.empty() || csv.write(line.data(), line.size())) return true;
    error = csv.error();
    return false;
  };
  if (!options.flash_csv.empty() &&
      (!csv.open(options.flash_csv, error, options.force) || !write_csv(flash_csv_header() + "\n"))) {
    return fail(error);
  }
  FlashAnalyser analyser(video_check_columns * video_check_rows, rate);
  FlashVerdict verdict;
  std::vector<LinearRgb> blocks(static_cast<std::size_t>(video_check_columns) * video_check_rows);
  const auto take_second = [&] {
    verdict.add(analyser.last_second());
    return write_csv(flash_csv_line(analyser.last_second(), 0) + "\n");
  };
  VideoReader::Step step;
  while ((step = reader.next(blocks, error)) == VideoReader::Step::frame) {
    if (analyser.add_frame(blocks) && !take_second()) return fail(error);
  }
  if (step == VideoReader::Step::error) return fail(shown_path(options.check) + ": " + error);
  if (analyser.summary().frames == 0) return fail(shown_path(options.check) + ": no frame to check");
  if ((analyser.finish() && !take_second()) || (!options.flash_csv.empty() && !csv.commit(error))) return fail(error);
  std::printf("%s: %lld frames at %d fps\n%s", shown_path(options.check).c_str(),
              static_cast<long long>(analyser.summary().frames), rate,
              verdict.text("render the show with --calm for a video without").c_str());
  if (std::fflush(stdout) != 0) return fail("cannot write the verdict");
  return verdict.passes() ? 0 : 1;
}

int render(RenderOptions options) {
  if (!options.check.empty()) return check_video_file(options);
  RenderPlan plan;
  std::string error;
  if (!plan_render(options, plan, error)) return fail(error);
  if (options.plan) return print_plan(plan);
  RenderFeed feed;
  if (options.fit) {
    std::vector<std::string> paths, notes;
    feed.fitted = fit_music(plan.music.tracks, paths, notes);
    if (!count_in_fitted_show(feed.fitted, options, error)) return fail(error);
  }
  if (!open_feed(options, plan, feed, error)) return fail(error);

  // From here on a temporary output is removed whichever way the run ends.
  const RemoveTemporariesOnSignal remove_temporaries;
  OutputSinks outputs;
  if (!outputs.open(options, output_context_for(options, plan, feed), error)) return fail(error);
  const auto started = std::chrono::steady_clock::now();
  const bool limit_reached = run_show(options, feed, outputs);
  feed.capture_source.stop();
  if (std::string reason = failure_reason(options, feed, outputs, limit_reached); !reason.empty()) {
    outputs.discard();
    return fail(reason);
  }
  if (!outputs.complete(error)) return fail(error);
  if (options.timings) print_timings(started, outputs.seconds());
  return report_render(options, plan, feed, outputs);
}

}  // namespace

int run_render_command(int argc, char** argv) {
  const RenderRequest request = parse_render_options(argc, argv);
  switch (request.action) {
    case RenderRequest::Action::help: std::fputs(render_usage().c_str(), stdout); return 0;
    case RenderRequest::Action::version: std::puts(program_version); return 0;
    case RenderRequest::Action::usage_error:
      std::fprintf(stderr, "vexmorine render: %s (see vexmorine render --help)\n", request.message.c_str());
      return 2;
    case RenderRequest::Action::render: break;
  }
  return render(request.options);
}

}  // namespace vexmorine
