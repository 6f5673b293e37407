#include "app/render_command.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "audio/music_analyser.h"
#include "audio/track_level.h"
#include "platform/cell_encoder.h"
#include "show/frame_script.h"
#include "show/show.h"
#include "show/show_platform.h"

namespace vexmorine {

namespace {

constexpr const char* render_usage =
    "usage: vexmorine render --script FILE --cells OUT [--ansi OUT [ANSI OPTIONS]]\n"
    "       vexmorine render --music FILE --fps N [--from SECONDS] [--to SECONDS]\n"
    "                        [--gain DB] --cells OUT [--ansi OUT [ANSI OPTIONS]]\n"
    "ANSI OPTIONS: --colors 16|truecolor, --cell-width 1|2\n";

// Where the frames of a headless run come from.
class FrameFeed {
 public:
  virtual ~FrameFeed() = default;
  virtual bool has_next() = 0;
  // The next frame's show_time and spectrum.
  virtual void next(float& time, Spectrum& spectrum) = 0;
};

class ScriptFeed final : public FrameFeed {
 public:
  explicit ScriptFeed(std::vector<ScriptFrame> frames) : frames_(std::move(frames)) {}
  bool has_next() override { return index_ < frames_.size(); }
  void next(float& time, Spectrum& spectrum) override {
    time = frames_[index_].show_time;
    spectrum = frames_[index_].spectrum;
    ++index_;
  }

 private:
  std::vector<ScriptFrame> frames_;
  std::size_t index_ = 0;
};

// Frames at k / fps seconds, with the spectrum heard at that moment.
class MusicFeed final : public FrameFeed {
 public:
  MusicFeed(MusicAnalyser& analyser, double fps, std::optional<double> to) : analyser_(analyser), fps_(fps), to_(to) {}
  // Compared as floats, as frame times are: --to 4.6 includes the frame at 4.6f.
  bool has_next() override { return !to_ || frame_time(frame_) <= static_cast<float>(*to_); }
  void next(float& time, Spectrum& spectrum) override {
    time = frame_time(frame_);
    spectrum = analyser_.spectrum_at(time);
    ++frame_;
  }

 private:
  float frame_time(std::uint64_t frame) const { return static_cast<float>(static_cast<double>(frame) / fps_); }

  MusicAnalyser& analyser_;
  double fps_;
  std::optional<double> to_;
  std::uint64_t frame_ = 0;
};

// An output file written under a temporary name and renamed when complete.
class OutputFile {
 public:
  bool open(const std::string& path, std::string& error) {
    path_ = path;
    temporary_ = path + ".partial";
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (file_ == nullptr) {
      error = "cannot write " + temporary_ + ": " + std::strerror(errno);
    }
    return file_ != nullptr;
  }
  bool write(const void* data, std::size_t size) { return size == 0 || std::fwrite(data, 1, size, file_) == size; }
  bool commit(std::string& error) {
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
      error = "cannot write " + path_ + ": " + std::strerror(errno);
      std::remove(temporary_.c_str());
      return false;
    }
    return true;
  }
  ~OutputFile() {
    if (file_ != nullptr) {
      std::fclose(file_);
      std::remove(temporary_.c_str());
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_, temporary_;
  std::FILE* file_ = nullptr;
};

// What a headless run writes for each frame at or after `from`.
class FrameOutputs {
 public:
  std::optional<OutputFile> cells;
  std::optional<OutputFile> ansi;
  std::unique_ptr<CellEncoder> encoder;
  float from = 0;  // frame times are floats: --from 4.6 includes 4.6f
  int frames_written = 0;
  bool failed = false;

  bool write(float time, const std::uint8_t* chars, const std::uint16_t* attrs) {
    if (time < from) {
      return true;
    }
    if (cells) {
      std::uint8_t attribute_bytes[2 * screen_cells];
      for (int cell = 0; cell < screen_cells; ++cell) {
        attribute_bytes[2 * cell] = static_cast<std::uint8_t>(attrs[cell] & 0xFF);
        attribute_bytes[2 * cell + 1] = static_cast<std::uint8_t>(attrs[cell] >> 8);
      }
      if (!cells->write(chars, screen_cells) || !cells->write(attribute_bytes, sizeof attribute_bytes)) {
        failed = true;
        return false;
      }
    }
    if (ansi) {
      const std::string_view text = encoder->encode(chars, attrs);
      if (!ansi->write(text.data(), text.size())) {
        failed = true;
        return false;
      }
    }
    ++frames_written;
    return true;
  }
};

// The seam for a headless run: times and spectra from a feed, cells to files,
// no keyboard, no title.
class HeadlessPlatform final : public ShowPlatform {
 public:
  HeadlessPlatform(FrameFeed& feed, FrameOutputs& outputs) : feed_(feed), outputs_(outputs) {}

  std::uint32_t read_clock() override { return static_cast<std::uint32_t>(time_ * 1000); }
  float read_show_time(float) override {
    feed_.next(time_, spectrum_);
    return time_;
  }
  const Spectrum& read_spectrum() override { return spectrum_; }
  PresentResult present_cells(const std::uint8_t* chars, const std::uint16_t* attrs) override {
    if (!outputs_.write(time_, chars, attrs)) {
      return PresentResult::output_closed;
    }
    return feed_.has_next() ? PresentResult::keep_going : PresentResult::output_closed;
  }
  int read_key() override { return -1; }
  void set_title(const char*) override {}

 private:
  FrameFeed& feed_;
  FrameOutputs& outputs_;
  float time_ = 0;
  Spectrum spectrum_{};
};

struct RenderOptions {
  std::string script, music, cells, ansi;
  ColourPath colours = ColourPath::truecolor;
  int cell_width = 1;  // terminal columns per cell in --ansi
  std::optional<double> fps, from, to, gain_db;
};

int usage_error(const std::string& message) {
  std::fprintf(stderr, "vexmorine render: %s\n%s", message.c_str(), render_usage);
  return 2;
}

bool parse_seconds(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && errno != ERANGE && std::isfinite(value) && value >= 0;
}

// Returns an exit code when the arguments are unusable, nothing otherwise.
std::optional<int> parse_render_options(int argc, char** argv, RenderOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(render_usage, stdout);
      return 0;
    }
    if (i + 1 >= argc) {
      return usage_error("missing value after " + option);
    }
    const char* value = argv[++i];
    double number = 0;
    if (option == "--script") {
      options.script = value;
    } else if (option == "--music") {
      options.music = value;
    } else if (option == "--cells") {
      options.cells = value;
    } else if (option == "--ansi") {
      options.ansi = value;
    } else if (option == "--colors") {
      if (std::string_view(value) != "16" && std::string_view(value) != "truecolor") {
        return usage_error(std::string("--colors takes 16 or truecolor, not '") + value + "'");
      }
      options.colours = std::string_view(value) == "16" ? ColourPath::ansi16 : ColourPath::truecolor;
    } else if (option == "--gain") {
      if (!parse_gain_db(value, number)) {
        return usage_error(std::string("--gain takes a number of dB from -60 to 60, not '") + value + "'");
      }
      options.gain_db = number;
    } else if (option == "--cell-width") {
      // A recording has no terminal to measure, so no auto.
      if (std::string_view(value) != "1" && std::string_view(value) != "2") {
        return usage_error(std::string("--cell-width takes 1 or 2, not '") + value + "'");
      }
      options.cell_width = value[0] - '0';
    } else if (option == "--fps" || option == "--from" || option == "--to") {
      if (!parse_seconds(value, number)) {
        return usage_error(option + " needs a non-negative number, not '" + value + "'");
      }
      (option == "--fps" ? options.fps : option == "--from" ? options.from : options.to) = number;
    } else {
      return usage_error("unknown option " + option);
    }
  }
  if (options.script.empty() == options.music.empty()) {
    return usage_error("give exactly one of --script and --music");
  }
  if (options.cells.empty() && options.ansi.empty()) {
    return usage_error("give --cells OUT and/or --ansi OUT");
  }
  if (!options.script.empty() && (options.fps || options.from || options.to || options.gain_db)) {
    return usage_error("--fps, --from, --to and --gain go with --music");
  }
  if (!options.music.empty() && (!options.fps || *options.fps <= 0)) {
    return usage_error("--music needs --fps N (frames per second, above 0)");
  }
  return std::nullopt;
}

}  // namespace

