// A jump between segments, as the live show's Right and Left make it, run
// headless: the show clock moves to a segment's start and the music with
// it. The second frame after the jump is drawn by the segment jumped to;
// the picture is then the one that `render --music --from s:N` gives at the
// same show time, but for what the frames before the jump leave behind: the
// afterglow (a quarter of the last picture, fading by four each frame) and
// the beat level (fading by 0.8 each frame). Both are gone, to the bit,
// within `settle` frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "app/render_command.h"
#include "composer/ogg_vorbis_encoder.h"
#include "decoding/music_analyser.h"
#include "decoding/track_level_scan.h"
#include "headless/headless_platform.h"
#include "scratch_folder.h"
#include "show/show.h"
#include "show/timeline.h"

namespace vexmorine {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t frame_bytes = 12000;
// Every segment start has at most two decimals: frames k / 100 s meet them.
constexpr double fps = 100;

fs::path scratch(const std::string& name) { return testing::scratch_folder() / ("jump_" + name); }

// Twelve seconds of a chord beating twice a second over the bins the show
// reads, encoded once per build (tests/support/test_music.cpp).
const fs::path music = VEXMORINE_TEST_MUSIC_DIR "/beating_chord.ogg";

// Frames at the given frame numbers k (show time k / 100 s), with the
// spectrum the music gives at that time.
class JumpingFeed final : public FrameFeed {
 public:
  JumpingFeed(MusicAnalyser& analyser, std::vector<int> frames) : analyser_(analyser), frames_(std::move(frames)) {}
  bool has_next() override { return next_ < frames_.size(); }
  void next(FrameTime& time, Spectrum& spectrum) override {
    time.show = static_cast<float>(frames_[next_++] / fps);
    time.elapsed = time.show;
    spectrum = analyser_.spectrum_at(time.show);
  }

 private:
  MusicAnalyser& analyser_;
  std::vector<int> frames_;
  std::size_t next_ = 0;
};

class KeepingSink final : public FrameSink {
 public:
  bool write_frame(const FrameTime& time, const std::uint8_t* chars, const std::uint16_t* attrs) override {
    times.push_back(time.show);
    frames.emplace_back(chars, chars + 4000);
    frames.back().insert(frames.back().end(), reinterpret_cast<const std::uint8_t*>(attrs),
                         reinterpret_cast<const std::uint8_t*>(attrs) + 8000);
    return true;
  }
  std::vector<float> times;
  std::vector<std::vector<std::uint8_t>> frames;
};

std::vector<int> frame_range(int first, int last) {
  std::vector<int> frames;
  for (int k = first; k <= last; ++k) frames.push_back(k);
  return frames;
}

struct JumpCase {
  const char* name;
  std::vector<int> before;  // frames drawn before the jump
  int segment;              // 1..17: the jump goes to its start
  int settle;               // frames after the jump from which the pictures are the same
};

class SegmentJump : public ::testing::TestWithParam<JumpCase> {};

TEST_P(SegmentJump, PictureAfterTheFirstFrameIsTheRendersAtTheSameTime) {
  const JumpCase& c = GetParam();
  const int start_frame = static_cast<int>(std::lround(segment_start(c.segment - 1) * fps));
  const int last_frame = start_frame + 80;

  const fs::path cells = scratch(std::string(c.name) + ".bin");
  std::vector<std::string> arguments = {"render",
                                        "--music",
                                        music.string(),
                                        "--fps",
                                        "100",
                                        "--from",
                                        "s:" + std::to_string(c.segment),
                                        "--to",
                                        std::to_string(last_frame / fps),
                                        "--cells",
                                        cells.string()};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  ASSERT_EQ(run_render_command(static_cast<int>(argv.size()), argv.data()), 0);
  std::ifstream file(cells, std::ios::binary);
  const std::vector<std::uint8_t> rendered{std::istreambuf_iterator<char>(file), {}};
  ASSERT_EQ(rendered.size(), frame_bytes * 81);

  // The level as the render and the live show set it.
  MusicAnalyser analyser;
  analyser.set_level(level_start_for(find_track_level(music.string()), default_level_knob));
  std::string reason;
  ASSERT_TRUE(analyser.open(music.string(), reason)) << reason;
  std::vector<int> frames = c.before;
  for (int k = start_frame; k <= last_frame; ++k) frames.push_back(k);
  JumpingFeed feed(analyser, frames);
  KeepingSink sink;
  HeadlessPlatform platform(feed, sink);
  Show show;
  show.run(platform);
  ASSERT_EQ(sink.frames.size(), frames.size());

  const std::size_t first_after = c.before.size();
  for (std::size_t i = first_after + static_cast<std::size_t>(c.settle); i < frames.size(); ++i) {
    const std::size_t r = i - first_after;
    EXPECT_EQ(std::memcmp(sink.frames[i].data(), rendered.data() + r * frame_bytes, frame_bytes), 0)
        << c.name << ": frame " << r << " after the jump, at " << sink.times[i] << " s";
  }
  fs::remove(cells);
}

INSTANTIATE_TEST_SUITE_P(Jumps, SegmentJump,
                         ::testing::Values(
                             // No jump at all: the frames are the render's from the first on.
                             JumpCase{"no_jump", frame_range(0, 922), 2, 0},
                             JumpCase{"right_from_the_first", frame_range(0, 150), 2, 60},
                             JumpCase{"left_from_the_second", frame_range(950, 1000), 1, 60}),
                         [](const ::testing::TestParamInfo<JumpCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace vexmorine
