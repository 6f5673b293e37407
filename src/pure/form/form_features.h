#pragma once
// What the form analysis measures of a track, as it is decoded: mono
// samples in, two short series per stretch of audio out. Pure: the caller
// decodes (decoding/track_form_scan.cpp) and feeds the samples in any pieces.
//
// Each stretch is a run of consecutive samples at one rate, starting at a
// known time of the track: the whole track, or one excerpt of a long one.
// The samples are cut into frames of `frame_size` (a power of two near
// 46 ms at the stretch's rate: 2048 at 44100 and 48000 Hz), a frame every
// hop = frame_size / 2 samples, each Hann-windowed and transformed. Of each
// frame:
//   - the onset strength: the spectral flux of the log magnitudes,
//     sum over bins below 8 kHz of max(0, log(1 + m_k) - log(1 + m'_k)),
//     m the frame's magnitudes scaled by 1000 / frame_size, m' the frame
//     before's; a frame's time is that of its centre;
//   - its energy in `form_bands` log-spaced bands from 60 Hz to 16 kHz (or
//     the Nyquist frequency), summed over `hops_per_block` frames (about
//     0.25 s) into one block, stored as log10 of the mean energy.
// The series stay small (a float per hop, form_bands per block: about
// 0.4 MB for an hour), and the samples are not kept.
#include <memory>
#include <span>
#include <vector>

namespace vexmorine {

class RealFft;

inline constexpr int form_bands = 20;
inline constexpr double form_block_seconds = 0.25;

struct FormStretch {
  double start = 0;  // the track time of the stretch's first sample, seconds
  int rate = 0;      // samples per second
  int frame_size = 0;
  int hop = 0;
  int hops_per_block = 0;
  std::vector<float> onset;  // one per hop
  std::vector<float> bands;  // form_bands per whole block, block after block

  double hop_seconds() const { return static_cast<double>(hop) / rate; }
  double block_seconds() const { return hop_seconds() * hops_per_block; }
  // The time of hop `index`'s frame centre.
  double onset_time(double index) const { return start + (index * hop + frame_size / 2.0) / rate; }
  // The time between block `index` - 1 and block `index`.
  double block_boundary_time(int index) const {
    return start + (static_cast<double>(index) * hops_per_block * hop + hop / 2.0) / rate;
  }
  int blocks() const { return static_cast<int>(bands.size()) / form_bands; }
  // Seconds of audio taken.
  double seconds() const { return static_cast<double>(onset.size()) * hop / rate; }
};

class FormFeatures {
 public:
  FormFeatures();
  ~FormFeatures();
  FormFeatures(const FormFeatures&) = delete;
  FormFeatures& operator=(const FormFeatures&) = delete;

  // A new stretch from `start_seconds` of the track, at `rate` (1000 to
  // 768000) samples per second.
  void begin_stretch(double start_seconds, int rate);
  // The next samples of the current stretch.
  void add(std::span<const float> mono);

  const std::vector<FormStretch>& stretches() const { return stretches_; }

 private:
  void take_frame();

  std::vector<FormStretch> stretches_;
  std::unique_ptr<RealFft> fft_;
  int fft_size_ = 0;
  std::vector<float> window_;   // the Hann window
  std::vector<float> pending_;  // the samples of the frame being filled
  int filled_ = 0;
  std::vector<float> log_magnitude_;  // of the frame before, bins below 8 kHz
  std::vector<int> band_first_bin_;   // form_bands + 1 edges
  std::vector<double> block_energy_;  // of the block being summed
  int block_hops_ = 0;
};

}  // namespace vexmorine
