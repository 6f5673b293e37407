/*
 * Decodes the best video stream of a file and reduces each frame to a grid of averaged
 * linear-light colours. State holds the FFmpeg contexts. open() finds the stream, its frame rate
 * and its decoder, and fills the sRGB-to-linear table. next() then pulls one frame through
 * decode(), converts it to packed RGB24 with a scaler that follows the frame size, and lets
 * average() sum the linearised pixels into blocks. columns and rows are stored before State::open
 * runs, and next() needs a successful open().
 */
#include "capture/video_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cstdint>
#include <vector>

#include "ffmpeg/ffmpeg_support.h"

namespace vexmorine {

struct VideoReader::State {
  FfmpegPointer<AVFormatContext> format;
  FfmpegPointer<AVCodecContext> codec;
  FfmpegPointer<AVPacket> packet{av_packet_alloc()};
  FfmpegPointer<AVFrame> frame{av_frame_alloc()};
  FfmpegPointer<SwsContext> scaler;
  int stream = -1;
  int columns = 0, rows = 0;
  double frames_per_second = 0;
  bool flushing = false;
  std::array<float, 256> linear{};  // sRGB byte to linear light
  std::vector<std::uint8_t> rgb;    // the frame, 3 bytes a pixel
  std::vector<double> sums;         // per block: R, G, B and the pixel count

  bool open(const std::string& path, std::string& error);
  // The decoder's next frame into `frame`: 1, 0 at the end, < 0 an error.
  int decode();
  void average(std::span<LinearRgb> blocks);
};

bool VideoReader::State::open(const std::string& path, std::string& error) {
  AVFormatContext* opened = nullptr;
  int code = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
  // Ownership passes to format at once; when opening fails, avformat_open_input leaves the pointer
  // null, so the reset holds nothing.
  format.reset(opened);
  if (code >= 0) code = avformat_find_stream_info(format.get(), nullptr);
  if (code < 0) {
    error = "cannot read: " + ffmpeg_error_text(code);
    return false;
  }
  const AVCodec* decoder = nullptr;
  stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream < 0 || decoder == nullptr) {
    error = "no video stream that FFmpeg decodes";
    return false;
  }
  const AVStream* video = format->streams[stream];
  // avg_frame_rate is used when its numerator is positive, else r_frame_rate. A fraction with a
  // zero or negative part gives 0 and open fails; 30/1 gives 30.
  AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
  frames_per_second = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
  if (!(frames_per_second > 0)) {
    error = "the video stream has no frame rate";
    return false;
  }
  codec.reset(avcodec_alloc_context3(decoder));
  code = codec ? avcodec_parameters_to_context(codec.get(), video->codecpar) : AVERROR(ENOMEM);
  if (code >= 0) code = avcodec_open2(codec.get(), decoder, nullptr);
  if (code < 0) {
    error = "cannot decode its video: " + ffmpeg_error_text(code);
    return false;
  }
  // Each of the 256 byte values gets its linear_from_srgb value once, so average() looks up a
  // float per channel instead of evaluating the curve per pixel.
  for (int byte = 0; byte < 256; ++byte) {
    linear[static_cast<std::size_t>(byte)] = static_cast<float>(linear_from_srgb(byte / 255.0));
  }
  return true;
}

// A frame is asked for first, and a packet is read only when the decoder answers EAGAIN. At the
// end of the file a null packet starts draining: receive then yields the buffered frames and
// finally AVERROR_EOF, which returns 0.
int VideoReader::State::decode() {
  for (;;) {
    const int received = avcodec_receive_frame(codec.get(), frame.get());
    if (received == 0) return 1;
    if (received == AVERROR_EOF) return 0;
    if (received != AVERROR(EAGAIN)) return received;
    const int read = av_read_frame(format.get(), packet.get());
    if (read == AVERROR_EOF) {
      avcodec_send_packet(codec.get(), nullptr);
      continue;
    }
    if (read < 0) return read;
    // Packets of other streams are dropped unsent, with sent left at 0 so they are not errors.
    const int sent = packet->stream_index == stream ? avcodec_send_packet(codec.get(), packet.get()) : 0;
    av_packet_unref(packet.get());
    // A damaged packet is skipped, as players skip it.
    if (sent < 0 && sent != AVERROR_INVALIDDATA) return sent;
  }
}

