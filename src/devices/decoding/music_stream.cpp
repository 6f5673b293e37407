#include "decoding/music_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "analysis/channel_mix.h"
#include "analysis/resampler.h"
#include "analysis/spectrum_analyser.h"
#include "ffmpeg/ffmpeg_support.h"
#include "text/visible_text.h"

namespace vexmorine {
namespace {

// Rates outside this range are refused rather than resampled.
constexpr int lowest_rate = 1000;
constexpr int highest_rate = 768000;
// The buffer the demuxer reads the file through.
constexpr int io_buffer_bytes = 65536;
// Demuxers of audio files; those that open other files or URLs (playlists,
// concat, HLS) are not among them.
constexpr const char* audio_demuxers =
    "ogg,mp3,flac,wav,w64,aiff,mov,mp4,m4a,3gp,matroska,webm,aac,ac3,eac3,caf,wv,ape,tta,au,asf,mpc,mpc8,"
    "dts,loas,truehd,mlp,amr,voc,shn,tak,dsf,xwma,ircam,sox,nistsphere,rso,mpegts,mpeg";

// The names of FFmpeg's audio decoders, comma-separated: the only decoders
// that opening may start. Reading the stream details decodes a little of
// every stream whose details the container leaves out, and a cover picture
// of 16000 x 16000 pixels takes seconds and most of a gigabyte to decode;
// none is needed to play the music.
const std::string& audio_decoder_names() {
  static const std::string names = [] {
    std::string list;
    void* iteration = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iteration)) {
      if (codec->type != AVMEDIA_TYPE_AUDIO || av_codec_is_decoder(codec) == 0) continue;
      if (!list.empty()) list += ',';
      list += codec->name;
    }
    return list;
  }();
  return names;
}

// The path as it can be shown on one line, escape codes and all made
// visible, and cut as every name in a note is.
std::string printable(const std::string& path) {
  std::string shown = "'";
  shown += visible_text(path, visible_name_limit);
  shown += '\'';
  return shown;
}

std::int64_t steady_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Speaker speaker_of(AVChannel channel) {
  switch (channel) {
    case AV_CHAN_FRONT_LEFT:
    case AV_CHAN_FRONT_LEFT_OF_CENTER: return Speaker::front_left;
    case AV_CHAN_FRONT_RIGHT:
    case AV_CHAN_FRONT_RIGHT_OF_CENTER: return Speaker::front_right;
    case AV_CHAN_FRONT_CENTER:
    case AV_CHAN_BACK_CENTER: return Speaker::centre;
    case AV_CHAN_BACK_LEFT:
    case AV_CHAN_SIDE_LEFT:
    case AV_CHAN_WIDE_LEFT:
    case AV_CHAN_SURROUND_DIRECT_LEFT: return Speaker::surround_left;
    case AV_CHAN_BACK_RIGHT:
    case AV_CHAN_SIDE_RIGHT:
    case AV_CHAN_WIDE_RIGHT:
    case AV_CHAN_SURROUND_DIRECT_RIGHT: return Speaker::surround_right;
    case AV_CHAN_LOW_FREQUENCY:
    case AV_CHAN_LOW_FREQUENCY_2: return Speaker::low_frequency;
    default: return Speaker::unknown;
  }
}

// The place of each channel; a layout that names none is taken as mono,
// stereo, or channels of unknown places.
std::vector<Speaker> speakers_of(const AVChannelLayout& layout) {
  std::vector<Speaker> speakers(static_cast<std::size_t>(std::max(layout.nb_channels, 0)), Speaker::unknown);
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    if (layout.nb_channels == 1) speakers[0] = Speaker::centre;
    if (layout.nb_channels == 2) speakers = {Speaker::front_left, Speaker::front_right};
    return speakers;
  }
  for (int c = 0; c < layout.nb_channels; ++c) {
    speakers[static_cast<std::size_t>(c)] = speaker_of(av_channel_layout_channel_from_index(&layout, c));
  }
  return speakers;
}

