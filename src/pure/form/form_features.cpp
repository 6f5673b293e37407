/*
 * Cuts each stretch of mono samples into half-overlapping, Hann-windowed frames and turns each
 * frame into an onset value and band energies. begin_stretch must come before add: it fixes the
 * frame size, hop and block length, and rebuilds the transform and window only when the size
 * changes. It also clears the pending samples, the previous magnitudes and the block sum. add
 * fills pending_, calls take_frame at each full frame, then keeps that frame's second half;
 * take_frame appends to the stretch last begun.
 */
#include "form/form_features.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "analysis/real_fft.h"

namespace vexmorine {
namespace {

constexpr double lowest_band_hz = 60;
constexpr double highest_band_hz = 16000;
constexpr double onset_top_hz = 8000;
constexpr double frame_seconds = 0.046;
constexpr double pi = 3.14159265358979323846;

int frame_size_for(int rate) {
  int size = 256;
  while (size * 2 <= frame_seconds * rate * 1.5) size *= 2;
  return size;
}

}  // namespace

FormFeatures::FormFeatures() = default;
FormFeatures::~FormFeatures() = default;

void FormFeatures::begin_stretch(double start_seconds, int rate) {
  FormStretch stretch;
  stretch.start = start_seconds;
  stretch.rate = rate;
  stretch.frame_size = frame_size_for(rate);
  stretch.hop = stretch.frame_size / 2;
  // At 44100 Hz, 0.25 x 44100 / 1024 = 10.77, which rounds to 11 hops a block; never fewer than 1.
  stretch.hops_per_block = std::max(1, static_cast<int>(std::lround(form_block_seconds * rate / stretch.hop)));
  const int size = stretch.frame_size;
  if (size != fft_size_) {
    fft_ = std::make_unique<RealFft>(size);
    fft_size_ = size;
    window_.resize(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
      // The half-sample offset keeps every weight above zero.
      window_[static_cast<std::size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2 * pi * (i + 0.5) / size));
    }
  }
  pending_.assign(static_cast<std::size_t>(size), 0.0f);
  filled_ = 0;
  const double bin_hz = static_cast<double>(rate) / size;
  const int nyquist_bin = size / 2;
  // Bins below 8 kHz, capped at the Nyquist bin for low rates. At 44100 Hz and a size of 2048,
  // 8000 / 21.53 gives 371 bins, the DC bin included.
  log_magnitude_.assign(static_cast<std::size_t>(std::min(nyquist_bin, static_cast<int>(onset_top_hz / bin_hz))), 0.0f);
  // Log-spaced band edges, each band at least one bin wide.
  const double top = std::min(highest_band_hz, rate / 2.0);
  band_first_bin_.assign(form_bands + 1, 0);
  for (int band = 0; band <= form_bands; ++band) {
    const double hz = lowest_band_hz * std::pow(top / lowest_band_hz, static_cast<double>(band) / form_bands);
    int bin = std::max(1, static_cast<int>(std::lround(hz / bin_hz)));
    if (band > 0) bin = std::max(bin, band_first_bin_[static_cast<std::size_t>(band - 1)] + 1);
    // Band b spans bins first[b] to first[b + 1] - 1. The cap at nyquist_bin + 1 lets the top band
    // take the Nyquist bin, and it may leave bands empty at low rates.
    band_first_bin_[static_cast<std::size_t>(band)] = std::min(bin, nyquist_bin + 1);
  }
  block_energy_.assign(form_bands, 0.0);
  block_hops_ = 0;
  stretches_.push_back(std::move(stretch));
}

void FormFeatures::add(std::span<const float> mono) {
  const FormStretch& stretch = stretches_.back();
  const int size = stretch.frame_size;
  std::size_t taken = 0;
  while (taken < mono.size()) {
    const std::size_t room = static_cast<std::size_t>(size - filled_);
    const std::size_t count = std::min(room, mono.size() - taken);
    std::copy_n(mono.begin() + static_cast<std::ptrdiff_t>(taken), count, pending_.begin() + filled_);
    filled_ += static_cast<int>(count);
    taken += count;
    if (filled_ == size) {
      take_frame();
      // The second half becomes the next frame's first.
      std::copy(pending_.begin() + stretch.hop, pending_.end(), pending_.begin());
      filled_ = size - stretch.hop;
    }
  }
}

void FormFeatures::take_frame() {
  FormStretch& stretch = stretches_.back();
  const int size = stretch.frame_size;
  const std::span<float> input = fft_->input();
  for (int i = 0; i < size; ++i) {
    input[static_cast<std::size_t>(i)] = pending_[static_cast<std::size_t>(i)] * window_[static_cast<std::size_t>(i)];
  }
  const std::span<const std::complex<float>> bins = fft_->transform();

  const double scale = 1000.0 / size;
  double flux = 0;
  for (std::size_t k = 0; k < log_magnitude_.size(); ++k) {
    const float level = static_cast<float>(std::log1p(std::abs(bins[k]) * scale));
    flux += std::max(0.0f, level - log_magnitude_[k]);
    log_magnitude_[k] = level;
  }
  // The first frame has nothing before it to rise from.
  stretch.onset.push_back(stretch.onset.empty() ? 0.0f : static_cast<float>(flux));

  for (int band = 0; band < form_bands; ++band) {
    double energy = 0;
    for (int k = band_first_bin_[static_cast<std::size_t>(band)];
         k < band_first_bin_[static_cast<std::size_t>(band + 1)]; ++k) {
      energy += std::norm(bins[static_cast<std::size_t>(k)]);
    }
    block_energy_[static_cast<std::size_t>(band)] += energy;
  }
  if (++block_hops_ == stretch.hops_per_block) {
    // Dividing by the hops and by size squared gives the mean energy per frame. The 1e-12 floor
    // keeps silence at -12 rather than minus infinity. A partial block left at the end of a
    // stretch is never stored.
    const double norm = 1.0 / (static_cast<double>(stretch.hops_per_block) * size * size);
    for (double& energy : block_energy_) {
      stretch.bands.push_back(static_cast<float>(std::log10(energy * norm + 1e-12)));
      energy = 0;
    }
    block_hops_ = 0;
  }
}

}  // namespace vexmorine
