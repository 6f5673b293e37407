#include "app/render_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "composer/ogg_vorbis_encoder.h"
#include "decoding/music_analyser.h"
#include "decoding/track_level_scan.h"
#include "headless/headless_platform.h"
#include "headless/render_plan.h"
#include "liveliness/liveliness.h"
#include "scratch_folder.h"

namespace vexmorine {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t frame_bytes = 12000;

int render(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "render");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return run_render_command(static_cast<int>(argv.size()), argv.data());
}

std::vector<unsigned char> read_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

fs::path scratch(const std::string& name) { return testing::scratch_folder() / name; }

// Cells whose character or attribute differ, per frame.
std::vector<int> differing_cells(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  std::vector<int> per_frame;
  for (std::size_t frame = 0; frame * frame_bytes < std::min(a.size(), b.size()); ++frame) {
    const unsigned char* x = a.data() + frame * frame_bytes;
    const unsigned char* y = b.data() + frame * frame_bytes;
    int differing = 0;
    for (int cell = 0; cell < 4000; ++cell) {
      differing +=
          x[cell] != y[cell] || x[4000 + 2 * cell] != y[4000 + 2 * cell] || x[4001 + 2 * cell] != y[4001 + 2 * cell];
    }
    per_frame.push_back(differing);
  }
  return per_frame;
}

class GoldenRender : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenRender, MatchesTheReferenceFrames) {
  const fs::path golden = fs::path(VEXMORINE_GOLDEN_DIR) / GetParam();
  const fs::path cells = scratch(std::string(GetParam()) + ".bin");
  ASSERT_EQ(render({"--script", golden.string() + ".txt", "--cells", cells.string()}), 0);

  const std::vector<unsigned char> expected = read_bytes(golden.string() + ".bin");
  const std::vector<unsigned char> actual = read_bytes(cells);
  ASSERT_EQ(actual.size(), expected.size());
  const std::vector<int> per_frame = differing_cells(actual, expected);
  for (std::size_t frame = 0; frame < per_frame.size(); ++frame) {
    // A cell on a grid step or a triangle edge may round the other way.
    EXPECT_LE(per_frame[frame], 4) << "frame " << frame;
  }
  fs::remove(cells);
}

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenRender, ::testing::Values("early", "sweep", "finale"),
                         [](const auto& case_info) { return std::string(case_info.param); });

TEST(RenderCommand, MalformedScriptFailsWithoutLeavingOutput) {
  const fs::path script = scratch("bad.txt");
  const fs::path cells = scratch("bad.bin");
  std::ofstream(script) << "0 0 0 0 0 0 0 0 0 0 0 0\n0.5 1 2 3\n";
  fs::remove(cells);
  EXPECT_EQ(render({"--script", script.string(), "--cells", cells.string()}), 1);
  EXPECT_FALSE(fs::exists(cells));
  EXPECT_FALSE(fs::exists(cells.string() + ".partial"));
}

