// The flash check as render tells it: the verdict after a render of frames
// or a video, --check-flashes alone, --check of a video file, and the CSV of
// --flash-csv. The pictures are frame scripts that light the whole picture
// and put it out again: five times a second (a strobe, over the threshold)
// or never (steady, below it). The show's tint takes bins 4 to 6 as light
// and bins 7, 9 and 10 as its shade, so those stay at 0.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/render_command.h"
#include "scratch_folder.h"

namespace vexmorine {
namespace {

// Three seconds of frames at 30 a second; the picture lit when `lit` says.
template <class Lit>
std::string script(Lit lit) {
  std::ostringstream text;
  for (int frame = 0; frame < 90; ++frame) {
    const char* value = lit(frame) ? "1" : "0";
    text << frame / 30.0;
    for (int bin = 0; bin < 7; ++bin) text << ' ' << value;
    text << " 0 0 0 0\n";
  }
  return text.str();
}

// Lit for 0.1 s, dark for 0.1 s: five flashes a second.
const std::string strobe = script([](int frame) { return frame / 3 % 2 == 0; });
const std::string steady = script([](int) { return true; });

struct RenderRun {
  int status = -1;
  std::string out, errors;
};

RenderRun render(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "render");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  RenderRun run;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  run.status = run_render_command(static_cast<int>(argv.size()), argv.data());
  run.errors = ::testing::internal::GetCapturedStderr();
  run.out = ::testing::internal::GetCapturedStdout();
  return run;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

struct FlashCase {
  const char* name;
  const std::string* script;
  bool flashes;
};

const FlashCase flash_cases[] = {{"strobe", &strobe, true}, {"steady", &steady, false}};

class RenderFlashes : public ::testing::TestWithParam<FlashCase> {
 protected:
  void SetUp() override { std::ofstream(at("script.txt")) << *GetParam().script; }
  std::string at(const char* name) const { return (scratch.path() / name).string(); }

  testing::ScratchFolder scratch;
};

// Over the threshold: 4 failing seconds (the last frame makes a fourth
// second, as the video shows it once more), the worst at 0:01.
constexpr const char* failing_verdict = "flashes: 4 s over the threshold";
constexpr const char* passing_verdict = "flashes: no second over the threshold";

TEST_P(RenderFlashes, VideoRenderEndsWithTheVerdict) {
  const RenderRun run = render({"--script", at("script.txt"), "--video", at("show.mp4"), "--scale", "1"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string verdict = GetParam().flashes ? failing_verdict : passing_verdict;
  EXPECT_NE(run.errors.find("vexmorine render: " + verdict), std::string::npos) << run.errors;
  if (GetParam().flashes) {
    EXPECT_NE(run.errors.find("worst at 0:01"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("; --calm makes a video without\n"), std::string::npos) << run.errors;
  }
  // Made by render, checked as any video file: the same verdict.
  const RenderRun check = render({"--check", at("show.mp4")});
  EXPECT_EQ(check.status, GetParam().flashes ? 1 : 0) << check.errors;
  EXPECT_NE(check.out.find(verdict), std::string::npos) << check.out;
}

TEST_P(RenderFlashes, CellsRenderEndsWithTheVerdict) {
  const RenderRun run = render({"--script", at("script.txt"), "--cells", at("show.bin")});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find(GetParam().flashes ? failing_verdict : passing_verdict), std::string::npos) << run.errors;
}

TEST_P(RenderFlashes, CheckFlashesAloneGivesTheVerdictAndItsStatus) {
  const RenderRun run = render({"--script", at("script.txt"), "--check-flashes"});
  EXPECT_EQ(run.status, GetParam().flashes ? 1 : 0) << run.errors;
  EXPECT_EQ(run.out.rfind(GetParam().flashes ? failing_verdict : passing_verdict, 0), 0u) << run.out;
  EXPECT_EQ(run.errors, "");
}

TEST_P(RenderFlashes, CsvHasALinePerSecond) {
  const RenderRun run = render({"--script", at("script.txt"), "--check-flashes", "--flash-csv", at("flashes.csv")});
  ASSERT_NE(run.status, 2) << run.errors;
  const std::string verdict = GetParam().flashes ? "over" : "pass";
  std::istringstream lines(read_text(at("flashes.csv")));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "time,luminance_transitions,red_transitions,verdict");
  for (const char* time : {"0.000,", "1.000,", "2.000,", "3.000,"}) {
    ASSERT_TRUE(std::getline(lines, line)) << time;
    EXPECT_EQ(line.rfind(time, 0), 0u) << line;
    EXPECT_EQ(line.substr(line.rfind(',') + 1), verdict) << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

INSTANTIATE_TEST_SUITE_P(Scripts, RenderFlashes, ::testing::ValuesIn(flash_cases),
                         [](const ::testing::TestParamInfo<FlashCase>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace vexmorine