// Why a file that did not open as audio did not, in plain words: FFmpeg's
// own text only where it says more than "not audio".
std::string not_audio_reason(const std::string& shown, int result) {
  // A format that is not among the audio demuxers (a picture, a playlist,
  // a video container of another kind) is refused as an invalid argument.
  if (result == AVERROR(EINVAL)) return shown + " is a kind of file that holds no music the program plays";
  if (result == AVERROR_INVALIDDATA) return shown + " is not audio in any format the program knows";
  if (result == AVERROR(EIO)) return shown + " could not be read";
  return shown + " is not audio in any format the program knows (" + ffmpeg_error_text(result) + ")";
}

}  // namespace

struct MusicStream::State {
  std::FILE* file = nullptr;
  std::int64_t file_size = 0;
  FfmpegPointer<AVIOContext> io;
  FfmpegPointer<AVFormatContext> format;
  FfmpegPointer<AVCodecContext> codec;
  FfmpegPointer<AVPacket> packet;
  FfmpegPointer<AVFrame> frame;
  FfmpegPointer<SwrContext> converter;
  int stream_index = -1;
  int file_rate = 0;
  int file_channels = 0;

  // The bounds on the file's reading (see the header).
  const std::atomic<bool>* stop = nullptr;
  bool opening = true;
  std::int64_t open_deadline = 0;
  std::int64_t bytes_read = 0;
  std::int64_t bytes_at_last_packet = 0;
  bool header_too_large = false;
  bool too_slow = false;

  // The converter's input: format, rate and layout of the frames it takes.
  int converted_format = -1;
  int converted_rate = 0;
  AVChannelLayout converted_layout{};
  std::vector<Speaker> speakers;
  std::vector<std::vector<float>> planes;
  std::vector<const float*> plane_pointers;

  // One decoded frame folded to stereo, not yet passed on.
  std::vector<float> pending;
  int pending_frames = 0;
  int pending_offset = 0;
  int pending_rate = 0;
  bool demuxer_ended = false;
  bool decoder_ended = false;
  // After seek(): decoded frames before this time, in seconds, are dropped.
  std::optional<double> skip_to;

  // Present while a stretch at another rate than 44100 Hz is being converted.
  std::optional<Resampler> resampler;
  bool resampler_finished = false;

  ~State() {
    av_channel_layout_uninit(&converted_layout);
    // The demuxer reads the file: it is closed before the file.
    format.reset();
    if (file != nullptr) std::fclose(file);
  }

  // Whether reading must stop now, and why (kept in the flags).
  bool must_stop() {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return true;
    if (opening) {
      if (bytes_read > largest_header_bytes) header_too_large = true;
      if (steady_nanoseconds() > open_deadline) too_slow = true;
      return header_too_large || too_slow;
    }
    return bytes_read - bytes_at_last_packet > longest_gap_bytes;
  }

  static int read_file(void* opaque, std::uint8_t* buffer, int size) {
    auto& s = *static_cast<State*>(opaque);
    if (s.must_stop()) return AVERROR_EXIT;
    const std::size_t count = std::fread(buffer, 1, static_cast<std::size_t>(size), s.file);
    s.bytes_read += static_cast<std::int64_t>(count);
    if (count == 0) return std::ferror(s.file) != 0 ? AVERROR(EIO) : AVERROR_EOF;
    return static_cast<int>(count);
  }

