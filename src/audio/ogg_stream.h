#pragma once
// A music file decoded as a stream: Ogg Vorbis in, interleaved stereo float
// frames at `analysis_rate` (44100 Hz) out, a block at a time, never the whole
// file in memory. Pure: no OS or device header.
//
// Channels are folded to stereo by mix_to_stereo (channel_mix.h); a stream at
// another rate goes through the Resampler (resampler.h); a 44100 Hz stereo
// stream comes out exactly as vorbisfile decodes it. Chained streams may
// change channel count or rate between links; each link is converted in turn.
// The output is the same whatever the block sizes asked for.
//
// open() refuses, with a one-line reason naming the file: a missing or
// unreadable file, a directory or other non-regular file, an empty file, and
// anything vorbisfile does not accept as an Ogg Vorbis stream (another format
// renamed, headers cut short or damaged, an Ogg stream of another codec).
// A stream damaged after its headers plays up to the damage.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmorine {

class OggStream {
 public:
  OggStream();
  ~OggStream();
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;

  // Closes any stream already open, then opens `path`. On failure returns
  // false and sets `reason`; the stream is then closed.
  bool open(const std::string& path, std::string& reason);
  void close();
  bool is_open() const;

  // Writes up to `frames` stereo frames at 44100 Hz into `stereo` (2 x frames
  // floats) and returns how many; fewer only at the end of the stream, then 0.
  int read(float* stereo, int frames);

  // The decoded stream folded to stereo but left at its own rate: writes up
  // to `frames` stereo frames, all of one link, sets `rate` to that link's
  // rate and returns how many; 0 at the end. For a quick pass over a whole
  // file; a stream is read either this way or with read(), not both.
  int read_unconverted(float* stereo, int frames, int& rate);

  // Rate and channel count of the first link, as stored in the file.
  int file_rate() const;
  int file_channels() const;

  // The value of the first Vorbis comment of the first link named `tag`
  // (names compare without regard to case, as Vorbis defines), or nothing.
  std::optional<std::string> comment(std::string_view tag) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexmorine
