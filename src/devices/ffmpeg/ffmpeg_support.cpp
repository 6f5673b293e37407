/*
 * Thin wrappers over FFmpeg's own functions. FfmpegPointer picks the matching FfmpegRelease
 * overload by object type, so each kind is freed with its own FFmpeg call. make_custom_io takes
 * its buffer from av_malloc, because FFmpeg may free or swap that buffer and the deleter frees
 * whatever io->buffer holds at the end.
 */
#include "ffmpeg/ffmpeg_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace vexmorine {

std::string ffmpeg_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void FfmpegRelease::operator()(AVFormatContext* format) const {
  // An output context has oformat set and is freed outright; any other context, null included,
  // goes to avformat_close_input.
  if (format != nullptr && format->oformat != nullptr) {
    avformat_free_context(format);
    return;
  }
  avformat_close_input(&format);
}

void FfmpegRelease::operator()(AVIOContext* io) const {
  // FFmpeg may have replaced the buffer it was given: the one it holds now is
  // the one to free.
  if (io != nullptr) av_freep(&io->buffer);
  avio_context_free(&io);
}

void FfmpegRelease::operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
void FfmpegRelease::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void FfmpegRelease::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void FfmpegRelease::operator()(SwrContext* converter) const { swr_free(&converter); }
void FfmpegRelease::operator()(SwsContext* scaler) const { sws_freeContext(scaler); }

FfmpegPointer<AVIOContext> make_custom_io(int buffer_bytes, void* opaque, FfmpegRead read, FfmpegWrite write,
                                          FfmpegSeek seek) {
  // Taken from av_malloc, not new, because the buffer ends up in av_freep through the AVIOContext
  // deleter.
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(static_cast<std::size_t>(buffer_bytes)));
  if (buffer == nullptr) return nullptr;
  FfmpegPointer<AVIOContext> io(
      avio_alloc_context(buffer, buffer_bytes, write != nullptr ? 1 : 0, opaque, read, write, seek));
  // When avio_alloc_context fails, nothing took the buffer, so it is freed here; on success the
  // context owns it.
  if (io == nullptr) av_free(buffer);
  return io;
}

}  // namespace vexmorine
