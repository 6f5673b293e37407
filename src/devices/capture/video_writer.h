#pragma once
// An H.264 video (yuv420p) of RGB pictures, optionally with an AAC stereo
// audio track, in an MP4 or Matroska container, through FFmpeg's libraries
// (libavformat, libavcodec, libswscale).
//
// Frames arrive at a constant rate (frames_per_second): frame k is shown from
// k / rate to (k + 1) / rate. When an AudioSource is given, the writer pulls
// from it as the frames go: after frame k it holds audio up to
// (k + 1) / rate seconds, so the file interleaves the two without buffering
// the whole track, and the audio ends with the last frame (padded with
// silence if the source ends first). Sample 0 of the source plays with frame
// 0.
//
// Colours: RGB is converted with the BT.601 matrix to limited-range YUV and
// the stream says so, so players convert back to the same colours. Chroma is
// the average of each 2 x 2 block.
//
// Output goes to a file descriptor the caller opened; a descriptor that
// cannot seek (a pipe, a FIFO) gets a fragmented MP4, written front to back.
#include <cstdint>
#include <memory>
#include <string>

namespace vexmorine {

// Interleaved stereo float samples at 44100 Hz.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Writes up to `frames` stereo frames; fewer only at the end, then 0.
  virtual int read(float* stereo, int frames) = 0;
};

enum class VideoContainer { mp4, matroska };

struct VideoSettings {
  int width = 640;   // even
  int height = 400;  // even
  double frames_per_second = 30;
  // x264's constant rate factor: 0 (lossless) to 51; lower is better and larger.
  int quality = 40;
  // x264's speed preset, "ultrafast" to "veryslow".
  std::string preset = "veryfast";
  AudioSource* audio = nullptr;  // no audio track when null
  // AAC stereo; 96 kbit/s is 5.6 MB over the whole show.
  int audio_bit_rate = 96000;
};

class VideoWriter {
 public:
  VideoWriter();
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Sets up the encoders and writes the container header to `fd` (which the
  // writer does not close). False with the reason on failure.
  bool open(int fd, VideoContainer container, const VideoSettings& settings, std::string& error);

  // Encodes the next frame: settings.width x height RGB pixels, 3 bytes each.
  bool write_frame(const std::uint8_t* rgb, std::string& error);

  // Flushes the encoders and writes the container's index. The file is
  // complete only after this returns true.
  bool finish(std::string& error);

  std::int64_t frames_written() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The container for an output path by its extension (.mp4 or .mkv, any
// case), or false.
bool video_container_for(const std::string& path, VideoContainer& container);

}  // namespace vexmorine
