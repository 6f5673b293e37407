/*
 * Encodes a synthetic signal into an audio file with libavformat and libavcodec. The container is
 * guessed from the path, and the encoder is found by name and opened before its parameters are
 * copied to the stream. After the header is written, each block of interleaved float samples is
 * converted to the encoder's sample format with libswresample and encoded. The encoder is then
 * flushed and the trailer written. `Encoding` owns every FFmpeg object, so any early `return
 * fail(...)` still releases whatever was allocated.
 */
#include "encoded_fixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <gtest/gtest.h>

#include <memory>

namespace vexmorine::testing {
namespace {

// Holds the FFmpeg objects of one encode. The destructor frees them in reverse order of use, and
// each free call is given the address of a member that may still be null.
struct Encoding {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* converter = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVStream* stream = nullptr;
  ~Encoding() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    swr_free(&converter);
    avcodec_free_context(&codec);
    // `avformat_free_context` does not close the output file, so `pb` is closed here, and only if
    // `avio_open` succeeded.
    if (format != nullptr && format->pb != nullptr) avio_closep(&format->pb);
    avformat_free_context(format);
  }

  // Sends one frame (or the end, for nullptr) and writes what comes out.
  bool send(const AVFrame* input) {
    // Drains every packet the encoder can give after this input. EAGAIN means it wants more input,
    // and EOF comes after the flush.
    if (avcodec_send_frame(codec, input) < 0) return false;
    for (;;) {
      const int result = avcodec_receive_packet(codec, packet);
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) return false;
      // Packets carry codec ticks (1/rate), but `avformat_write_header` may change the stream's
      // time base, so they are rescaled before muxing.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }
};

bool fail(const std::string& what) {
  ADD_FAILURE() << what;
  return false;
}

}  // namespace

bool write_encoded_fixture(const std::string& path, const std::string& codec_name, int rate, int channels,
                           double seconds, const Signal& signal, const Tags& tags, const std::string& codec_options,
                           const std::string& container_options) {
  Encoding e;
  // With no format name given, the container is chosen from the extension of `path`.
  if (avformat_alloc_output_context2(&e.format, nullptr, nullptr, path.c_str()) < 0) {
    return fail("no container for " + path);
  }
  const AVCodec* encoder = avcodec_find_encoder_by_name(codec_name.c_str());
  if (encoder == nullptr) return fail("no encoder " + codec_name);
  e.stream = avformat_new_stream(e.format, nullptr);
  e.codec = avcodec_alloc_context3(encoder);
  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  if (e.stream == nullptr || e.codec == nullptr || e.frame == nullptr || e.packet == nullptr) return fail("no memory");
  e.codec->sample_rate = rate;
  av_channel_layout_default(&e.codec->ch_layout, channels);
  // Takes the encoder's first listed sample format. An encoder that lists none gets planar float.
  e.codec->sample_fmt = encoder->sample_fmts != nullptr ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  e.codec->bit_rate = 160000;
  // With a time base of 1/rate, a pts is a sample index: the frame starting at sample 2048 has pts
  // 2048.
  e.codec->time_base = {1, rate};
  // Containers that want codec set-up data in their header need the encoder to produce it up
  // front.
  if ((e.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* settings = nullptr;
  // An empty option string adds no entries. Options the encoder does not know are left in
  // `settings` and freed without failing.
  if (av_dict_parse_string(&settings, codec_options.c_str(), "=", ":", 0) < 0) return fail("bad " + codec_options);
  const int codec_opened = avcodec_open2(e.codec, encoder, &settings);
  av_dict_free(&settings);
  if (codec_opened < 0) return fail("cannot open encoder " + codec_name);
  // Copied after `avcodec_open2` so that the opened encoder's settings and header data reach the
  // stream.
  if (avcodec_parameters_from_context(e.stream->codecpar, e.codec) < 0) return fail("no parameters");
  e.stream->time_base = e.codec->time_base;
  for (const auto& [name, value] : tags) {
    av_dict_set(&e.format->metadata, name.c_str(), value.c_str(), 0);
    av_dict_set(&e.stream->metadata, name.c_str(), value.c_str(), 0);
  }
  AVDictionary* options = nullptr;
  // M4A keeps tags of any name only when asked to.
  av_dict_set(&options, "movflags", "use_metadata_tags", 0);
  // Parsed after `movflags`, so a caller's `movflags` replaces the default.
  if (av_dict_parse_string(&options, container_options.c_str(), "=", ":", 0) < 0)
    return fail("bad " + container_options);
  if (avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return fail("cannot write " + path);
  const int header = avformat_write_header(e.format, &options);
  av_dict_free(&options);
  if (header < 0) return fail("cannot write the header of " + path);

  if (swr_alloc_set_opts2(&e.converter, &e.codec->ch_layout, e.codec->sample_fmt, rate, &e.codec->ch_layout,
                          AV_SAMPLE_FMT_FLT, rate, 0, nullptr) < 0 ||
      swr_init(e.converter) < 0) {
    return fail("no converter");
  }
  // Encoders that report no frame size take frames of any size; those get 1024.
  const int block = e.codec->frame_size > 0 ? e.codec->frame_size : 1024;
  // For example, 3.0 s at 44100 Hz gives 132300 samples: 129 blocks of 1024 and a last one of 204.
  const auto total = static_cast<long>(std::lround(seconds * rate));
  std::vector<float> interleaved(static_cast<std::size_t>(block * channels));
  for (long start = 0; start < total; start += block) {
    // A short last frame is padded with silence for encoders that take none.
    const bool short_frame_taken =
        (encoder->capabilities & (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME)) != 0;
    // An encoder that cannot take a short frame gets a full block, with the samples past `total`
    // set to zero.
    const int count = short_frame_taken ? static_cast<int>(std::min<long>(block, total - start)) : block;
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < channels; ++c) {
        interleaved[static_cast<std::size_t>(i * channels + c)] = start + i < total ? signal(c, start + i) : 0.0f;
      }
    }
    // Each frame gets a fresh buffer because the encoder may still hold the previous one. Unref
    // also clears the format fields, so they are set again.
    av_frame_unref(e.frame);
    e.frame->nb_samples = count;
    e.frame->format = e.codec->sample_fmt;
    e.frame->sample_rate = rate;
    if (av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout) < 0 || av_frame_get_buffer(e.frame, 0) < 0) {
      return fail("no frame");
    }
    const auto* input = reinterpret_cast<const std::uint8_t*>(interleaved.data());
    if (swr_convert(e.converter, e.frame->data, count, &input, count) != count) return fail("conversion");
    // The pts is the index of the block's first sample.
    e.frame->pts = start;
    if (!e.send(e.frame)) return fail("cannot encode " + path);
  }
  // Sending nullptr flushes the encoder's last packets, which must be written before the trailer.
  if (!e.send(nullptr) || av_write_trailer(e.format) < 0) return fail("cannot finish " + path);
  return true;
}

}  // namespace vexmorine::testing
