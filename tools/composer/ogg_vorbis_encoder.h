#pragma once
// Ogg Vorbis encoding (libvorbisenc, variable bit rate) of float samples into
// an output stream: the one encoder of the project, used by the composer for
// the stand-in soundtrack and by the tests for their synthetic music. The Ogg
// serial number is given, not drawn at random, and the comment header carries
// no date, so the same samples always give the same bytes.
#include <memory>
#include <ostream>
#include <span>
#include <string>

namespace vexmorine::composer {

class OggVorbisEncoder {
 public:
  // `channels` channels (Vorbis channel order) at `rate` Hz. quality:
  // libvorbis's VBR scale, -0.1 (smallest) to 1 (best). `comments` are added
  // to the comment header after the title and artist, each "NAME=value".
  // Throws std::runtime_error when the encoder refuses the settings.
  OggVorbisEncoder(std::ostream& out, int rate, int channels, float quality, int serial_number,
                   std::span<const std::string> comments = {});
  ~OggVorbisEncoder();
  OggVorbisEncoder(const OggVorbisEncoder&) = delete;
  OggVorbisEncoder& operator=(const OggVorbisEncoder&) = delete;

  // Stereo only: encodes the samples (both spans equally long, values within
  // -1 to 1) and writes every page that is complete.
  void write(std::span<const float> left, std::span<const float> right);

  // Encodes frames of `channels` interleaved samples; a partial last frame
  // is ignored.
  void write_interleaved(std::span<const float> interleaved);

  // Marks the end of the stream and writes the last pages. Call once.
  void finish();

 private:
  struct State;
  void drain();
  std::unique_ptr<State> state_;
  std::ostream& out_;
  int channels_;
};

// A whole file of interleaved samples, as the tests' fixtures need it. The
// serial number is fixed. Returns false with a one-line reason when the
// encoder refuses the settings or the file cannot be written.
bool write_ogg_vorbis_file(const std::string& path, int rate, int channels, std::span<const float> interleaved,
                           std::string& reason, float quality = 0.6f, std::span<const std::string> comments = {});

}  // namespace vexmorine::composer
