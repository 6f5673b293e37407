#pragma once
// Converts interleaved stereo from any rate to `analysis_rate` (44100 Hz) with
// a windowed-sinc filter. Pure computation.
//
// Output frame n is the band-limited value of the input at position
// n x input_rate / 44100, computed exactly in integers, so every output frame
// depends only on the input and on n: the result does not depend on how the
// input and output are cut into blocks. Input before frame 0 and after
// finish() is silence. The low-pass filter (Kaiser-windowed sinc, beta 8, 32
// zero crossings each side, cut-off 0.46 x the lower of the two rates) passes
// up to 0.42 x the lower rate unchanged, is at -6 dB at 0.46 x and stops by
// 80 dB or more what lies above 0.5 x, so nothing folds back.
//
// Use: write_input() as much as it accepts, read_output() what is ready,
// repeat; after the last input call finish(), then read_output() until it
// gives 0. Total output = ceil(total input x 44100 / input_rate) frames.
// Nothing allocates after construction.
#include <cstdint>
#include <vector>

namespace vexmorine {

class Resampler {
 public:
  explicit Resampler(int input_rate);

  int input_rate() const { return input_rate_; }

  // Copies up to `frames` stereo frames in; returns how many were taken.
  int write_input(const float* stereo, int frames);

  // Writes up to `frames` stereo frames of output; returns how many.
  int read_output(float* stereo, int frames);

  // Marks the end of the input.
  void finish();

 private:
  int input_rate_;
  std::int64_t step_up_;            // 44100 / gcd
  std::int64_t step_down_;          // input_rate / gcd
  int half_width_;                  // input frames used on each side of a position
  std::vector<float> kernel_;       // kernel at phase_resolution steps from 0 to half_width_
  std::vector<double> weights_;     // scratch: 2 x half_width_ weights of one output
  std::vector<float> buffer_;       // stereo input frames, buffer_start_ first
  std::int64_t buffer_start_ = 0;   // input frame held at buffer_[0]
  std::int64_t buffer_frames_ = 0;  // frames held
  std::int64_t input_total_ = 0;    // frames written since construction
  std::int64_t output_next_ = 0;    // next output frame
  bool finished_ = false;
};

}  // namespace vexmorine
