/*
 * Converts interleaved stereo to analysis_rate by evaluating a Kaiser-windowed sinc at exact
 * rational positions. The constructor reduces the rate ratio, tabulates half of the symmetric
 * kernel and primes the buffer with silence. write_input discards frames that no future output
 * reaches and appends new ones. read_output turns buffered frames into output until it would need
 * a frame not yet written, or, after finish(), until it reaches the end of the input.
 */
#include "analysis/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "analysis/spectrum_analyser.h"

namespace vexmorine {
namespace {

constexpr double pi = 3.14159265358979323846264338327950288;
constexpr int zero_crossings = 32;
constexpr double kaiser_beta = 8.0;
constexpr double passband = 0.46;      // of the lower rate
constexpr int phase_resolution = 256;  // kernel table steps per input frame
constexpr int block_frames = 4096;     // input accepted beyond the filter span

// Modified Bessel function of the first kind, order 0, by its power series.
double bessel_i0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double quarter_x_squared = x * x / 4.0;
  for (int k = 1; k < 200; ++k) {
    term *= quarter_x_squared / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

}  // namespace

Resampler::Resampler(int input_rate) : input_rate_(input_rate) {
  const std::int64_t divisor =
      std::gcd(static_cast<std::int64_t>(analysis_rate), static_cast<std::int64_t>(input_rate));
  // For 48000 Hz the gcd is 300, so step_up_ is 147 and step_down_ is 160: output n sits at input
  // position 160 n / 147.
  step_up_ = analysis_rate / divisor;
  step_down_ = input_rate / divisor;

  // Cut-off in cycles per input frame.
  const double cutoff = passband * std::min(input_rate, analysis_rate) / input_rate;
  // Enough input frames on each side to span zero_crossings of the sinc: at 48000 Hz the cut-off
  // is 0.46 × 44100 / 48000 ≈ 0.4226, so the half width is ceil(32 / 0.845) = 38.
  half_width_ = static_cast<int>(std::ceil(zero_crossings / (2.0 * cutoff)));

  // The table extends two entries beyond half_width_ × phase_resolution because a distance of
  // exactly half_width_ reads both entry index and entry index + 1.
  const int table_size = half_width_ * phase_resolution + 2;
  kernel_.resize(table_size);
  const double i0_beta = bessel_i0(kaiser_beta);
  for (int j = 0; j < table_size; ++j) {
    const double x = static_cast<double>(j) / phase_resolution;
    const double r = x / half_width_;
    if (r >= 1.0) {
      kernel_[j] = 0.0f;
      continue;
    }
    const double u = 2.0 * cutoff * x;
    const double sinc = u == 0.0 ? 1.0 : std::sin(pi * u) / (pi * u);
    const double window = bessel_i0(kaiser_beta * std::sqrt(1.0 - r * r)) / i0_beta;
    // The factor 2 × cutoff makes the taps of one output sum to about 1, so a constant input keeps
    // its level.
    kernel_[j] = static_cast<float>(2.0 * cutoff * sinc * window);
  }
  weights_.resize(2 * static_cast<std::size_t>(half_width_));

  // Silence before the first frame: the first outputs look back half_width_.
  const std::int64_t capacity = 2 * static_cast<std::int64_t>(half_width_) + block_frames;
  buffer_.assign(2 * static_cast<std::size_t>(capacity), 0.0f);
  buffer_start_ = -half_width_;
  // The half_width_ silent frames count as held but are not counted in input_total_.
  buffer_frames_ = half_width_;
}

int Resampler::write_input(const float* stereo, int frames) {
  if (finished_ || frames <= 0) return 0;
  // Frames before the first one the next output needs will never be read.
  const std::int64_t first_needed = (output_next_ * step_down_) / step_up_ - half_width_ + 1;
  const std::int64_t drop = std::clamp<std::int64_t>(first_needed - buffer_start_, 0, buffer_frames_);
  if (drop > 0) {
    std::memmove(buffer_.data(), buffer_.data() + 2 * drop,
                 sizeof(float) * 2 * static_cast<std::size_t>(buffer_frames_ - drop));
    buffer_start_ += drop;
    buffer_frames_ -= drop;
  }
  const std::int64_t capacity = static_cast<std::int64_t>(buffer_.size() / 2);
  // Fewer than `frames` are taken when the buffer is full; the caller offers the rest after
  // reading output, which lets the next call drop old frames.
  const int taken = static_cast<int>(std::min<std::int64_t>(frames, capacity - buffer_frames_));
  std::memcpy(buffer_.data() + 2 * buffer_frames_, stereo, sizeof(float) * 2 * static_cast<std::size_t>(taken));
  buffer_frames_ += taken;
  input_total_ += taken;
  return taken;
}

void Resampler::finish() { finished_ = true; }

int Resampler::read_output(float* stereo, int frames) {
  const std::int64_t buffer_end = buffer_start_ + buffer_frames_;
  int produced = 0;
  while (produced < frames) {
    const std::int64_t position = output_next_ * step_down_;  // in 1 / step_up_ input frames
    const std::int64_t centre = position / step_up_;
    if (finished_) {
      // Outputs stop once their position reaches the end of the input, giving ceil(input_total_ ×
      // step_up_ / step_down_) frames in all.
      if (position >= input_total_ * step_up_) break;
    } else if (centre + half_width_ >= buffer_end) {
      break;
    }
    const double fraction = static_cast<double>(position % step_up_) / static_cast<double>(step_up_);
    // Taps at input frames centre - half_width_ + 1 ... centre + half_width_.
    for (int t = 0; t < 2 * half_width_; ++t) {
      const int offset = t - half_width_ + 1;  // frame - centre
      const double distance = std::fabs(offset - fraction);
      const double table_position = distance * phase_resolution;
      const auto index = static_cast<std::size_t>(table_position);
      const double blend = table_position - static_cast<double>(index);
      // Linear interpolation between neighbouring table entries; the kernel is symmetric, so only
      // the distance matters.
      weights_[t] = kernel_[index] + (kernel_[index + 1] - kernel_[index]) * blend;
    }
    double left = 0.0;
    double right = 0.0;
    const std::int64_t first = centre - half_width_ + 1;
    for (int t = 0; t < 2 * half_width_; ++t) {
      const std::int64_t frame = first + t;
      // Past the end of a finished input the signal is silence.
      if (frame >= buffer_end) break;
      const float* sample = buffer_.data() + 2 * (frame - buffer_start_);
      left += weights_[t] * sample[0];
      right += weights_[t] * sample[1];
    }
    stereo[2 * produced] = static_cast<float>(left);
    stereo[2 * produced + 1] = static_cast<float>(right);
    ++produced;
    ++output_next_;
  }
  return produced;
}

}  // namespace vexmorine
