/*
 * Encodes RGB frames as H.264, with optional stereo AAC audio, muxes them into MP4 or Matroska,
 * and writes the result to the caller's descriptor through custom AVIO callbacks. open() builds
 * the whole pipeline in State and writes the header. write_frame() converts each picture to YUV
 * 4:2:0 and encodes it, then pulls and encodes audio up to the end of that frame so the streams
 * stay interleaved. finish() encodes the short audio tail, drains both encoders and writes the
 * trailer. The order is open(), any number of write_frame() calls, then finish(); the latter two
 * assume open() returned true.
 */
#include "capture/video_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "ffmpeg/ffmpeg_support.h"
#include "spectrum/spectrum.h"

namespace vexmorine {
namespace {

// audio_rate is both the sample rate and the audio time base denominator, so one pts step is one
// stereo sample.
constexpr int audio_rate = analysis_rate;
// libavformat gathers writes in a 64 KiB buffer before calling the callbacks.
constexpr int io_buffer_size = 1 << 16;

// libavformat writes through these to the caller's descriptor.
int write_to_descriptor(void* opaque, std::uint8_t* bytes, int size) {
  // opaque points at State::fd.
  const int fd = *static_cast<int*>(opaque);
  int done = 0;
  // Short writes are retried until all `size` bytes are out; EINTR restarts the call, and any
  // other error returns as an AVERROR code.
  while (done < size) {
    const ssize_t written = ::write(fd, bytes + done, static_cast<std::size_t>(size - done));
    if (written < 0) {
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    done += static_cast<int>(written);
  }
  return size;
}

std::int64_t seek_descriptor(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  // AVSEEK_SIZE asks for the file's size rather than a move, and fstat answers it.
  if ((whence & AVSEEK_SIZE) != 0) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? status.st_size : AVERROR(errno);
  }
  // AVSEEK_FORCE is a flag lseek does not know, so it is masked off before the call.
  const off_t position = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(errno) : position;
}

}  // namespace

struct VideoWriter::State {
  int fd = -1;
  // Before `format`, which writes through it, so that it is freed after.
  FfmpegPointer<AVIOContext> io;
  FfmpegPointer<AVFormatContext> format;
  FfmpegPointer<AVCodecContext> video;
  FfmpegPointer<AVCodecContext> audio;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  FfmpegPointer<SwsContext> scaler;
  FfmpegPointer<AVFrame> picture;
  FfmpegPointer<AVFrame> sound;
  FfmpegPointer<AVPacket> packet;
  VideoSettings settings;
  bool header_written = false;

  // Pictures sent so far, which is also the next video pts in units of 1 / rate.
  std::int64_t frames = 0;
  // Audio pulled from the source and not yet encoded, interleaved stereo.
  std::vector<float> pending;
  // Scratch buffer for each read from the source, zero-filled before every read.
  std::vector<float> block;
  std::int64_t audio_pulled = 0;   // samples taken from the source (or silence)
  std::int64_t audio_encoded = 0;  // samples sent to the encoder: the next pts

  // Sends `frame` (null to flush) and writes every packet that comes out.
  bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
    // One send may yield zero or several packets. The loop drains them until the encoder wants
    // more input (EAGAIN) or, after a null flush frame, reports EOF.
    int result = avcodec_send_frame(codec, frame);
    if (result < 0) {
      error = "encoding failed: " + ffmpeg_error_text(result);
      return false;
    }
    for (;;) {
      result = avcodec_receive_packet(codec, packet.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) {
        error = "encoding failed: " + ffmpeg_error_text(result);
        return false;
      }
      // Packets come out in the codec's time base and are converted to the stream's, which
      // avformat_write_header may have changed.
      av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // The interleaving writer orders packets of both streams by time and takes the packet's
      // reference, leaving packet blank for the next receive.
      result = av_interleaved_write_frame(format.get(), packet.get());
      if (result < 0) {
        error = "cannot write the video: " + ffmpeg_error_text(result);
        return false;
      }
    }
  }