  static std::int64_t seek_file(void* opaque, std::int64_t offset, int whence) {
    auto& s = *static_cast<State*>(opaque);
    if (whence == AVSEEK_SIZE) return s.file_size;
    if (std::fseek(s.file, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
    return std::ftell(s.file);
  }

  static int interrupted(void* opaque) { return static_cast<State*>(opaque)->must_stop() ? 1 : 0; }

  bool open_decoder(const std::string& shown, std::string& reason);
  std::int64_t frames_before_seek_point(const AVFrame& decoded);
  bool convert(const AVFrame& decoded);
  void decode_next();

  // Moves the demuxer to the key frame at or before `timestamp` (in the
  // stream's time base) and drops what the decoder held from before.
  bool seek_demuxer(std::int64_t timestamp) {
    if (av_seek_frame(format.get(), stream_index, timestamp, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(codec.get());
    pending_frames = 0;
    pending_offset = 0;
    demuxer_ended = false;
    decoder_ended = false;
    bytes_at_last_packet = bytes_read;
    return true;
  }
};

bool MusicStream::State::open_decoder(const std::string& shown, std::string& reason) {
  const AVStream* stream = format->streams[stream_index];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) {
    reason = stream->codecpar->codec_id == AV_CODEC_ID_NONE
                 ? shown + " holds audio in a format the program does not know"
                 : shown + " holds audio in a format that cannot be decoded (" +
                       avcodec_get_name(stream->codecpar->codec_id) + ")";
    return false;
  }
  codec.reset(avcodec_alloc_context3(decoder));
  packet.reset(av_packet_alloc());
  frame.reset(av_frame_alloc());
  if (codec == nullptr || packet == nullptr || frame == nullptr ||
      avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) {
    reason = "out of memory opening " + shown;
    return false;
  }
  // One thread: the same samples on every run, and no thread to stop.
  codec->thread_count = 1;
  codec->pkt_timebase = stream->time_base;
  if (const int result = avcodec_open2(codec.get(), decoder, nullptr); result < 0) {
    reason = shown + ": its " + decoder->name + " audio cannot be decoded (" + ffmpeg_error_text(result) + ")";
    return false;
  }
  file_rate = codec->sample_rate;
  file_channels = codec->ch_layout.nb_channels;
  if (file_channels < 1) {
    reason = shown + " has no audio channel";
    return false;
  }
  if (file_rate < lowest_rate || file_rate > highest_rate) {
    reason = shown + " has an unsupported sample rate of " + std::to_string(file_rate) + " Hz";
    return false;
  }
  return true;
}

// How many of the decoded frame's samples lie before the point seek() asked
// for; 0 once the point is reached, or when the frame has no timestamp.
std::int64_t MusicStream::State::frames_before_seek_point(const AVFrame& decoded) {
  if (!skip_to) return 0;
  const std::int64_t timestamp = decoded.best_effort_timestamp;
  const int rate = decoded.sample_rate > 0 ? decoded.sample_rate : codec->sample_rate;
  if (timestamp == AV_NOPTS_VALUE || rate <= 0) {
    skip_to.reset();
    return 0;
  }
  const AVStream& stream = *format->streams[stream_index];
  // Times of the decoded stream count from its first sample played: a
  // codec's delay (an MP3's encoder padding) lies before it.
  const std::int64_t first = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
  const double start = static_cast<double>(timestamp - first) * av_q2d(stream.time_base);
  const auto before = static_cast<std::int64_t>(std::llround((*skip_to - start) * rate));
  if (before < decoded.nb_samples) skip_to.reset();
  return std::max<std::int64_t>(0, before);
}

// Brings one decoded frame to float planes at its own rate and layout, then
// folds it to stereo into `pending`.
bool MusicStream::State::convert(const AVFrame& decoded) {
  const int rate = decoded.sample_rate > 0 ? decoded.sample_rate : codec->sample_rate;
  if (rate < lowest_rate || rate > highest_rate || decoded.ch_layout.nb_channels < 1) return false;
  if (converter == nullptr || converted_format != decoded.format || converted_rate != rate ||
      av_channel_layout_compare(&converted_layout, &decoded.ch_layout) != 0) {
    converter.reset();
    av_channel_layout_uninit(&converted_layout);
    if (av_channel_layout_copy(&converted_layout, &decoded.ch_layout) < 0) return false;
    const auto format_in = static_cast<AVSampleFormat>(decoded.format);
    SwrContext* made = nullptr;
    const int made_result = swr_alloc_set_opts2(&made, &converted_layout, AV_SAMPLE_FMT_FLTP, rate, &converted_layout,
                                                format_in, rate, 0, nullptr);
    converter.reset(made);
    if (made_result < 0 || swr_init(converter.get()) < 0) {
      converter.reset();
      return false;
    }
    converted_format = decoded.format;
    converted_rate = rate;
    speakers = speakers_of(converted_layout);
    planes.assign(speakers.size(), {});
    plane_pointers.assign(speakers.size(), nullptr);
  }
  const int frames = decoded.nb_samples;
  std::vector<std::uint8_t*> outputs(planes.size());
  for (std::size_t c = 0; c < planes.size(); ++c) {
    if (planes[c].size() < static_cast<std::size_t>(frames)) planes[c].resize(static_cast<std::size_t>(frames));
    outputs[c] = reinterpret_cast<std::uint8_t*>(planes[c].data());
    plane_pointers[c] = planes[c].data();
  }
  const int converted = swr_convert(converter.get(), outputs.data(), frames,
                                    const_cast<const std::uint8_t**>(decoded.extended_data), frames);
  if (converted < 0) return false;
  if (pending.size() < 2 * static_cast<std::size_t>(converted)) pending.resize(2 * static_cast<std::size_t>(converted));
  mix_to_stereo(plane_pointers.data(), speakers, converted, pending.data());
  // A damaged float stream may hold infinities or NaNs; the analysis and
  // the device get silence there instead.
  for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(converted); ++i) {
    if (!std::isfinite(pending[i])) pending[i] = 0.0f;
  }
  pending_frames = converted;
  pending_offset = 0;
  pending_rate = rate;
  return true;
}

// Decodes until one frame is pending or the stream has ended.
void MusicStream::State::decode_next() {
  while (!decoder_ended) {
    const int received = avcodec_receive_frame(codec.get(), frame.get());
    if (received == 0) {
      const std::int64_t dropped = frames_before_seek_point(*frame);
      if (dropped >= frame->nb_samples) {
        av_frame_unref(frame.get());
        continue;
      }
      const bool converted = convert(*frame);
      if (converted && dropped > 0) {
        pending_offset = static_cast<int>(dropped);
        pending_frames = std::max(0, pending_frames - pending_offset);
      }
      av_frame_unref(frame.get());
      if (converted && pending_frames > 0) return;
      continue;
    }
    if (received == AVERROR_EOF) {
      decoder_ended = true;
      return;
    }
    if (received != AVERROR(EAGAIN)) {
      // A damaged frame: the decoder goes on with the next packet.
      continue;
    }
    if (demuxer_ended) {
      avcodec_send_packet(codec.get(), nullptr);
      continue;
    }
    const std::int64_t before = bytes_read;
    const int result = av_read_frame(format.get(), packet.get());
    if (result < 0) {
      // A damaged stretch is skipped as long as the demuxer moves on and
      // finds audio within the gap allowed; anything else is the end.
      if (result == AVERROR_EOF || result == AVERROR_EXIT || bytes_read == before || must_stop()) {
        demuxer_ended = true;
      }
      continue;
    }
    if (packet->stream_index == stream_index) {
      bytes_at_last_packet = bytes_read;
      avcodec_send_packet(codec.get(), packet.get());
    }
    av_packet_unref(packet.get());
  }
}

MusicStream::MusicStream() = default;
MusicStream::~MusicStream() = default;
// The state stays where it is: FFmpeg's reader holds its address.
MusicStream::MusicStream(MusicStream&& other) noexcept = default;
MusicStream& MusicStream::operator=(MusicStream&& other) noexcept = default;

bool MusicStream::is_open() const { return state_ != nullptr; }
void MusicStream::close() { state_.reset(); }
int MusicStream::file_rate() const { return state_ ? state_->file_rate : 0; }
int MusicStream::file_channels() const { return state_ ? state_->file_channels : 0; }

double MusicStream::duration_seconds() const {
  if (!state_) return 0.0;
  const AVFormatContext& format = *state_->format;
  if (format.duration != AV_NOPTS_VALUE && format.duration > 0) {
    return static_cast<double>(format.duration) / AV_TIME_BASE;
  }
  const AVStream& stream = *format.streams[state_->stream_index];
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
    return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
  }
  return 0.0;
}

bool MusicStream::duration_counts_samples() const {
  if (!state_ || duration_seconds() <= 0.0 ||
      state_->format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
    return false;
  }
  const AVCodecID codec = state_->format->streams[state_->stream_index]->codecpar->codec_id;
  const AVCodecDescriptor* described = avcodec_descriptor_get(codec);
  if (described != nullptr && (described->props & AV_CODEC_PROP_LOSSLESS) != 0) return true;
  return std::strcmp(state_->format->iformat->name, "ogg") == 0 &&
         (codec == AV_CODEC_ID_VORBIS || codec == AV_CODEC_ID_OPUS);
}

std::optional<std::string> MusicStream::tag(std::string_view name) const {
  if (!state_) return std::nullopt;
  const std::string key(name);
  // The stream's own tags first (Ogg comments live there), then the file's.
  for (const AVDictionary* tags : {state_->format->streams[state_->stream_index]->metadata, state_->format->metadata}) {
    if (const AVDictionaryEntry* entry = av_dict_get(tags, key.c_str(), nullptr, 0); entry != nullptr) {
      return std::string(entry->value);
    }
  }
  return std::nullopt;
}

bool MusicStream::open(const std::string& path, std::string& reason, const std::atomic<bool>* stop) {
  close();
  const std::string shown = printable(path);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::is_directory(status)) {
    reason = shown + " is a directory, not a music file";
    return false;
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    reason = shown + " is not a regular file";
    return false;
  }
  auto state = std::make_unique<State>();
  State& s = *state;
  s.stop = stop;
  s.file = std::fopen(path.c_str(), "rb");
  if (s.file == nullptr) {
    reason = "cannot open " + shown + ": " + std::strerror(errno);
    return false;
  }
  if (std::fseek(s.file, 0, SEEK_END) != 0 || (s.file_size = std::ftell(s.file)) <= 0) {
    reason = shown + " is empty";
    return false;
  }
  std::rewind(s.file);
  s.open_deadline = steady_nanoseconds() + static_cast<std::int64_t>(longest_open_seconds * 1e9);

