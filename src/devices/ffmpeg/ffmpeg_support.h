#pragma once
// What the users of FFmpeg's libraries (the music decoder in audio, the video
// writer in capture) share about them: the text of an error code, owning
// pointers that free each kind of FFmpeg object with the function FFmpeg
// gives for it, and an I/O context that reads or writes through the caller's
// callbacks instead of a URL.
//
// FFmpeg's types are only declared here: a caller that uses their members
// includes FFmpeg's headers itself. Nothing here touches FFmpeg's global
// state; its log level is the callers' choice.
#include <cstdint>
#include <memory>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace vexmorine {

// FFmpeg's one-line message for an error code (a negative AVERROR value),
// such as "End of file" for AVERROR_EOF.
std::string ffmpeg_error_text(int code);

// Frees an FFmpeg object as FFmpeg asks for its kind; null is ignored. A
// format context made for output is freed, any other is closed as an input;
// an I/O context it was given with AVFMT_FLAG_CUSTOM_IO is left to its own
// owner. An I/O context is freed with the buffer it reads or writes through.
struct FfmpegRelease {
  void operator()(AVFormatContext* format) const;
  void operator()(AVIOContext* io) const;
  void operator()(AVCodecContext* codec) const;
  void operator()(AVFrame* frame) const;
  void operator()(AVPacket* packet) const;
  void operator()(SwrContext* converter) const;
  void operator()(SwsContext* scaler) const;
};

// One FFmpeg object, freed when its pointer goes.
template <typename Object>
using FfmpegPointer = std::unique_ptr<Object, FfmpegRelease>;

// The caller's callbacks, with FFmpeg's contracts: the bytes read or written,
// or an AVERROR (AVERROR_EOF at the end); the new position, or with
// AVSEEK_SIZE the size, or an AVERROR.
using FfmpegRead = int (*)(void* opaque, std::uint8_t* buffer, int size);
using FfmpegWrite = int (*)(void* opaque, std::uint8_t* bytes, int size);
using FfmpegSeek = std::int64_t (*)(void* opaque, std::int64_t offset, int whence);

// An I/O context over a buffer of its own of `buffer_bytes`: for reading
// through `read`, or for writing through `write` when that is given (then
// `read` may be null); it can seek when `seek` is given. `opaque` is handed
// to every callback. Null when memory runs out.
FfmpegPointer<AVIOContext> make_custom_io(int buffer_bytes, void* opaque, FfmpegRead read, FfmpegWrite write,
                                          FfmpegSeek seek);

}  // namespace vexmorine