  // Encodes `count` pending stereo frames as one audio frame.
  bool encode_audio(int count, std::string& error) {
    sound->nb_samples = count;
    // If the encoder still references the previous buffer, av_frame_make_writable gives the frame
    // a fresh copy, so new samples never overwrite queued audio.
    int result = av_frame_make_writable(sound.get());
    if (result < 0) {
      error = "audio frame: " + ffmpeg_error_text(result);
      return false;
    }
    // FLTP keeps each channel in its own plane, data[0] left and data[1] right, while pending is
    // interleaved L, R.
    auto* left = reinterpret_cast<float*>(sound->data[0]);
    auto* right = reinterpret_cast<float*>(sound->data[1]);
    for (int i = 0; i < count; ++i) {
      left[i] = pending[2 * static_cast<std::size_t>(i)];
      right[i] = pending[2 * static_cast<std::size_t>(i) + 1];
    }
    pending.erase(pending.begin(), pending.begin() + 2 * static_cast<std::ptrdiff_t>(count));
    // pts counts samples, matching the 1 / audio_rate time base; with frames of 1024 samples, the
    // third frame has pts 2048.
    sound->pts = audio_encoded;
    audio_encoded += count;
    return encode(audio.get(), audio_stream, sound.get(), error);
  }

  // Pulls audio up to the end of the frames written so far and encodes every
  // whole audio frame of it.
  bool pull_audio(std::string& error) {
    // until is the sample where the next video frame starts. At 30 frames a second and 44100 Hz,
    // after 3 frames it is llround(3 * 44100 / 30) = 4410.
    const auto until =
        static_cast<std::int64_t>(std::llround(static_cast<double>(frames) * audio_rate / settings.frames_per_second));
    while (audio_pulled < until) {
      // Reads go in chunks of at most 4096 stereo frames.
      const int wanted = static_cast<int>(std::min<std::int64_t>(until - audio_pulled, 4096));
      block.assign(2 * static_cast<std::size_t>(wanted), 0.0f);
      const int got = settings.audio->read(block.data(), wanted);
      // After the end of the source the rest is silence (already zeros).
      const int taken = got > 0 ? got : wanted;
      pending.insert(pending.end(), block.begin(), block.begin() + 2 * static_cast<std::ptrdiff_t>(taken));
      audio_pulled += taken;
    }
    // The encoder's frame_size is fixed; leftover samples wait in pending for the next frame or
    // for finish().
    const int frame_size = audio->frame_size;
    while (pending.size() >= 2 * static_cast<std::size_t>(frame_size)) {
      if (!encode_audio(frame_size, error)) return false;
    }
    return true;
  }
};

VideoWriter::VideoWriter() = default;
VideoWriter::~VideoWriter() = default;

// Returns 0 before open(), while state_ is still null.
std::int64_t VideoWriter::frames_written() const { return state_ ? state_->frames : 0; }

