#pragma once
// A music file decoded as a stream: any audio format FFmpeg's libavformat and
// libavcodec open (Ogg Vorbis, Opus, MP3, FLAC, WAV, AAC/M4A and the rest) in,
// interleaved stereo float frames at `analysis_rate` (44100 Hz) out, a block
// at a time, never the whole file in memory. Pure: no OS device, SDL or
// terminal code.
//
// Channels are folded to stereo by mix_to_stereo (channel_mix.h) after the
// samples are brought to float by libswresample at their own rate and
// layout; a stream at another rate goes through the project's Resampler
// (resampler.h), whose output does not depend on how the input is cut; a
// 44100 Hz stereo stream comes out exactly as the decoder gives it. A stream
// whose rate or layout changes midway (chained Ogg links) is converted piece
// by piece. The output is the same whatever the block sizes asked for.
//
// open() refuses, with a one-line reason naming the file: a missing or
// unreadable file, a directory or other non-regular file, an empty file,
// anything that is not audio FFmpeg can decode, a rate outside 1000 to
// 768000 Hz, a file whose headers take more than `longest_open_seconds` to
// read, and one that needs more than `largest_header_bytes` read to open
// (its headers and tags, cover art included, and the first packets probed):
// a 300 MB comment header is refused after 16 MB, in under 50 MB of memory.
// Only audio is ever decoded: a cover picture (an MP3's APIC frame, a FLAC
// or Ogg picture block, an M4A's covr) and any video stream are read as
// bytes and left alone, so no picture, however many pixels it claims, costs
// more than its bytes.
// Only local files are opened (no protocol, no demuxer that names other
// files). A stream damaged after its headers plays
// up to the damage and around it.
//
// A file far larger than its audio (a pre-allocated download padded with
// zeros, trailing garbage) ends where its audio ends: reading stops once
// `longest_gap_bytes` follow the last audio packet without another one.
// This bound is in bytes, so the decoded stream is the same on every run.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vexmorine {

inline constexpr double longest_open_seconds = 5.0;
inline constexpr std::int64_t largest_header_bytes = std::int64_t{16} << 20;
inline constexpr std::int64_t longest_gap_bytes = std::int64_t{4} << 20;

class MusicStream {
 public:
  MusicStream();
  ~MusicStream();
  MusicStream(const MusicStream&) = delete;
  MusicStream& operator=(const MusicStream&) = delete;
  MusicStream(MusicStream&& other) noexcept;
  MusicStream& operator=(MusicStream&& other) noexcept;

  // Closes any stream already open, then opens `path`. On failure returns
  // false and sets `reason`; the stream is then closed. While `stop` (when
  // given) is set, opening fails at once saying it was cancelled and reading
  // ends the stream: the flag must outlive the stream.
  bool open(const std::string& path, std::string& reason, const std::atomic<bool>* stop = nullptr);
  void close();
  bool is_open() const;

  // Writes up to `frames` stereo frames at 44100 Hz into `stereo` (2 x frames
  // floats) and returns how many; fewer only at the end of the stream, then 0.
  int read(float* stereo, int frames);

  // The decoded stream folded to stereo but left at its own rate: writes up
  // to `frames` stereo frames, all at one rate, sets `rate` to that rate and
  // returns how many; 0 at the end. For a quick pass over a whole file; a
  // stream is read either this way or with read(), not both.
  int read_unconverted(float* stereo, int frames, int& rate);

  // Moves the unconverted reading to about `seconds` from the start (the
  // nearest point the container allows, the same on every run). False when
  // the file cannot seek; reading then goes on where it was.
  bool seek_unconverted(double seconds);

  // Moves read() to `seconds` from the start of the audio (0 for a negative
  // time): the container seeks to a point at or before it, and the decoded
  // frames before it are dropped by their timestamps, so reading goes on
  // with the frame at that time, to the sample where the file's timestamps
  // are exact. False when the file cannot seek; reading then goes on where
  // it was. read_unconverted() then goes on from that frame too, at the
  // file's rate.
  bool seek(double seconds);

  // Rate and channel count of the audio as stored in the file.
  int file_rate() const;
  int file_channels() const;
  // The length the container states, in seconds; 0 when unknown.
  double duration_seconds() const;
  // Whether that length counts the decoded samples exactly: a lossless
  // codec's (WAV, FLAC, ...) or an Ogg stream's (Vorbis, Opus: from its
  // sample-exact positions). Otherwise it is an estimate: worked out from
  // the bit rate when no header counts the frames (wrong by seconds at a
  // variable bit rate), or counting the encoder's delay and padding (an
  // MP3's or an AAC's, tens of milliseconds).
  bool duration_counts_samples() const;

  // The value of the tag named `name` (compared without regard to case):
  // Vorbis and Opus comments, ID3 frames (TXXX by their description), FLAC
  // and M4A tags, as FFmpeg exposes them on the audio stream or the file.
  std::optional<std::string> tag(std::string_view name) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexmorine
