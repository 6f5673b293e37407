// render --fit and --plan on music made at test time: where the plan puts
// the cuts, that it is the same on every run, and that the fitted render
// lasts as long as the music.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "app/render_command.h"
#include "composer/ogg_vorbis_encoder.h"
#include "decoding/music_analyser.h"
#include "decoding/track_level_scan.h"
#include "eventually.h"
#include "headless/headless_platform.h"
#include "show/show.h"
#include "show/timeline.h"
#include "terminal_show/track_fitter.h"

namespace vexmorine {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) { return fs::path(::testing::TempDir()) / ("vexmorine_fit_" + name); }

// render's exit status, with what it printed on standard output in `printed`.
int render(std::vector<std::string> arguments, std::string* printed = nullptr) {
  arguments.insert(arguments.begin(), "render");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  const fs::path out = scratch("stdout.txt");
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
  const int status = run_render_command(static_cast<int>(argv.size()), argv.data());
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  if (printed != nullptr) {
    std::ifstream text(out);
    *printed = std::string(std::istreambuf_iterator<char>(text), {});
  }
  return status;
}

constexpr int fixture_rate = 22050;

// `seconds` of a low chord that turns into noise at `change` s, as Ogg Vorbis.
fs::path write_fixture(const std::string& name, double seconds, double change) {
  const fs::path path = scratch(name);
  const auto frames = static_cast<std::size_t>(seconds * fixture_rate);
  std::vector<float> samples(2 * frames);
  std::uint32_t noise = 1;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / fixture_rate;
    noise = noise * 1664525u + 1013904223u;
    const double value = t < change ? 0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 330 * t)
                                    : 0.3 * (noise / 2147483648.0 - 1.0);
    samples[2 * i] = samples[2 * i + 1] = static_cast<float>(value);
  }
  std::string reason;
  EXPECT_TRUE(composer::write_ogg_vorbis_file(path.string(), fixture_rate, 2, samples, reason)) << reason;
  return path;
}

struct PlannedTrack {
  std::string path;
  double length = 0;
  std::vector<double> starts, ends;
};

std::vector<PlannedTrack> read_plan(const std::string& text) {
  std::vector<PlannedTrack> tracks;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first == "track") {
      PlannedTrack track;
      int number = 0;
      fields >> number;
      EXPECT_EQ(number, static_cast<int>(tracks.size()) + 1);
      std::string rest;
      std::getline(fields, rest);
      const std::size_t space = rest.rfind(' ');
      track.path = rest.substr(1, space - 1);
      track.length = std::stod(rest.substr(space + 1));
      tracks.push_back(track);
      continue;
    }
    double start = 0, end = 0;
    fields >> start >> end;
    // Segment numbers rise; music too short for every segment skips some.
    EXPECT_GE(std::stoi(first), static_cast<int>(tracks.back().starts.size()) + 1) << line;
    tracks.back().starts.push_back(start);
    tracks.back().ends.push_back(end);
  }
  return tracks;
}

TEST(FitCommand, ThePlanCutsEachTrackAtItsChangeAndEndsWithIt) {
  const fs::path first = write_fixture("first.ogg", 60, 23.7);
  const fs::path second = write_fixture("second.ogg", 45, 31.2);
  std::string printed, again;
  ASSERT_EQ(render({"--music", first.string(), second.string(), "--fit", "--plan"}, &printed), 0);
  const std::vector<PlannedTrack> tracks = read_plan(printed);
  ASSERT_EQ(tracks.size(), 2u);
  const double changes[] = {23.7, 31.2};
  const double lengths[] = {60, 45};
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const PlannedTrack& track = tracks[t];
    EXPECT_EQ(track.path, (t == 0 ? first : second).string());
    EXPECT_NEAR(track.length, lengths[t], 0.001);
    ASSERT_EQ(track.starts.size(), static_cast<std::size_t>(segment_count));
    EXPECT_EQ(track.starts.front(), 0.0);
    // The finale ends with the track, and segments follow each other.
    EXPECT_EQ(track.ends.back(), track.length);
    double nearest = track.length;
    for (std::size_t s = 0; s < track.starts.size(); ++s) {
      EXPECT_LT(track.starts[s], track.ends[s]) << "segment " << s + 1;
      if (s > 0) {
        EXPECT_EQ(track.starts[s], track.ends[s - 1]);
      }
      if (std::fabs(track.starts[s] - changes[t]) < std::fabs(nearest - changes[t])) nearest = track.starts[s];
    }
    EXPECT_NEAR(nearest, changes[t], 0.1) << "track " << t + 1;
  }
  // The same plan on every run.
  ASSERT_EQ(render({"--music", first.string(), second.string(), "--fit", "--plan"}, &again), 0);
  EXPECT_EQ(again, printed);
}

