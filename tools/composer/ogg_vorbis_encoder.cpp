/*
 * Wraps libvorbis and libogg: the constructor sets up VBR encoding, writes the three header
 * packets and flushes them to the stream. write and write_interleaved copy samples into the
 * encoder's analysis buffer and call drain, which turns ready blocks into packets, packets into
 * Ogg pages and writes each complete page to out_. finish marks the end of the data, after which
 * drain also flushes the last, partial page. write_ogg_vorbis_file runs this whole sequence on one
 * file.
 */
#include "composer/ogg_vorbis_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace vexmorine::composer {

namespace {

// Frames handed to the encoder at a time.
constexpr std::size_t block_frames = 4096;

}  // namespace

// The libvorbis and libogg structs live here, behind a pointer, so the header needs none of their
// types; finished makes finish() run once.
struct OggVorbisEncoder::State {
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  bool finished = false;
};

OggVorbisEncoder::OggVorbisEncoder(std::ostream& out, int rate, int channels, float quality, int serial_number,
                                   std::span<const std::string> comments)
    : state_(std::make_unique<State>()), out_(out), channels_(channels) {
  State& s = *state_;
  vorbis_info_init(&s.info);
  // A channel count below 1 is refused before libvorbis sees it.
  if (channels < 1 || vorbis_encode_init_vbr(&s.info, channels, rate, quality) != 0) {
    vorbis_info_clear(&s.info);
    state_.reset();
    throw std::runtime_error("the Vorbis encoder refuses " + std::to_string(channels) + " channels at " +
                             std::to_string(rate) + " Hz");
  }
  vorbis_comment_init(&s.comment);
  vorbis_comment_add_tag(&s.comment, "TITLE", "Stand-in soundtrack");
  vorbis_comment_add_tag(&s.comment, "ARTIST", "vexmorine composer");
  for (const std::string& comment : comments) {
    vorbis_comment_add(&s.comment, comment.c_str());
  }
  vorbis_analysis_init(&s.dsp, &s.info);
  vorbis_block_init(&s.dsp, &s.block);
  ogg_stream_init(&s.stream, serial_number);

  ogg_packet identification;
  ogg_packet comment_packet;
  ogg_packet codebooks;
  // The three packets come out in the order the Vorbis stream requires: identification, comments,
  // then codebooks.
  vorbis_analysis_headerout(&s.dsp, &s.comment, &identification, &comment_packet, &codebooks);
  ogg_stream_packetin(&s.stream, &identification);
  ogg_stream_packetin(&s.stream, &comment_packet);
  ogg_stream_packetin(&s.stream, &codebooks);
  // The headers must stand on pages of their own before any audio.
  ogg_page page;
  while (ogg_stream_flush(&s.stream, &page) != 0) {
    out_.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out_.write(reinterpret_cast<const char*>(page.body), page.body_len);
  }
}

// Clears in the reverse order of initialisation.
OggVorbisEncoder::~OggVorbisEncoder() {
  if (!state_) {
    return;
  }
  State& s = *state_;
  ogg_stream_clear(&s.stream);
  vorbis_block_clear(&s.block);
  vorbis_dsp_clear(&s.dsp);
  vorbis_comment_clear(&s.comment);
  vorbis_info_clear(&s.info);
}

void OggVorbisEncoder::write(std::span<const float> left, std::span<const float> right) {
  if (channels_ != 2) {
    throw std::logic_error("OggVorbisEncoder::write takes stereo only");
  }
  // Only as many frames as the shorter span holds are encoded; the rest of the longer one is
  // dropped.
  const std::size_t count = std::min(left.size(), right.size());
  if (count == 0) {
    return;
  }
  // The buffer holds one plane per channel with room for count frames.
  float** buffer = vorbis_analysis_buffer(&state_->dsp, static_cast<int>(count));
  std::copy_n(left.begin(), count, buffer[0]);
  std::copy_n(right.begin(), count, buffer[1]);
  vorbis_analysis_wrote(&state_->dsp, static_cast<int>(count));
  drain();
}

void OggVorbisEncoder::write_interleaved(std::span<const float> interleaved) {
  const auto channels = static_cast<std::size_t>(channels_);
  // Integer division drops a partial frame: 9 samples on 2 channels give 4 frames.
  const std::size_t frames = interleaved.size() / channels;
  for (std::size_t done = 0; done < frames;) {
    const std::size_t count = std::min(block_frames, frames - done);
    float** planes = vorbis_analysis_buffer(&state_->dsp, static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t c = 0; c < channels; ++c) {
        planes[c][i] = interleaved[(done + i) * channels + c];
      }
    }
    vorbis_analysis_wrote(&state_->dsp, static_cast<int>(count));
    drain();
    done += count;
  }
}

void OggVorbisEncoder::finish() {
  if (state_->finished) {
    return;
  }
  state_->finished = true;
  // Writing zero frames tells libvorbis that the stream ends here.
  vorbis_analysis_wrote(&state_->dsp, 0);
  drain();
}

void OggVorbisEncoder::drain() {
  State& s = *state_;
  // Blocks come out only once enough audio has arrived, so a write may emit nothing.
  while (vorbis_analysis_blockout(&s.dsp, &s.block) == 1) {
    vorbis_analysis(&s.block, nullptr);
    vorbis_bitrate_addblock(&s.block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&s.dsp, &packet) != 0) {
      ogg_stream_packetin(&s.stream, &packet);
      ogg_page page;
      // ogg_stream_pageout returns only full pages; the rest waits in the stream.
      while (ogg_stream_pageout(&s.stream, &page) != 0) {
        out_.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out_.write(reinterpret_cast<const char*>(page.body), page.body_len);
      }
    }
  }
  // After the end, the last partial page would never fill, so it is forced out.
  if (s.finished) {
    ogg_page page;
    while (ogg_stream_flush(&s.stream, &page) != 0) {
      out_.write(reinterpret_cast<const char*>(page.header), page.header_len);
      out_.write(reinterpret_cast<const char*>(page.body), page.body_len);
    }
  }
}

bool write_ogg_vorbis_file(const std::string& path, int rate, int channels, std::span<const float> interleaved,
                           std::string& reason, float quality, std::span<const std::string> comments) {
  // Only runtime_error is caught below, the one the constructor throws for refused settings.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    reason = "cannot create '" + path + "'";
    return false;
  }
  try {
    // Any fixed value keeps the file the same from run to run.
    OggVorbisEncoder encoder(file, rate, channels, quality, 0x766d, comments);
    encoder.write_interleaved(interleaved);
    encoder.finish();
  } catch (const std::runtime_error& error) {
    reason = error.what();
    return false;
  }
  // Failed writes during encoding set the stream's error state, which this check reports.
  file.flush();
  if (!file) {
    reason = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace vexmorine::composer
