#include "app/render_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/music_analyser.h"
#include "audio/track_level.h"
#include "composer/ogg_vorbis_encoder.h"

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

fs::path scratch(const std::string& name) { return fs::path(::testing::TempDir()) / ("vexmorine_" + name); }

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

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenRender, ::testing::Values("early", "sweep", "finale"));

TEST(RenderCommand, MalformedScriptFailsWithoutLeavingOutput) {
  const fs::path script = scratch("bad.txt");
  const fs::path cells = scratch("bad.bin");
  std::ofstream(script) << "0 0 0 0 0 0 0 0 0 0 0 0\n0.5 1 2 3\n";
  fs::remove(cells);
  EXPECT_EQ(render({"--script", script.string(), "--cells", cells.string()}), 2);
  EXPECT_FALSE(fs::exists(cells));
  EXPECT_FALSE(fs::exists(cells.string() + ".partial"));
}

TEST(RenderCommand, BadArgumentsAreUsageErrors) {
  EXPECT_EQ(render({"--cells", "x"}), 2);
  EXPECT_EQ(render({"--script", "a", "--music", "b", "--cells", "x"}), 2);
  EXPECT_EQ(render({"--script", "a"}), 2);
  EXPECT_EQ(render({"--music", "a", "--cells", "x"}), 2);
  EXPECT_EQ(render({"--music", "a", "--fps", "-3", "--cells", "x"}), 2);
  EXPECT_EQ(render({"--script", "/nonexistent/script", "--cells", "x"}), 1);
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

TEST(RenderCommand, MusicRenderEqualsAScriptOfTheAnalysedSpectrum) {
  const fs::path music = write_music_fixture();
  const fs::path from_music = scratch("music.bin");
  ASSERT_EQ(render({"--music", music.string(), "--fps", "10", "--to", "1.5", "--cells", from_music.string()}), 0);

  // The same frames as a script, with the spectrum that the analyser gives.
  MusicAnalyser analyser;
  std::string reason;
  ASSERT_TRUE(analyser.open(music.string(), reason)) << reason;
  analyser.set_spectrum_gain(spectrum_gain(find_track_level(music.string()), 0.0));
  const fs::path script = scratch("music.txt");
  {
    std::ofstream out(script);
    for (int frame = 0; frame <= 15; ++frame) {
      const float time = static_cast<float>(frame / 10.0);
      const Spectrum& spectrum = analyser.spectrum_at(time);
      char line[400];
      int length = std::snprintf(line, sizeof line, "%.9g", time);
      for (int bin = 0; bin <= 10; ++bin) {
        length += std::snprintf(line + length, sizeof line - length, " %.9g", spectrum[bin]);
      }
      out << line << "\n";
    }
  }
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

}  // namespace
}  // namespace vexmorine
