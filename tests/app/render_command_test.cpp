#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/render_command.h"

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
      differing += x[cell] != y[cell] || x[4000 + 2 * cell] != y[4000 + 2 * cell] ||
                   x[4001 + 2 * cell] != y[4001 + 2 * cell];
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

}  // namespace
}  // namespace vexmorine
