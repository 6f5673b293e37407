#pragma once
// Reads a video file back through libavformat and libavcodec, for tests.
#include <cstdint>
#include <string>
#include <vector>

namespace vexmorine::testing {

struct VideoProbe {
  int video_streams = 0;
  int audio_streams = 0;
  double duration_seconds = 0;  // of the container
  // Each stream's first and last presentation times: start of its first
  // packet, end of its last.
  double video_start = 0, video_end = 0;
  double audio_start = 0, audio_end = 0;
  int width = 0, height = 0;
  std::string video_codec, audio_codec, pixel_format;
  int audio_rate = 0, audio_channels = 0;
  std::int64_t frames = 0;  // decoded
};

// False when the file cannot be opened as a video.
bool probe_video(const std::string& path, VideoProbe& probe);

// Decodes frame `index` (0-based, in presentation order) and converts it to
// RGB24 with the BT.601 limited-range matrix.
bool decode_video_frame(const std::string& path, int index, std::vector<std::uint8_t>& rgb, int& width, int& height);

}  // namespace vexmorine::testing
