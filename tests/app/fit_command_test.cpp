// render --fit and --plan on music made at test time: where the plan puts
// the cuts, that it is the same on every run, that the fitted render lasts
// as long as the music, that its times count in the fitted show (s:N, --at
// up to the music's end), and that the live show's --loop --fit stays in
// step with the music round after round.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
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
#include "show/fitted_timeline.h"
#include "show/show.h"
#include "show/timeline.h"
#include "terminal_show/terminal_platform.h"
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
// by run_fitted) draws what render --fit draws at the same times.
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
  EXPECT_EQ(run_fitted(show, headless, fitter), ShowEnd::finished);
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

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A moment written s:N, under --fit, against the same moment written as the
// seconds where the plan starts segment N.
struct FittedMomentCase {
  const char* name;
  const char* option;  // --from, --to or --at
  int segment;         // 1 to 17
};

class FittedMoment : public ::testing::TestWithParam<FittedMomentCase> {};

// The render of s:N is, to the byte, the render at the plan's start of
// segment N: the designed starts of segments 5 to 17 lie past this music's
// end, so a render that counted in the designed timeline would differ.
TEST_P(FittedMoment, SegmentLandsOnThePlansCut) {
  const FittedMomentCase& c = GetParam();
  const fs::path music = write_fixture("moments.ogg", 30, 12.0);
  std::string printed;
  ASSERT_EQ(render({"--music", music.string(), "--fit", "--plan"}, &printed), 0);
  const std::vector<PlannedTrack> plan = read_plan(printed);
  ASSERT_EQ(plan.size(), 1u);
  ASSERT_EQ(plan[0].starts.size(), static_cast<std::size_t>(segment_count));
  char planned[32];
  std::snprintf(planned, sizeof planned, "%.3f", plan[0].starts[static_cast<std::size_t>(c.segment - 1)]);
  ASSERT_LT(std::stod(planned), segment_start(c.segment - 1)) << "the fitted cut must differ from the designed one";

  const bool still = std::string(c.option) == "--at";
  std::vector<fs::path> outputs;
  for (const std::string& moment : {"s:" + std::to_string(c.segment), std::string(planned)}) {
    outputs.push_back(
        scratch(std::string(c.name) + (outputs.empty() ? "_segment" : "_seconds") + (still ? ".png" : ".bin")));
    ASSERT_EQ(render({"--music", music.string(), "--fit", "--fps", "10", c.option, moment, still ? "--png" : "--cells",
                      outputs.back().string()}),
              0)
        << c.option << " " << moment;
  }
  const std::vector<std::uint8_t> by_segment = file_bytes(outputs[0]), by_seconds = file_bytes(outputs[1]);
  EXPECT_FALSE(by_segment.empty());
  EXPECT_TRUE(by_segment == by_seconds) << by_segment.size() << " bytes against " << by_seconds.size();
  for (const fs::path& output : outputs) fs::remove(output);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, FittedMoment,
    ::testing::Values(FittedMomentCase{"from_segment_6", "--from", 6}, FittedMomentCase{"to_segment_12", "--to", 12},
                      FittedMomentCase{"at_segment_9", "--at", 9}, FittedMomentCase{"at_the_finale", "--at", 17}),
    [](const ::testing::TestParamInfo<FittedMomentCase>& param_info) { return std::string(param_info.param.name); });

// Fitted music longer than the show: a still lies anywhere up to the
// music's end, and past it is an error with nothing written. Unfitted, a
// still stays within the show.
TEST(FitCommand, AStillReachesTheFittedMusicsEnd) {
  const fs::path track = write_fixture("long_list.ogg", 18, 7.0);
  // 27 plays of 18 s: 486 s, past the show's 471 s.
  std::vector<std::string> arguments = {"--music"};
  for (int play = 0; play < 27; ++play) arguments.push_back(track.string());
  const fs::path still = scratch("past_the_show.png");
  const auto with = [&arguments, &still](std::vector<std::string> more) {
    std::vector<std::string> all = arguments;
    all.insert(all.end(), more.begin(), more.end());
    all.insert(all.end(), {"--fps", "1", "--png", still.string()});
    return all;
  };
  EXPECT_EQ(render(with({"--fit", "--at", "480"})), 0);
  EXPECT_TRUE(fs::is_regular_file(still));
  fs::remove(still);
  EXPECT_EQ(render(with({"--fit", "--at", "490"})), 1);
  EXPECT_FALSE(fs::exists(still));
  EXPECT_EQ(render(with({"--at", "480"})), 2);
  EXPECT_FALSE(fs::exists(still));
}

