/*
 * Writes short H.264 videos through VideoWriter into MP4 and Matroska files, then reads them back
 * with the video probe. The checks cover stream counts, codecs, size, frame count, the spans of
 * both streams and the decoded colours. ToneSource is the optional audio, and test_frame draws a
 * block pattern that shifts with the frame index, so every frame has known pixels. Each parameter
 * case is written to both containers in turn. A second test checks that video_container_for picks
 * the container by file extension.
 */
#include "capture/video_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "scratch_folder.h"
#include "video_probe.h"

namespace vexmorine {
namespace {

// A 440 Hz tone, `seconds` long.
class ToneSource final : public AudioSource {
 public:
  // Length in frames at 44100 Hz: 0.5 s gives 22050.
  explicit ToneSource(double seconds) : length_(static_cast<int>(seconds * 44100)) {}
  // Fills interleaved left/right samples with the same value. It returns fewer than asked once the
  // tone runs out, and 0 after that.
  int read(float* stereo, int frames) override {
    int done = 0;
    for (; done < frames && position_ < length_; ++done, ++position_) {
      // The phase comes from the absolute position, so the wave carries on unbroken across reads.
      const auto value = static_cast<float>(0.25 * std::sin(2 * 3.14159265358979 * 440 * position_ / 44100.0));
      stereo[2 * done] = stereo[2 * done + 1] = value;
    }
    return done;
  }

 private:
  int length_;
  int position_ = 0;
};

// Frame k: 8 x 8 blocks of palette-like colours that change with k.
std::vector<std::uint8_t> test_frame(int k, int width, int height) {
  // Colour index is (x/8 + y/8 + k) % 8. For example x=17, y=3, k=2 gives 2+0+2 = 4, which is
  // {192,192,192}. Each new frame moves every block one colour along.
  static const std::uint8_t colours[][3] = {{0, 0, 0},       {0, 0, 128},     {0, 128, 0},   {128, 0, 0},
                                            {192, 192, 192}, {255, 255, 255}, {255, 255, 0}, {0, 255, 255}};
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* colour = colours[(x / 8 + y / 8 + k) % 8];
      std::copy(colour, colour + 3, &rgb[(static_cast<std::size_t>(y) * width + x) * 3]);
    }
  }
  return rgb;
}