int run_render_command(int argc, char** argv) {
  RenderOptions options;
  if (const std::optional<int> exit_code = parse_render_options(argc, argv, options)) {
    return *exit_code;
  }

  std::unique_ptr<FrameFeed> feed;
  MusicAnalyser analyser;
  std::string error;
  if (!options.script.empty()) {
    std::ifstream script(options.script);
    if (!script) {
      std::fprintf(stderr, "vexmorine render: cannot read %s: %s\n", options.script.c_str(), std::strerror(errno));
      return 1;
    }
    std::vector<ScriptFrame> frames;
    if (!parse_frame_script(script, frames, error)) {
      std::fprintf(stderr, "vexmorine render: %s: %s\n", options.script.c_str(), error.c_str());
      return 2;
    }
    feed = std::make_unique<ScriptFeed>(std::move(frames));
  } else {
    if (!analyser.open(options.music, error)) {
      std::fprintf(stderr, "vexmorine render: cannot play %s: %s\n", options.music.c_str(), error.c_str());
      return 1;
    }
    // The same level as the live show gives the same file.
    analyser.set_spectrum_gain(spectrum_gain(find_track_level(options.music), options.gain_db.value_or(0)));
    feed = std::make_unique<MusicFeed>(analyser, *options.fps, options.to);
  }

  FrameOutputs outputs;
  outputs.from = static_cast<float>(options.from.value_or(0));
  if (!options.cells.empty() && !outputs.cells.emplace().open(options.cells, error)) {
    std::fprintf(stderr, "vexmorine render: %s\n", error.c_str());
    return 1;
  }

  if (!options.ansi.empty()) {
    if (!outputs.ansi.emplace().open(options.ansi, error)) {
      std::fprintf(stderr, "vexmorine render: %s\n", error.c_str());
      return 1;
    }
    outputs.encoder = std::make_unique<CellEncoder>(
        options.colours, true, CellEncoder::picture_columns * options.cell_width, CellEncoder::picture_rows);
    outputs.encoder->set_cell_width(options.cell_width);
  }

  HeadlessPlatform platform(*feed, outputs);
  Show show;
  if (feed->has_next()) {
    show.run(platform);
  }
  if (outputs.failed) {
    std::fprintf(stderr, "vexmorine render: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  if (outputs.ansi) {
    const std::string_view ending = outputs.encoder->finish();
    outputs.ansi->write(ending.data(), ending.size());
  }
  for (std::optional<OutputFile>* output : {&outputs.cells, &outputs.ansi}) {
    if (*output && !(*output)->commit(error)) {
      std::fprintf(stderr, "vexmorine render: %s\n", error.c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "vexmorine render: %d frames written\n", outputs.frames_written);
  return 0;
}

}  // namespace vexmorine
