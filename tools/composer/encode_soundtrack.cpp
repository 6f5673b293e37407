#include "composer/encode_soundtrack.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "composer/dsp.h"
#include "composer/ogg_vorbis_encoder.h"
#include "composer/soundtrack.h"

namespace vexmorine::composer {

namespace {

// VBR quality about 0.35 gives roughly 100 kbit/s for this material: clean
// enough for a stand-in and quick to encode.
constexpr float soundtrack_quality = 0.35f;
// "vexm" in ASCII: any fixed value makes the output reproducible.
constexpr int soundtrack_serial_number = 0x7665786d;
constexpr std::size_t block_samples = 4096;

}  // namespace

void encode_soundtrack(std::ostream& out, double seconds) {
  const auto total = static_cast<std::size_t>(std::llround(seconds * sample_rate));
  Soundtrack soundtrack;
  OggVorbisEncoder encoder(out, sample_rate, 2, soundtrack_quality, soundtrack_serial_number);
  std::vector<float> left(block_samples);
  std::vector<float> right(block_samples);
  for (std::size_t done = 0; done < total;) {
    const std::size_t count = std::min(block_samples, total - done);
    soundtrack.render(std::span(left).first(count), std::span(right).first(count));
    encoder.write(std::span(left).first(count), std::span(right).first(count));
    done += count;
  }
  encoder.finish();
}

}  // namespace vexmorine::composer