// Exit codes: 2 for what is wrong on the command line, 1 for every other
// error (faults 3 and 10 among them), 0 only when frames were written.
TEST(RenderCommand, ExitCodes) {
  const fs::path script = scratch("exit.txt");
  std::ofstream(script) << "0 0 0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0 0 0\n";
  const fs::path empty = scratch("empty.txt");
  std::ofstream(empty) << "# nothing\n";
  const fs::path negative = scratch("negative.txt");
  std::ofstream(negative) << "-3 0 0 0 0 0 0 0 0 0 0 0\n-2 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0\n";
  const fs::path directory = scratch("a_directory");
  fs::create_directories(directory);
  const std::string out = scratch("exit.bin").string();
  const std::string music = scratch("exit_music.ogg").string();  // never read: refused before
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
  };
  const Case cases[] = {
      {{"--cells", "x"}, 2},
      {{"--script", "a", "--music", "b", "--cells", "x"}, 2},
      {{"--script", "a"}, 2},
      {{"--music", "a", "--cells", "x"}, 2},
      {{"--music", "a", "--fps", "-3", "--cells", "x"}, 2},
      {{"--script", script.string(), "--cells"}, 2},
      {{"--version"}, 0},
      {{"--help"}, 0},
      // --fps is bounded (fault 3): no endless render, no frame at time 0 forever.
      {{"--music", music, "--fps", "1e308", "--to", "1", "--cells", out}, 2},
      {{"--music", music, "--fps", "100000", "--cells", out}, 2},
      {{"--music", music, "--fps", "1000.001", "--cells", out}, 2},
      {{"--music", music, "--fps", "1e-300", "--cells", out}, 2},
      {{"--music", music, "--fps", "inf", "--cells", out}, 2},
      // Decimal numbers only.
      {{"--music", music, "--fps", "0x10", "--cells", out}, 2},
      {{"--music", music, "--fps", " 10", "--cells", out}, 2},
      {{"--script", script.string(), "--png", "-"}, 2},
      {{"--script", script.string(), "--video", out + ".mp4", "--quality", "sharp"}, 2},
      {{"--script", script.string(), "--video", out + ".mp4", "--quality", "share"}, 0},
      {{"--music", music, "--fps", "10", "--from", "2", "--to", "1", "--cells", out}, 2},
      {{"--music", music, "--fps", "10", "--from", "1e999", "--cells", out}, 2},
      {{"--script", script.string(), "--cells", out, "--colors", "16"}, 2},
      {{"--script", script.string(), "--cells", out, "--cell-width", "2"}, 2},
      {{"--script", script.string(), "--ansi", out, "--cell-width", "3"}, 2},
      {{"--script", script.string(), "--ansi", out, "--cell-width", "2"}, 0},
      {{"--script", script.string(), "--cells", out, "--bogus", "1"}, 2},
      {{"--script", "/nonexistent/script", "--cells", out}, 1},
      {{"--script", directory.string(), "--cells", out}, 1},
      {{"--script", empty.string(), "--cells", out}, 1},
      // Negative times are an error, not frames dropped in silence (fault 7).
      {{"--script", negative.string(), "--cells", out}, 1},
      // One endless line (fault 8): refused at the line-length limit.
      {{"--script", "/dev/zero", "--cells", out}, 1},
      {{"--music", scratch("missing.ogg").string(), "--fps", "10", "--cells", out}, 1},
      // --listen records in real time: its length is given, and it takes
      // no other input and no --from or --at.
      {{"--listen", "--cells", out}, 2},
      {{"--listen", "--music", music, "--fps", "10", "--to", "1", "--cells", out}, 2},
      {{"--listen", "1", "--script", script.string(), "--to", "1", "--cells", out}, 2},
      {{"--listen", "--to", "1", "--from", "0.5", "--cells", out}, 2},
      {{"--listen", "--to", "1", "--fps", "0", "--cells", out}, 2},
  };
  for (const Case& c : cases) {
    fs::remove(out);
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    EXPECT_EQ(render(c.arguments), c.exit_code) << shown;
    // A failed render leaves no output behind.
    EXPECT_TRUE(c.exit_code == 0 || !fs::exists(out)) << shown;
  }
}

// A script on standard input ("-"), and one too long to render, refused
// before any frame is drawn.
TEST(RenderCommand, ScriptFromStandardInputAndTheFrameLimit) {
  const fs::path script = scratch("stdin.txt");
  std::ofstream(script) << "0 0 0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0 0 0\n";
  const fs::path out = scratch("stdin.bin");
  const int saved = ::dup(STDIN_FILENO);
  const int file = ::open(script.c_str(), O_RDONLY);
  ::dup2(file, STDIN_FILENO);
  ::close(file);
  EXPECT_EQ(render({"--script", "-", "--cells", out.string()}), 0);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_EQ(fs::file_size(out), 2U * 12000);

  const fs::path endless = scratch("too_many.txt");
  {
    std::ofstream lines(endless);
    for (std::uint64_t frame = 0; frame <= max_render_frames; ++frame) lines << "0 0 0 0 0 0 0 0 0 0 0 0\n";
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(render({"--script", endless.string(), "--cells", out.string()}), 1);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("more than 500000 frames before the end of the show"), std::string::npos) << message;
  fs::remove(endless);
}