  // The libraries' notes on damaged data are not for the user; what matters
  // comes back as the reason.
  av_log_set_level(AV_LOG_QUIET);
  s.io = make_custom_io(io_buffer_bytes, &s, State::read_file, nullptr, State::seek_file);
  s.format.reset(avformat_alloc_context());
  if (s.io == nullptr || s.format == nullptr) {
    reason = "out of memory opening " + shown;
    return false;
  }
  s.format->pb = s.io.get();
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  s.format->interrupt_callback = {State::interrupted, &s};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", audio_demuxers, 0);
  av_dict_set(&options, "protocol_whitelist", "none", 0);
  av_dict_set(&options, "codec_whitelist", audio_decoder_names().c_str(), 0);
  // On failure FFmpeg frees the context and leaves null in its place.
  AVFormatContext* opened = s.format.release();
  int result = avformat_open_input(&opened, nullptr, nullptr, &options);
  s.format.reset(opened);
  av_dict_free(&options);
  // Streams other than the audio are dropped as they are read.
  if (result >= 0) {
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
      if (s.format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
        s.format->streams[i]->discard = AVDISCARD_ALL;
      }
    }
    result = avformat_find_stream_info(s.format.get(), nullptr);
  }
  if (result >= 0) s.stream_index = av_find_best_stream(s.format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (stop != nullptr && stop->load()) {
    reason = "opening " + shown + " was cancelled";
    return false;
  }
  if (s.header_too_large) {
    reason = shown + " has more than " + std::to_string(largest_header_bytes >> 20) +
             " MB of headers and tags before its audio";
    return false;
  }
  if (s.too_slow) {
    reason = shown + " took more than " + std::to_string(static_cast<int>(longest_open_seconds)) + " s to open";
    return false;
  }
  if (result == AVERROR_EOF) {
    reason = shown + " ends before its audio starts (cut short or damaged)";
    return false;
  }
  if (result < 0 || s.format == nullptr) {
    reason = not_audio_reason(shown, result);
    return false;
  }
  if (s.stream_index < 0) {
    reason = shown + " holds no audio";
    return false;
  }
  if (!s.open_decoder(shown, reason)) return false;
  s.opening = false;
  s.bytes_at_last_packet = s.bytes_read;
  // Built here rather than on the audio thread, which should not allocate.
  if (s.file_rate != analysis_rate) s.resampler.emplace(s.file_rate);
  state_ = std::move(state);
  return true;
}