// One writing scenario: a name for the file and the test, whether a tone is muxed in, the frame
// rate and the number of frames.
struct Case {
  const char* name;
  bool with_audio;
  double fps;
  int frames;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class VideoWriterCase : public ::testing::TestWithParam<Case> {};

TEST_P(VideoWriterCase, WritesStreamsOfTheRightLengthAndColours) {
  const Case c = GetParam();
  for (const char* extension : {".mp4", ".mkv"}) {
    // One file per case and extension. O_TRUNC below overwrites it on every run.
    const std::string path = (testing::scratch_folder() / (std::string("video_") + c.name + extension)).string();
    VideoContainer container{};
    ASSERT_TRUE(video_container_for(path, container));
    // The writer is handed an open descriptor; the test closes it only after finish.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ToneSource tone(0.5);  // shorter than the video: the rest is silence
    VideoSettings settings;
    settings.frames_per_second = c.fps;
    settings.quality = 0;  // lossless: only the yuv420p conversion remains
    settings.audio = c.with_audio ? &tone : nullptr;
    VideoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(fd, container, settings, error)) << error;
    for (int k = 0; k < c.frames; ++k) ASSERT_TRUE(writer.write_frame(test_frame(k, 640, 400).data(), error)) << error;
    ASSERT_TRUE(writer.finish(error)) << error;
    ::close(fd);

    testing::VideoProbe probe;
    ASSERT_TRUE(testing::probe_video(path, probe)) << path;
    // For example, 31 frames at 30 fps gives 1.0333 s, and 9 frames at 7 fps gives 1.2857 s.
    const double seconds = c.frames / c.fps;
    EXPECT_EQ(probe.video_streams, 1);
    EXPECT_EQ(probe.audio_streams, c.with_audio ? 1 : 0);
    EXPECT_EQ(probe.video_codec, "h264");
    EXPECT_EQ(probe.pixel_format, "yuv420p");
    EXPECT_EQ(probe.width, 640);
    EXPECT_EQ(probe.height, 400);
    EXPECT_EQ(probe.frames, c.frames);
    // The packet span must match within 2 ms, while the container duration is allowed 50 ms.
    EXPECT_NEAR(probe.video_end - probe.video_start, seconds, 0.002) << extension;
    EXPECT_NEAR(probe.duration_seconds, seconds, 0.05) << extension;
    if (c.with_audio) {
      EXPECT_EQ(probe.audio_codec, "aac");
      EXPECT_EQ(probe.audio_rate, 44100);
      EXPECT_EQ(probe.audio_channels, 2);
      // The AAC encoder's priming and its last, padded frame: within two
      // frames of 1024 samples. Both streams start together.
      EXPECT_NEAR(probe.audio_end - probe.audio_start, seconds, 2 * 1024 / 44100.0) << extension;
      // The allowance is one AAC frame plus 1 ms: 1024/44100 ≈ 0.0232 s, so 0.0242 s.
      EXPECT_NEAR(probe.audio_start, probe.video_start, 1024 / 44100.0 + 0.001) << extension;
    }
    // Checks the first, middle and last frames. With 31 frames these are 0, 15 and 30.
    for (const int k : {0, c.frames / 2, c.frames - 1}) {
      std::vector<std::uint8_t> rgb;
      int width = 0, height = 0;
      ASSERT_TRUE(testing::decode_video_frame(path, k, rgb, width, height));
      const std::vector<std::uint8_t> expected = test_frame(k, 640, 400);
      int worst = 0;
      // The middle 4 x 4 of every 8 x 8 block: one colour, whole chroma blocks.
      for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
          // Keeps x%8 and y%8 within 2..5. Both start on even offsets, so every 2 x 2 chroma block
          // used lies wholly inside one colour.
          if (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5) continue;
          for (int channel = 0; channel < 3; ++channel) {
            const std::size_t at = (static_cast<std::size_t>(y) * 640 + x) * 3 + channel;
            // The uint8_t values are promoted to int before subtracting, so abs sees the signed
            // difference.
            worst = std::max(worst, std::abs(rgb[at] - expected[at]));
          }
        }
      }
      // A tolerance of 3 levels covers the rounding of the RGB to yuv420p conversion and back.
      EXPECT_LE(worst, 3) << extension << " frame " << k;
    }
  }
}

// Video with no audio; a tone shorter than the video (0.5 s against about 1.03 s); and a low frame
// rate whose frame length is not a whole number of milliseconds.
INSTANTIATE_TEST_SUITE_P(Videos, VideoWriterCase,
                         ::testing::Values(Case{"silent_30fps", false, 30, 12}, Case{"music_30fps", true, 30, 31},
                                           Case{"music_7fps", true, 7, 9}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Only the final extension of the file name counts, in any letter case. A directory named .mp4 and
// a trailing .part are both rejected.
TEST(VideoWriter, ContainerFollowsTheExtension) {
  const struct {
    const char* path;
    bool known;
    VideoContainer container;
  } cases[] = {
      {"show.mp4", true, VideoContainer::mp4},      {"a/b.MKV", true, VideoContainer::matroska},
      {"show.avi", false, VideoContainer::mp4},     {"show", false, VideoContainer::mp4},
      {"dir.mp4/show", false, VideoContainer::mp4}, {"show.mp4.part", false, VideoContainer::mp4},
  };
  for (const auto& c : cases) {
    // When video_container_for returns false, the container's value is not checked.
    VideoContainer container{};
    EXPECT_EQ(video_container_for(c.path, container), c.known) << c.path;
    if (c.known) {
      EXPECT_EQ(container, c.container) << c.path;
    }
  }
}

}  // namespace
}  // namespace vexmorine