// A mistyped option is told in one line that points to the help, not with
// the whole help; a still says which file it wrote and which frame.
TEST(RenderCommand, MessagesAreOneLineEach) {
  const fs::path script = scratch("message.txt");
  std::ofstream(script) << "0 0 0 0 0 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0 0 0 0 0\n";
  const fs::path still = scratch("message.png");
  struct Case {
    std::string command;
    int exit_code;
    std::string message;
  };
  const Case cases[] = {
      {"--bogus", 2, "vexmorine: unknown option '--bogus' (see vexmorine --help)\n"},
      {"render --script " + script.string() + " --cells /dev/null --bogus", 2,
       "vexmorine render: unknown option '--bogus' (see vexmorine render --help)\n"},
      {"render --script " + script.string() + " --png " + still.string() + " --at 1.5", 0,
       "vexmorine render: " + still.string() + " written: the frame at 1.000 s\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string command = std::string(VEXMORINE_BINARY) + " " + c.command + " 2>&1 >/dev/null";
    FILE* output = ::popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string message;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;) message.append(buffer, got);
    const int status = ::pclose(output);
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    EXPECT_EQ(message, c.message);
  }
}

// Fault 9: script bytes reach the terminal escaped and cut, the file named.
TEST(RenderCommand, MessagesShowScriptBytesEscaped) {
  const fs::path script = scratch("escapes.txt");
  std::ofstream(script, std::ios::binary)
      << "0 0 0 0 0 0 0 0 0 0 0 \x1b]0;title\x07" << std::string(1, '\0') << "x" << std::string(3000, 'y') << "\n";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(render({"--script", script.string(), "--cells", scratch("escapes.bin").string()}), 1);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
  EXPECT_EQ(message.find('\x07'), std::string::npos) << message;
  EXPECT_NE(message.find(script.string() + ": line 1: '\\x1b]0;title\\x07\\0xyyy"), std::string::npos) << message;
  EXPECT_LT(message.size(), 300u) << message;
}

// Fault 10: numbers that strtod rounds to a subnormal or to 0 are numbers.
TEST(RenderCommand, TinyNumbersAreNumbers) {
  const fs::path script = scratch("tiny.txt");
  std::ofstream(script) << "1e-320 4.9e-324 0 0 0 0 0 0 0 0 0 1e-400\n";
  const fs::path cells = scratch("tiny.bin");
  EXPECT_EQ(render({"--script", script.string(), "--cells", cells.string()}), 0);
  EXPECT_EQ(fs::file_size(cells), frame_bytes);
}

// Faults 5 and 6: values far outside what the show expects render without
// undefined behaviour (the sanitizer pass of CI runs this with
// float-cast-overflow checks) and give the frames of their clamped values.
TEST(RenderCommand, ExtremeValuesRenderAsTheirClampedValues) {
  // 31 frames of huge values (once enough to overflow beat_level), then one
  // frame at each extreme time: the first frame at or past the show's end is
  // its last, so each time gets a script of its own.
  const char* times[] = {"1e-320", "300", "4294.967295", "4295000", "1e7", "3.4e38"};
  for (const char* time : times) {
    const fs::path extreme = scratch("extreme.txt");
    const fs::path clamped = scratch("clamped.txt");
    {
      std::ofstream out(extreme);
      std::ofstream same(clamped);
      for (int line = 0; line < 31; ++line) {
        out << "0 1e39 -1e39 1e300 5 1e38 1e38 -0 4.9e-324 1e38 1e38 1e-400\n";
        same << "0 1 0 1 1 1 1 0 0 1 1 0\n";
      }
      out << time << " 1e39 -1e39 1e300 5 1e38 1e38 -0 4.9e-324 1e38 1e38 1e-400\n";
      same << time << " 1 0 1 1 1 1 0 0 1 1 0\n";
    }
    const fs::path a = scratch("extreme.bin");
    const fs::path b = scratch("clamped.bin");
    ASSERT_EQ(render({"--script", extreme.string(), "--cells", a.string(), "--ansi", scratch("extreme.ans").string()}),
              0)
        << time;
    ASSERT_EQ(render({"--script", clamped.string(), "--cells", b.string()}), 0) << time;
    EXPECT_EQ(fs::file_size(a), 32 * frame_bytes) << time;
    EXPECT_TRUE(read_bytes(a) == read_bytes(b)) << time;
  }
}

TEST(RenderCommand, FramesAfterTheEndAreIgnored) {
  const fs::path script = scratch("end.txt");
  const fs::path cells = scratch("end.bin");
  std::ofstream(script) << "0 0 0 0 0 0 0 0 0 0 0 0\n471 0 0 0 0 0 0 0 0 0 0 0\n472 0 0 0 0 0 0 0 0 0 0 0\n";
  ASSERT_EQ(render({"--script", script.string(), "--cells", cells.string()}), 0);
  EXPECT_EQ(fs::file_size(cells), 2 * frame_bytes);
}