bool VideoWriter::open(int fd, VideoContainer container, const VideoSettings& settings, std::string& error) {
  // Each open() starts from a fresh State, freeing the contexts of any earlier one.
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.fd = fd;
  s.settings = settings;
  // lseek fails on pipes and FIFOs, so this decides whether the muxer may seek back later.
  const bool seekable = ::lseek(fd, 0, SEEK_CUR) >= 0;
  // The libraries' notes (encoder settings, statistics) are not for the
  // user; errors come back through `error`.
  av_log_set_level(AV_LOG_ERROR);

  AVFormatContext* format = nullptr;
  // The muxer is chosen by name; no filename is passed, so no guess is made from an extension.
  int result =
      avformat_alloc_output_context2(&format, nullptr, container == VideoContainer::mp4 ? "mp4" : "matroska", nullptr);
  s.format.reset(format);
  if (result < 0 || s.format == nullptr) {
    error = "no muxer: " + ffmpeg_error_text(result);
    return false;
  }
  // &s.fd stays valid for the callbacks because State lives on the heap behind state_ and does not
  // move. Without a seek callback the muxer must write front to back.
  s.io = make_custom_io(io_buffer_size, &s.fd, nullptr, write_to_descriptor, seekable ? seek_descriptor : nullptr);
  if (s.io == nullptr) {
    error = "out of memory";
    return false;
  }
  s.io->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
  s.format->pb = s.io.get();
  // AVFMT_FLAG_CUSTOM_IO tells libavformat that pb belongs to the caller; io frees it.
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;

  // Video: H.264 through x264 when present, any H.264 encoder otherwise.
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (h264 == nullptr) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (h264 == nullptr) {
    error = "this FFmpeg has no H.264 encoder";
    return false;
  }
  s.video.reset(avcodec_alloc_context3(h264));
  // av_d2q gives a fraction with numerator and denominator at most 100000; 30 becomes 30/1.
  const AVRational rate = av_d2q(settings.frames_per_second, 100000);
  s.video->width = settings.width;
  s.video->height = settings.height;
  s.video->pix_fmt = AV_PIX_FMT_YUV420P;
  s.video->framerate = rate;
  // The time base is one frame, so frame k has pts k.
  s.video->time_base = av_inv_q(rate);
  // The SMPTE 170M tags match the BT.601 matrix that sws_getContext uses by default, and MPEG
  // range marks the output as limited range.
  s.video->colorspace = AVCOL_SPC_SMPTE170M;
  s.video->color_primaries = AVCOL_PRI_SMPTE170M;
  s.video->color_trc = AVCOL_TRC_SMPTE170M;
  s.video->color_range = AVCOL_RANGE_MPEG;
  // Muxers that set AVFMT_GLOBALHEADER keep codec headers in the container, so the encoder must
  // put them in extradata.
  if ((s.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // preset and crf are x264's private options; their results are not checked, so another H.264
  // encoder runs without them.
  av_opt_set(s.video->priv_data, "preset", settings.preset.c_str(), 0);
  av_opt_set_int(s.video->priv_data, "crf", settings.quality, 0);
  if ((result = avcodec_open2(s.video.get(), h264, nullptr)) < 0) {
    error = "cannot start the H.264 encoder: " + ffmpeg_error_text(result);
    return false;
  }
  s.video_stream = avformat_new_stream(s.format.get(), nullptr);
  if (s.video_stream == nullptr) {
    error = "out of memory";
    return false;
  }
  // The stream parameters are copied from the opened encoder, which has filled in its extradata by
  // now.
  avcodec_parameters_from_context(s.video_stream->codecpar, s.video.get());
  s.video_stream->time_base = s.video->time_base;
  s.video_stream->avg_frame_rate = rate;

  if (settings.audio != nullptr) {
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (aac == nullptr) {
      error = "this FFmpeg has no AAC encoder";
      return false;
    }
    s.audio.reset(avcodec_alloc_context3(aac));
    s.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    s.audio->sample_rate = audio_rate;
    av_channel_layout_default(&s.audio->ch_layout, 2);
    s.audio->bit_rate = settings.audio_bit_rate;
    s.audio->time_base = AVRational{1, audio_rate};
    if ((s.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((result = avcodec_open2(s.audio.get(), aac, nullptr)) < 0) {
      error = "cannot start the AAC encoder: " + ffmpeg_error_text(result);
      return false;
    }
    s.audio_stream = avformat_new_stream(s.format.get(), nullptr);
    if (s.audio_stream == nullptr) {
      error = "out of memory";
      return false;
    }
    avcodec_parameters_from_context(s.audio_stream->codecpar, s.audio.get());
    s.audio_stream->time_base = s.audio->time_base;
    s.sound.reset(av_frame_alloc());
    s.sound->format = AV_SAMPLE_FMT_FLTP;
    s.sound->sample_rate = audio_rate;
    av_channel_layout_copy(&s.sound->ch_layout, &s.audio->ch_layout);
    // The buffer is sized for the encoder's frame_size; encode_audio sets nb_samples to the count
    // it encodes, which is smaller only for the final frame.
    s.sound->nb_samples = s.audio->frame_size;
    if (av_frame_get_buffer(s.sound.get(), 0) < 0) {
      error = "out of memory";
      return false;
    }
  }

  AVDictionary* options = nullptr;
  // An MP4 normally ends with an index written back at the front; a stream
  // that cannot seek gets fragments instead.
  if (container == VideoContainer::mp4 && !seekable) {
    // Fragments start at keyframes, an empty moov goes first, and fragment offsets are relative to
    // their own moof, so nothing needs seeking back.
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  }
  // avformat_write_header takes the options it recognises; whatever is left in options is freed
  // next.
  result = avformat_write_header(s.format.get(), &options);
  av_dict_free(&options);
  if (result < 0) {
    error = "cannot write the video: " + ffmpeg_error_text(result);
    return false;
  }
  s.header_written = true;

  // Only the format changes, from RGB24 to YUV420P. Bilinear filtering gives each chroma sample
  // the average of its 2 x 2 block, and SWS_ACCURATE_RND rounds exactly.
  s.scaler.reset(sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGB24, settings.width, settings.height,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  s.picture.reset(av_frame_alloc());
  s.packet.reset(av_packet_alloc());
  if (s.scaler == nullptr || s.picture == nullptr || s.packet == nullptr) {
    error = "out of memory";
    return false;
  }
  // av_frame_get_buffer needs the format, width and height set first.
  s.picture->format = AV_PIX_FMT_YUV420P;
  s.picture->width = settings.width;
  s.picture->height = settings.height;
  if (av_frame_get_buffer(s.picture.get(), 0) < 0) {
    error = "out of memory";
    return false;
  }
  return true;
}

bool VideoWriter::write_frame(const std::uint8_t* rgb, std::string& error) {
  State& s = *state_;
  // The encoder may still reference the previous picture's buffer; if so, picture gets a fresh
  // one.
  const int result = av_frame_make_writable(s.picture.get());
  if (result < 0) {
    error = "video frame: " + ffmpeg_error_text(result);
    return false;
  }
  const std::uint8_t* source[1] = {rgb};
  // The caller's RGB is packed, so the stride is 3 * width bytes, 1920 for a width of 640.
  const int source_stride[1] = {3 * s.settings.width};
  sws_scale(s.scaler.get(), source, source_stride, 0, s.settings.height, s.picture->data, s.picture->linesize);
  // pts takes the index before the increment, so frames already counts this frame when pull_audio
  // computes until.
  s.picture->pts = s.frames++;
  if (!s.encode(s.video.get(), s.video_stream, s.picture.get(), error)) return false;
  // Audio is pulled only after the video frame is encoded, up to the end of that frame.
  return s.audio == nullptr || s.pull_audio(error);
}

bool VideoWriter::finish(std::string& error) {
  State& s = *state_;
  if (s.audio != nullptr) {
    // The last audio frame may be shorter than the encoder's frame size.
    if (!s.pending.empty() && !s.encode_audio(static_cast<int>(s.pending.size() / 2), error)) return false;
    // A null frame drains the encoder. Audio is drained before video, and the interleaving writer
    // orders their packets by time.
    if (!s.encode(s.audio.get(), s.audio_stream, nullptr, error)) return false;
  }
  if (!s.encode(s.video.get(), s.video_stream, nullptr, error)) return false;
  // For a seekable MP4 the trailer seeks back to write the index; fragmented output simply ends.
  const int result = av_write_trailer(s.format.get());
  if (result < 0) {
    error = "cannot write the video: " + ffmpeg_error_text(result);
    return false;
  }
  // avio_flush returns nothing. It pushes the last buffered bytes through write_to_descriptor, and
  // a failure there shows only in io->error.
  avio_flush(s.io.get());
  if (s.io->error < 0) {
    error = "cannot write the video: " + ffmpeg_error_text(s.io->error);
    return false;
  }
  return true;
}

bool video_container_for(const std::string& path, VideoContainer& container) {
  const std::size_t dot = path.rfind('.');
  // The dot must come after the last slash: "dir.v/clip" has no extension, while "a/b.MKV" has
  // "MKV".
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  // ASCII-only lowercasing, so .MP4 and .Mp4 both match.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == "mp4") {
    container = VideoContainer::mp4;
    return true;
  }
  if (extension == "mkv") {
    container = VideoContainer::matroska;
    return true;
  }
  return false;
}

}  // namespace vexmorine