// The live show's clock under --loop --fit, on a simulated millisecond
// clock: a frame every frame_milliseconds, the music heard exactly where
// the clock says, going on round after round as the player plays its list
// over again (MusicPlayer::heard_seconds is not wrapped). The show time
// comes from ShowSteering, as TerminalPlatform reads it. Each frame keeps
// the music's time, its show time, and the segment that drew it.
class LoopingPlatform final : public ShowPlatform {
 public:
  static constexpr std::uint32_t frame_milliseconds = 70;
  struct Drawn {
    double music = 0;
    float show_time = 0;
    float run = 0;     // the run's start time, as the Show read it
    int segment = -1;  // -1: not known
  };

  LoopingPlatform(const Show& show, double round) : show_(show), steering_(default_level_knob, 0) {
    steering_.set_round_seconds(round);
  }
  std::uint32_t read_clock() override { return steering_.clock(now_); }
  float read_show_time(float start) override {
    const double heard = (now_ - music_start_) / 1000.0;
    const float time = steering_.show_time(start, now_, heard);
    drawn.push_back({heard, time, start});
    return time;
  }
  const Spectrum& read_spectrum() override { return spectrum_; }
  // The Show's next segment, read while a frame is presented, is the one
  // that drew the frame before in the same run.
  PresentResult present_cells(const std::uint8_t*, const std::uint16_t*) override {
    if (drawn.size() >= 2 && drawn[drawn.size() - 2].run == drawn.back().run) {
      drawn[drawn.size() - 2].segment = show_.next_segment();
    }
    now_ += frame_milliseconds;
    return PresentResult::keep_going;
  }
  int read_key() override { return -1; }
  void set_title(const char*) override {}

  std::vector<Drawn> drawn;

 private:
  const Show& show_;
  ShowSteering steering_;
  std::uint32_t now_ = 1000;
  std::uint32_t music_start_ = 1000;
  Spectrum spectrum_{};
};

// Over three rounds of an 18 s track, every frame away from a cut is drawn
// by the segment the plan puts at the music's place in its round, at that
// place to the millisecond: the picture does not fall behind the music by
// the frame that ends each round.
TEST(FitCommand, TheLoopedFittedShowStaysInStepOverThreeRounds) {
  const fs::path music = write_fixture("loop.ogg", 18, 7.3);
  TrackFitter fitter({music.string()});
  ASSERT_TRUE(fitter.take_found());
  ASSERT_EQ(fitter.tracks().size(), 1u);
  const FittedTrack& plan = fitter.tracks()[0];
  const double round = fitted_length(fitter.tracks());
  Show show;
  LoopingPlatform platform(show, round);
  // As the live show loops: the fitted show again each time it finishes.
  constexpr int rounds = 3;
  for (int run = 0; run < rounds; ++run) ASSERT_EQ(run_fitted(show, platform, fitter), ShowEnd::finished);

  // Frames this far from a cut may be drawn by either segment (the show
  // decides with the frame before's time).
  const double margin = 3 * LoopingPlatform::frame_milliseconds / 1000.0;
  std::array<int, rounds> checked{};
  for (const LoopingPlatform::Drawn& frame : platform.drawn) {
    const int in_round = static_cast<int>(std::floor(frame.music / round));
    if (in_round >= rounds || frame.segment < 0) continue;
    const double place = frame.music - in_round * round;
    EXPECT_NEAR(frame.show_time, place, 0.002) << "round " << in_round + 1 << ", music at " << frame.music << " s";
    for (int segment = 0; segment < segment_count; ++segment) {
      const double start = plan.cuts[static_cast<std::size_t>(segment)];
      const double end = plan.cuts[static_cast<std::size_t>(segment + 1)];
      if (place < start + margin || place > end - margin) continue;
      EXPECT_EQ(frame.segment, segment) << "round " << in_round + 1 << ", music at " << frame.music << " s";
      ++checked[static_cast<std::size_t>(in_round)];
    }
  }
  for (int run = 0; run < rounds; ++run) EXPECT_GT(checked[static_cast<std::size_t>(run)], 150) << "round " << run + 1;
}

}  // namespace
}  // namespace vexmorine