TEST(RenderCommand, AnsiRecordingGoesThroughTheTerminalEncoder) {
  const fs::path golden = fs::path(VEXMORINE_GOLDEN_DIR) / "early.txt";
  const fs::path truecolor = scratch("early.ans");
  const fs::path sixteen = scratch("early16.ans");
  ASSERT_EQ(render({"--script", golden.string(), "--ansi", truecolor.string()}), 0);
  ASSERT_EQ(render({"--script", golden.string(), "--ansi", sixteen.string(), "--colors", "16"}), 0);
  const std::vector<unsigned char> text = read_bytes(truecolor);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0], 0x1B);
  const std::string as_text(text.begin(), text.end());
  EXPECT_NE(as_text.find("38;2;"), std::string::npos);
  // The 16-colour path names colours by number only.
  const std::vector<unsigned char> short_text = read_bytes(sixteen);
  EXPECT_EQ(std::string(short_text.begin(), short_text.end()).find("38;2;"), std::string::npos);
  EXPECT_EQ(render({"--script", golden.string(), "--ansi", sixteen.string(), "--colors", "256"}), 2);
}

// Two seconds of a beating chord around bins 4 to 10, so that the picture and
// the beat both move.
fs::path write_music_fixture() {
  const fs::path path = scratch("music.ogg");
  const int rate = 44100;
  std::vector<float> samples(2 * 2 * rate);
  for (int i = 0; i < 2 * rate; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double pulse = 0.5 + 0.5 * std::cos(2 * 3.141592653589793 * 2 * t);
    const double chord = 0.3 * std::sin(2 * 3.141592653589793 * 215.3 * t) +
                         0.2 * pulse * std::sin(2 * 3.141592653589793 * 172.3 * t) +
                         0.2 * std::sin(2 * 3.141592653589793 * 258.4 * t);
    samples[2 * i] = samples[2 * i + 1] = static_cast<float>(chord);
  }
  std::string reason;
  EXPECT_TRUE(composer::write_ogg_vorbis_file(path.string(), rate, 2, samples, reason)) << reason;
  return path;
}

// A frame of a script made from music: its show time, and the moment of
// the music whose spectrum it shows.
struct AnalysedFrame {
  float show_time;
  double music_seconds;
};

// A frame script of `frames`, each with the spectrum `analyser` gives at
// its moment of the music, to the precision of a float.
void write_analysed_script(const fs::path& path, MusicAnalyser& analyser, const std::vector<AnalysedFrame>& frames) {
  std::ofstream out(path);
  for (const AnalysedFrame& frame : frames) {
    const Spectrum& spectrum = analyser.spectrum_at(frame.music_seconds);
    char line[400];
    int length = std::snprintf(line, sizeof line, "%.9g", frame.show_time);
    for (int bin = 0; bin <= 10; ++bin) {
      length += std::snprintf(line + length, sizeof line - length, " %.9g", spectrum[bin]);
    }
    out << line << "\n";
  }
}

// The perceived brightness summed over all frames (liveliness.h).
double brightness(const std::vector<unsigned char>& frames) {
  double sum = 0.0;
  std::vector<std::uint16_t> attributes(4000);
  for (std::size_t frame = 0; frame + frame_bytes <= frames.size(); frame += frame_bytes) {
    for (std::size_t cell = 0; cell < 4000; ++cell) {
      attributes[cell] = static_cast<std::uint16_t>(frames[frame + 4000 + 2 * cell]);
    }
    sum += liveliness::look_of_frame(std::span(frames).subspan(frame, 4000), attributes).lum;
  }
  return sum;
}