void VideoReader::State::average(std::span<LinearRgb> blocks) {
  const int width = frame->width, height = frame->height;
  // Four doubles per block, zeroed again for every frame.
  sums.assign(static_cast<std::size_t>(columns) * rows * 4, 0.0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* pixel = rgb.data() + static_cast<std::size_t>(y) * width * 3;
    // Pixel row y falls in block row y * rows / height; with height 400 and rows 25, rows 0 to 15
    // land in block row 0. Since y < height, the index stays below rows.
    double* row = sums.data() + static_cast<std::size_t>(y * rows / height) * columns * 4;
    for (int x = 0; x < width; ++x, pixel += 3) {
      double* block = row + static_cast<std::size_t>(x * columns / width) * 4;
      block[0] += linear[pixel[0]];
      block[1] += linear[pixel[1]];
      block[2] += linear[pixel[2]];
      block[3] += 1;
    }
  }
  for (std::size_t at = 0; at < blocks.size(); ++at) {
    const double* block = sums.data() + at * 4;
    // A video smaller than the grid leaves blocks empty: they take the pixel
    // they lie on.
    if (block[3] == 0) {
      // With a 10-pixel-wide video on 40 columns, pixels fill only every fourth column, and empty
      // block column 7 reads pixel x = 7 * 10 / 40 = 1.
      const int x = static_cast<int>(at % columns) * width / columns,
                y = static_cast<int>(at / columns) * height / rows;
      const std::uint8_t* pixel = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      blocks[at] = {linear[pixel[0]], linear[pixel[1]], linear[pixel[2]]};
      continue;
    }
    // The mean is taken of linear values, giving the light the block emits rather than a mean of
    // encoded bytes.
    blocks[at] = {static_cast<float>(block[0] / block[3]), static_cast<float>(block[1] / block[3]),
                  static_cast<float>(block[2] / block[3])};
  }
}

VideoReader::VideoReader() : state_(std::make_unique<State>()) {}
VideoReader::~VideoReader() = default;

// columns and rows are stored unchecked; average() sizes sums from them and next() checks the span
// against their product.
bool VideoReader::open(const std::string& path, int columns, int rows, std::string& error) {
  state_->columns = columns;
  state_->rows = rows;
  return state_->open(path, error);
}

double VideoReader::frames_per_second() const { return state_->frames_per_second; }

VideoReader::Step VideoReader::next(std::span<LinearRgb> blocks, std::string& error) {
  State& state = *state_;
  const int decoded = state.decode();
  if (decoded == 0) return Step::end;
  if (decoded < 0) {
    error = "cannot decode its video: " + ffmpeg_error_text(decoded);
    return Step::error;
  }
  const AVFrame& frame = *state.frame;
  // A stream may change its size midway: the scaler follows.
  state.scaler.reset(sws_getCachedContext(state.scaler.release(), frame.width, frame.height,
                                          static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                                          AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr));
  // The span must hold exactly columns x rows blocks; 80 x 25 needs 2000.
  if (!state.scaler || blocks.size() != static_cast<std::size_t>(state.columns) * state.rows) {
    error = "cannot convert its frames to RGB";
    return Step::error;
  }
  // An unspecified matrix falls back to libswscale's default; any other AVCOL_SPC value is passed
  // as the matrix number sws_getCoefficients takes.
  const int matrix = frame.colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : static_cast<int>(frame.colorspace);
  // The source is full range when the frame says JPEG range and limited otherwise; the destination
  // is full-range RGB. Brightness 0 with contrast and saturation 1 << 16 (1.0 in 16.16 fixed
  // point) leave colours unchanged.
  sws_setColorspaceDetails(state.scaler.get(), sws_getCoefficients(matrix), frame.color_range == AVCOL_RANGE_JPEG,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  // Rows are packed with no padding, stride 3 * width, which average() assumes when it indexes
  // rgb.
  state.rgb.resize(static_cast<std::size_t>(frame.width) * frame.height * 3);
  std::uint8_t* planes[1] = {state.rgb.data()};
  const int strides[1] = {3 * frame.width};
  sws_scale(state.scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
  state.average(blocks);
  return Step::frame;
}

}  // namespace vexmorine