bool MusicStream::seek_unconverted(double seconds) {
  if (!state_) return false;
  State& s = *state_;
  const AVStream& stream = *s.format->streams[s.stream_index];
  const auto timestamp = static_cast<std::int64_t>(seconds / av_q2d(stream.time_base));
  s.bytes_at_last_packet = s.bytes_read;
  return s.seek_demuxer(timestamp);
}

bool MusicStream::seek(double seconds) {
  if (!state_) return false;
  State& s = *state_;
  seconds = std::max(0.0, seconds);
  const AVStream& stream = *s.format->streams[s.stream_index];
  const std::int64_t first = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
  const auto timestamp = first + static_cast<std::int64_t>(seconds / av_q2d(stream.time_base));
  if (!s.seek_demuxer(timestamp)) return false;
  s.skip_to = seconds;
  // The converter starts again at the new point, with silence before it.
  s.resampler.reset();
  s.resampler_finished = false;
  if (s.file_rate != analysis_rate) s.resampler.emplace(s.file_rate);
  return true;
}

int MusicStream::read_unconverted(float* stereo, int frames, int& rate) {
  if (!state_) return 0;
  State& s = *state_;
  if (s.pending_frames == 0) s.decode_next();
  const int count = std::min(s.pending_frames, frames);
  std::copy_n(s.pending.data() + 2 * s.pending_offset, 2 * count, stereo);
  s.pending_offset += count;
  s.pending_frames -= count;
  rate = s.pending_rate;
  return count;
}