// Each step of --level gives a picture at least as bright as the step
// below, over a dense mix like a mastered one: 48 partials spread over the
// bins the show reads, weaker with frequency, each swelling at its own pace.
TEST(RenderCommand, EachLevelStepIsAtLeastAsBright) {
  const fs::path music = scratch("partials.ogg");
  const int rate = 44100;
  std::vector<float> samples(2 * 4 * rate);
  std::uint32_t seed = 1;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  struct Partial {
    double frequency, phase, swell_rate, swell_phase;
  };
  std::vector<Partial> partials(48);
  for (Partial& partial : partials) partial = {120.0 + 360.0 * next(), 6.3 * next(), 0.3 + 2.0 * next(), 6.3 * next()};
  for (int i = 0; i < 4 * rate; ++i) {
    const double t = static_cast<double>(i) / rate;
    double sum = 0.0;
    for (const Partial& p : partials) {
      const double swell = 0.5 + 0.5 * std::sin(2 * 3.141592653589793 * p.swell_rate * t + p.swell_phase);
      sum += 0.02 * swell * (150.0 / p.frequency) * std::sin(2 * 3.141592653589793 * p.frequency * t + p.phase);
    }
    samples[2 * i] = samples[2 * i + 1] = static_cast<float>(sum);
  }
  std::string reason;
  ASSERT_TRUE(composer::write_ogg_vorbis_file(music.string(), rate, 2, samples, reason)) << reason;
  double previous = -1.0;
  double lowest = 0.0;
  for (int level = lowest_level_knob; level <= highest_level_knob; ++level) {
    const fs::path cells = scratch("level.bin");
    ASSERT_EQ(render({"--music", music.string(), "--fps", "20", "--to", "3.9", "--level", std::to_string(level),
                      "--cells", cells.string()}),
              0);
    const double bright = brightness(read_bytes(cells));
    EXPECT_GE(bright, previous) << "--level " << level;
    if (level == lowest_level_knob) lowest = bright;
    previous = bright;
  }
  EXPECT_GT(previous, lowest);
}

TEST(RenderCommand, MusicRenderEqualsAScriptOfTheAnalysedSpectrum) {
  const fs::path music = write_music_fixture();
  const fs::path from_music = scratch("music.bin");
  ASSERT_EQ(render({"--music", music.string(), "--fps", "10", "--to", "1.5", "--cells", from_music.string()}), 0);

  // The same frames as a script, with the spectrum that the analyser gives.
  MusicAnalyser analyser;
  analyser.set_level({find_track_level(music.string()).gain_db, default_level_knob});
  std::string reason;
  ASSERT_TRUE(analyser.open(music.string(), reason)) << reason;
  const fs::path script = scratch("music.txt");
  std::vector<AnalysedFrame> frames;
  for (int frame = 0; frame <= 15; ++frame) {
    const float time = static_cast<float>(frame / 10.0);
    frames.push_back({time, time});
  }
  write_analysed_script(script, analyser, frames);
  const fs::path from_script = scratch("script.bin");
  ASSERT_EQ(render({"--script", script.string(), "--cells", from_script.string()}), 0);

  const std::vector<unsigned char> music_frames = read_bytes(from_music);
  EXPECT_EQ(music_frames.size(), 16 * frame_bytes);
  EXPECT_TRUE(music_frames == read_bytes(from_script));
  // The music lights the picture: the last frame is not all black cells.
  const std::size_t last = 15 * frame_bytes;
  EXPECT_GT(std::count_if(music_frames.begin() + last, music_frames.begin() + last + 4000,
                          [](unsigned char c) { return c != ' '; }),
            100);

  // --from and --to choose the written frames, as floats like frame times.
  const fs::path window = scratch("window.bin");
  ASSERT_EQ(
      render({"--music", music.string(), "--fps", "10", "--from", "0.7", "--to", "0.9", "--cells", window.string()}),
      0);
  const std::vector<unsigned char> window_frames = read_bytes(window);
  ASSERT_EQ(window_frames.size(), 3 * frame_bytes);
  EXPECT_TRUE(std::equal(window_frames.begin(), window_frames.end(), music_frames.begin() + 7 * frame_bytes));

  EXPECT_EQ(render({"--music", scratch("missing.ogg").string(), "--fps", "10", "--cells", window.string()}), 1);
}

