/*
 * Opens a video file with libavformat, picks its best video stream and decodes it with libavcodec,
 * so tests can check what a writer produced. Decoder owns the format and codec contexts, plus one
 * packet and one frame that are reused for every read, and frees them all when it goes out of
 * scope. open must succeed before run is called. probe_video takes stream parameters from the
 * container, then walks every packet for each stream's time span, then seeks back and decodes
 * every frame to count them. decode_video_frame decodes up to one frame and converts it to packed
 * RGB24 with swscale.
 */
#include "video_probe.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vexmorine::testing {
namespace {

// Holds one opened input and its video decoder. The packet and frame are allocated once and reused
// by every read.
struct Decoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int stream = -1;

  ~Decoder() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  // Each failing step returns false and leaves whatever was already opened for the destructor to
  // free.
  bool open(const std::string& path) {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(format, nullptr) < 0) return false;
    // The chosen index is kept so that run and probe_video can sort video packets from the others.
    stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) return false;
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    return avcodec_open2(codec, decoder, nullptr) >= 0;
  }

  // Calls `on_frame` for each decoded video frame until it returns false.
  template <typename OnFrame>
  void run(OnFrame on_frame) {
    bool flushing = false;
    for (;;) {
      // Hands out every frame the decoder already holds before feeding it more input. A nonzero
      // return means it needs another packet or has nothing left.
      while (avcodec_receive_frame(codec, frame) == 0) {
        if (!on_frame(frame)) return;
      }
      // Once the null packet has been sent and its frames drained, the decoder has nothing more to
      // give.
      if (flushing) return;
      if (av_read_frame(format, packet) < 0) {
        // A null packet puts the decoder into draining mode, so the frames it held back come out
        // on the next pass of the inner loop.
        avcodec_send_packet(codec, nullptr);
        flushing = true;
        continue;
      }
      // Packets of other streams are dropped. Every packet is unreferenced so the same AVPacket
      // can be read into again.
      if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
    }
  }
};

}  // namespace

bool probe_video(const std::string& path, VideoProbe& probe) {
  Decoder decoder;
  if (!decoder.open(path)) return false;
  AVFormatContext* format = decoder.format;
  // Container duration is in AV_TIME_BASE units (microseconds): 1500000 gives 1.5 s. An unknown
  // duration gives 0.
  probe.duration_seconds =
      format->duration == AV_NOPTS_VALUE ? 0 : static_cast<double>(format->duration) / AV_TIME_BASE;
  int audio_index = -1;
  // Every stream adds to its count, but with several streams of one kind the last one's parameters
  // are the ones kept.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* parameters = format->streams[i]->codecpar;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
      ++probe.video_streams;
      probe.width = parameters->width;
      probe.height = parameters->height;
      probe.video_codec = avcodec_get_name(parameters->codec_id);
      const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(parameters->format));
      probe.pixel_format = name != nullptr ? name : "";
    } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
      ++probe.audio_streams;
      audio_index = static_cast<int>(i);
      probe.audio_codec = avcodec_get_name(parameters->codec_id);
      probe.audio_rate = parameters->sample_rate;
      probe.audio_channels = parameters->ch_layout.nb_channels;
    }
  }
  // Stream lengths from the packets: the end of the last one of each.
  bool video_seen = false, audio_seen = false;
  AVPacket* packet = decoder.packet;
  // Packets may arrive out of presentation order, so each span keeps the smallest start and the
  // largest end. With time_base 1/15360, pts 512 and duration 512, the span is 0.0333 s to 0.0667
  // s.
  while (av_read_frame(format, packet) >= 0) {
    const AVStream* stream = format->streams[packet->stream_index];
    const double start = static_cast<double>(packet->pts) * av_q2d(stream->time_base);
    const double end = static_cast<double>(packet->pts + packet->duration) * av_q2d(stream->time_base);
    // Only the decoder's stream counts as video, and only the last audio stream found counts as
    // audio.
    if (packet->stream_index == decoder.stream) {
      probe.video_start = video_seen ? std::min(probe.video_start, start) : start;
      probe.video_end = video_seen ? std::max(probe.video_end, end) : end;
      video_seen = true;
    } else if (packet->stream_index == audio_index) {
      probe.audio_start = audio_seen ? std::min(probe.audio_start, start) : start;
      probe.audio_end = audio_seen ? std::max(probe.audio_end, end) : end;
      audio_seen = true;
    }
    av_packet_unref(packet);
  }
  // The packet pass left the reader at the end of the file. Seeking to 0 and flushing lets run
  // decode from the first frame.
  av_seek_frame(format, decoder.stream, 0, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(decoder.codec);
  decoder.run([&](AVFrame*) {
    ++probe.frames;
    return true;
  });
  return true;
}

bool decode_video_frame(const std::string& path, int index, std::vector<std::uint8_t>& rgb, int& width, int& height) {
  Decoder decoder;
  if (!decoder.open(path)) return false;
  int seen = 0;
  bool found = false;
  decoder.run([&](AVFrame* frame) {
    // Frames come out of the decoder in presentation order, so index counts in that order.
    if (seen++ != index) return true;
    width = frame->width;
    height = frame->height;
    rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    // Source and destination sizes are equal and point sampling is used, so only the pixel format
    // changes.
    SwsContext* scaler = sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), width, height,
                                        AV_PIX_FMT_RGB24, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    std::uint8_t* planes[1] = {rgb.data()};
    // Rows are packed with no padding, 3 bytes per pixel, which matches the size given to rgb.
    const int strides[1] = {3 * width};
    sws_scale(scaler, frame->data, frame->linesize, 0, height, planes, strides);
    sws_freeContext(scaler);
    found = true;
    return false;
  });
  // Stays false when index is negative or past the last frame.
  return found;
}

}  // namespace vexmorine::testing