// Fitted, the render lasts as long as the music: the frame at the end of the
// last track is the last.
TEST(FitCommand, TheFittedRenderEndsWithTheMusic) {
  const fs::path music = write_fixture("short.ogg", 30, 12.0);
  const fs::path cells = scratch("short.bin");
  ASSERT_EQ(render({"--music", music.string(), "--fit", "--fps", "2", "--cells", cells.string()}), 0);
  EXPECT_EQ(fs::file_size(cells), 61u * 12000u);
  fs::remove(cells);
}

// The frames of a show, as --cells writes them.
class CellBytes final : public FrameSink {
 public:
  bool write_frame(const FrameTime&, const std::uint8_t* chars, const std::uint16_t* attrs) override {
    bytes.insert(bytes.end(), chars, chars + 4000);
    for (int cell = 0; cell < 4000; ++cell) {
      bytes.push_back(static_cast<std::uint8_t>(attrs[cell] & 0xff));
      bytes.push_back(static_cast<std::uint8_t>(attrs[cell] >> 8));
    }
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

// The live show's fit (its TrackFitter, handed to the show before each frame
// by its FittingPlatform) draws what render --fit draws at the same times.
TEST(FitCommand, TheLiveShowsFitDrawsWhatTheRenderDraws) {
  const fs::path first = write_fixture("live_first.ogg", 24, 9.3);
  const fs::path second = write_fixture("live_second.ogg", 18, 7.1);
  const fs::path cells = scratch("live.bin");
  ASSERT_EQ(render({"--music", first.string(), second.string(), "--fit", "--fps", "5", "--cells", cells.string()}), 0);
  std::ifstream rendered_file(cells, std::ios::binary);
  const std::vector<std::uint8_t> rendered{std::istreambuf_iterator<char>(rendered_file), {}};

  MusicAnalyser analyser;
  analyser.set_level(level_start_for(find_track_level(first.string()), default_level_knob));
  std::string reason;
  ASSERT_TRUE(analyser.open({first.string(), second.string()}, reason)) << reason;
  MusicFeed feed(analyser, 5, std::nullopt);
  CellBytes drawn;
  HeadlessPlatform headless(feed, drawn);
  Show show;
  TrackFitter fitter({first.string(), second.string()});
  // A live show has the time of the first track to find the second's cuts.
  ASSERT_TRUE(testing::eventually([&fitter] { return fitter.take_found(); }));
  show.fit_to(&fitter.tracks(), true);
  FittingPlatform fitting(headless, show, fitter);
  EXPECT_EQ(show.run(fitting), ShowEnd::finished);
  EXPECT_EQ(drawn.bytes.size(), rendered.size());
  EXPECT_TRUE(drawn.bytes == rendered);
  fs::remove(cells);
}

// Music too short for the show's 17 segments: the plan has the finale alone,
// and a line says so.
TEST(FitCommand, MusicTooShortGetsTheFinaleAloneInThePlan) {
  const fs::path music = write_fixture("one_second.ogg", 1, 0.5);
  std::string printed;
  ASSERT_EQ(render({"--music", music.string(), "--fit", "--plan"}, &printed), 0);
  const std::vector<PlannedTrack> tracks = read_plan(printed);
  ASSERT_EQ(tracks.size(), 1u);
  ASSERT_EQ(tracks[0].starts.size(), 1u);
  EXPECT_EQ(tracks[0].starts[0], 0.0);
  EXPECT_NEAR(tracks[0].ends[0], 1.0, 0.001);
  EXPECT_NE(printed.find("\n17 0.000 "), std::string::npos) << printed;
}

TEST(FitCommand, ThePlanGoesWithFitAndFitWithMusic) {
  const std::vector<std::vector<std::string>> refused = {
      {"--music", "a.ogg", "--plan"},
      {"--script", "a.txt", "--fit", "--cells", "x"},
      {"--music", "a.ogg", "--fit", "--plan", "--fps", "10"},
      {"--music", "a.ogg", "--fit", "--plan", "--cells", "x"},
  };
  for (const std::vector<std::string>& arguments : refused) EXPECT_EQ(render(arguments), 2) << arguments[2];
}

}  // namespace
}  // namespace vexmorine