// Music longer than the show plays to its end, the show starting again as
// the live show does; shorter music, and music that ends within a few
// seconds after the show, ends with the show. The frames of a later lap are
// the show from its start, with the music where it has come to.
TEST(RenderCommand, MusicLongerThanTheShowPlaysToItsEnd) {
  // Twelve seconds of a chord, over and over (40 times: 480 s), and two
  // seconds of another for a tail.
  const std::string chord = VEXMORINE_TEST_MUSIC_DIR "/beating_chord.ogg";
  const std::string tail = write_music_fixture().string();
  const auto music = [&chord](int copies, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{"--music"};
    arguments.insert(arguments.end(), static_cast<std::size_t>(copies), chord);
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  };
  struct Case {
    const char* name;
    std::vector<std::string> music;
    std::vector<std::string> window;
    std::size_t frames;  // at 0.5 frames a second
  };
  const Case cases[] = {
      // 0 to 480 s: the music's end, past the show's.
      {"longer", music(40), {}, 241},
      // 0 to 472 s: the first frame at or past the show's end ends it.
      {"shorter", music(30), {}, 237},
      // 472 s of music: 1 s of tail ends with the show.
      {"a tail", music(39, {tail, tail}), {}, 237},
      {"to", music(40), {"--to", "100"}, 51},
      // The second lap's first three frames: show times 0, 2 and 4 s.
      {"from past the show's end", music(40), {"--from", "474", "--to", "478"}, 3},
  };
  const fs::path cells = scratch("long.bin");
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.music;
    arguments.insert(arguments.end(), c.window.begin(), c.window.end());
    arguments.insert(arguments.end(), {"--fps", "0.5", "--cells", cells.string()});
    ASSERT_EQ(render(arguments), 0) << c.name;
    EXPECT_EQ(read_bytes(cells).size(), c.frames * frame_bytes) << c.name;
  }
  const std::vector<unsigned char> second_lap = read_bytes(cells);

  // The same frames as a script from show time 0, with the spectrum of the
  // music at 474, 476 and 478 s.
  MusicAnalyser analyser;
  analyser.set_level(level_start_for(find_track_level(chord), default_level_knob));
  std::string reason;
  ASSERT_TRUE(analyser.open(std::vector<std::string>(40, chord), reason)) << reason;
  const fs::path script = scratch("long.txt");
  write_analysed_script(script, analyser, {{0, 474}, {2, 476}, {4, 478}});
  const fs::path from_script = scratch("long_script.bin");
  ASSERT_EQ(render({"--script", script.string(), "--cells", from_script.string()}), 0);
  EXPECT_TRUE(second_lap == read_bytes(from_script));

  // 540 s at 1000 frames a second is past a render's frame limit: refused
  // before any frame, not at the limit.
  fs::remove(cells);
  std::vector<std::string> too_many = music(45);
  too_many.insert(too_many.end(), {"--fps", "1000", "--cells", cells.string()});
  EXPECT_EQ(render(too_many), 1);
  EXPECT_FALSE(fs::exists(cells));
}

// A folder of pictures is numbered from its first picture, whatever --from
// left out, so that the usual pattern (frame_%06d.png, from 0) reads it all;
// the render prints the command that does.
TEST(RenderCommand, PicturesAreNumberedFromTheFirstWritten) {
  const fs::path music = write_music_fixture();
  const fs::path folder = scratch("numbered");
  fs::remove_all(folder);
  // What the render says, through a file in place of standard error.
  const fs::path said = scratch("numbered.txt");
  std::fflush(stderr);
  const int saved_stderr = ::dup(STDERR_FILENO);
  const int said_file = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(said_file, 0);
  ::dup2(said_file, STDERR_FILENO);
  const int status = render({"--music", music.string(), "--fps", "10", "--from", "0:00.7", "--to", "0.9", "--png",
                             folder.string(), "--scale", "1"});
  std::fflush(stderr);
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  ::close(said_file);
  ASSERT_EQ(status, 0);
  const std::vector<unsigned char> said_bytes = read_bytes(said);
  EXPECT_NE(std::string(said_bytes.begin(), said_bytes.end())
                .find("ffmpeg -framerate 10 -i " + folder.string() + "/frame_%06d.png out.mp4\n"),
            std::string::npos);
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame_000000.png", "frame_000001.png", "frame_000002.png"}));
}

// One picture from the music needs no frame rate: the frames before it are
// rendered at the still's default rate.
TEST(RenderCommand, AStillFromMusicNeedsNoFrameRate) {
  const fs::path music = write_music_fixture();
  const fs::path still = scratch("still.png"), still_at_rate = scratch("still_at_rate.png");
  ASSERT_EQ(render({"--music", music.string(), "--png", still.string(), "--at", "1.2"}), 0);
  ASSERT_EQ(render({"--music", music.string(), "--png", still_at_rate.string(), "--at", "1.2", "--fps",
                    std::to_string(default_still_fps)}),
            0);
  EXPECT_FALSE(read_bytes(still).empty());
  EXPECT_TRUE(read_bytes(still) == read_bytes(still_at_rate));
}

}  // namespace
}  // namespace vexmorine