int MusicStream::read(float* stereo, int frames) {
  if (!state_) return 0;
  State& s = *state_;
  int produced = 0;
  while (produced < frames) {
    if (s.resampler) {
      const int made = s.resampler->read_output(stereo + 2 * produced, frames - produced);
      produced += made;
      if (made > 0) continue;
    }
    if (s.pending_frames == 0) {
      if (!s.decoder_ended) {
        s.decode_next();
        if (s.pending_frames > 0 || !s.decoder_ended) continue;
      }
      if (s.resampler && !s.resampler_finished) {
        s.resampler->finish();
        s.resampler_finished = true;
        continue;
      }
      break;
    }
    // A stretch at another rate follows: let the converter of the previous
    // one give out its last frames first.
    if (s.resampler && s.resampler->input_rate() != s.pending_rate) {
      if (!s.resampler_finished) {
        s.resampler->finish();
        s.resampler_finished = true;
        continue;
      }
      s.resampler.reset();
    }
    if (s.pending_rate == analysis_rate) {
      const int count = std::min(s.pending_frames, frames - produced);
      std::copy_n(s.pending.data() + 2 * s.pending_offset, 2 * count, stereo + 2 * produced);
      s.pending_offset += count;
      s.pending_frames -= count;
      produced += count;
      continue;
    }
    if (!s.resampler) {
      s.resampler.emplace(s.pending_rate);
      s.resampler_finished = false;
    }
    const int taken = s.resampler->write_input(s.pending.data() + 2 * s.pending_offset, s.pending_frames);
    s.pending_offset += taken;
    s.pending_frames -= taken;
  }
  return produced;
}

}  // namespace vexmorine
