#pragma once
// Ogg Vorbis encoding (libvorbisenc, variable bit rate) of stereo 44100 Hz
// float samples into an output stream. The Ogg serial number is given, not
// drawn at random, and the comment header carries no date, so the same
// samples always give the same bytes.
#include <memory>
#include <ostream>
#include <span>

namespace vexmorine::composer {

class OggVorbisEncoder {
 public:
  // quality: libvorbis's VBR scale, -0.1 (smallest) to 1 (best). Throws
  // std::runtime_error when the encoder cannot be set up.
  OggVorbisEncoder(std::ostream& out, float quality, int serial_number);
  ~OggVorbisEncoder();
  OggVorbisEncoder(const OggVorbisEncoder&) = delete;
  OggVorbisEncoder& operator=(const OggVorbisEncoder&) = delete;

  // Encodes the samples (both spans equally long, values within -1 to 1)
  // and writes every page that is complete.
  void write(std::span<const float> left, std::span<const float> right);

  // Marks the end of the stream and writes the last pages. Call once.
  void finish();

 private:
  struct State;
  void drain();
  std::unique_ptr<State> state_;
  std::ostream& out_;
};

// Renders `seconds` of the stand-in soundtrack from the start and encodes it
// into `out` at the composer's fixed quality and serial number.
void encode_soundtrack(std::ostream& out, double seconds);

}  // namespace vexmorine::composer
