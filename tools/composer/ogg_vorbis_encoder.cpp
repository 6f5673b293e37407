#include "composer/ogg_vorbis_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "composer/dsp.h"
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

struct OggVorbisEncoder::State {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  bool finished = false;
};

OggVorbisEncoder::OggVorbisEncoder(std::ostream& out, float quality, int serial_number)
    : state_(std::make_unique<State>()), out_(out) {
  State& s = *state_;
  vorbis_info_init(&s.info);
  if (vorbis_encode_init_vbr(&s.info, 2, sample_rate, quality) != 0) {
    vorbis_info_clear(&s.info);
    throw std::runtime_error("the Vorbis encoder rejected the settings");
  }
  vorbis_comment_init(&s.comment);
  vorbis_comment_add_tag(&s.comment, "TITLE", "Stand-in soundtrack");
  vorbis_comment_add_tag(&s.comment, "ARTIST", "vexmorine composer");
  vorbis_analysis_init(&s.dsp, &s.info);
  vorbis_block_init(&s.dsp, &s.block);
  ogg_stream_init(&s.stream, serial_number);

  ogg_packet identification;
  ogg_packet comments;
  ogg_packet codebooks;
  vorbis_analysis_headerout(&s.dsp, &s.comment, &identification, &comments, &codebooks);
  ogg_stream_packetin(&s.stream, &identification);
  ogg_stream_packetin(&s.stream, &comments);
  ogg_stream_packetin(&s.stream, &codebooks);
  // The headers must stand on pages of their own before any audio.
  ogg_page page;
  while (ogg_stream_flush(&s.stream, &page) != 0) {
    out_.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out_.write(reinterpret_cast<const char*>(page.body), page.body_len);
  }
}

OggVorbisEncoder::~OggVorbisEncoder() {
  State& s = *state_;
  ogg_stream_clear(&s.stream);
  vorbis_block_clear(&s.block);
  vorbis_dsp_clear(&s.dsp);
  vorbis_comment_clear(&s.comment);
  vorbis_info_clear(&s.info);
}

void OggVorbisEncoder::write(std::span<const float> left, std::span<const float> right) {
  const std::size_t count = std::min(left.size(), right.size());
  if (count == 0) {
    return;
  }
  float** buffer = vorbis_analysis_buffer(&state_->dsp, static_cast<int>(count));
  std::copy_n(left.begin(), count, buffer[0]);
  std::copy_n(right.begin(), count, buffer[1]);
  vorbis_analysis_wrote(&state_->dsp, static_cast<int>(count));
  drain();
}

void OggVorbisEncoder::finish() {
  if (state_->finished) {
    return;
  }
  state_->finished = true;
  vorbis_analysis_wrote(&state_->dsp, 0);
  drain();
}

void OggVorbisEncoder::drain() {
  State& s = *state_;
  while (vorbis_analysis_blockout(&s.dsp, &s.block) == 1) {
    vorbis_analysis(&s.block, nullptr);
    vorbis_bitrate_addblock(&s.block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&s.dsp, &packet) != 0) {
      ogg_stream_packetin(&s.stream, &packet);
      ogg_page page;
      while (ogg_stream_pageout(&s.stream, &page) != 0) {
        out_.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out_.write(reinterpret_cast<const char*>(page.body), page.body_len);
      }
    }
  }
  if (s.finished) {
    ogg_page page;
    while (ogg_stream_flush(&s.stream, &page) != 0) {
      out_.write(reinterpret_cast<const char*>(page.header), page.header_len);
      out_.write(reinterpret_cast<const char*>(page.body), page.body_len);
    }
  }
}

void encode_soundtrack(std::ostream& out, double seconds) {
  const auto total = static_cast<std::size_t>(std::llround(seconds * sample_rate));
  Soundtrack soundtrack;
  OggVorbisEncoder encoder(out, soundtrack_quality, soundtrack_serial_number);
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
