#pragma once
// Building blocks of the composer's synthesiser: oscillators, noise,
// envelopes, filters, a delay line and a stereo reverb. Every block advances
// one sample per call at `sample_rate` and keeps all its state inside itself,
// so the same calls give the same numbers on every run. No I/O.
#include <array>
#include <cstdint>
#include <vector>

#include "spectrum/spectrum.h"

namespace vexmorine::composer {

// The stand-in is composed at the rate the show takes its spectrum at, so it
// reaches the analysis exactly as composed, with no resampling on the way.
inline constexpr int sample_rate = analysis_rate;
inline constexpr double sample_seconds = 1.0 / sample_rate;
inline constexpr double pi = 3.14159265358979323846;

// sin(2 pi x turns), within about 1e-9 of the exact value for |turns| below
// 2^52. Inline and free of library calls: oscillators call it every sample.
inline double sine_turns(double turns) {
  // Whole turns off (truncation, then one step for negative arguments), then
  // y in [-1/2, 1/2) with sin(2 pi turns) = -sin(2 pi y), folded to
  // [-1/4, 1/4] where the series converges fast.
  double fraction = turns - static_cast<double>(static_cast<long long>(turns));
  if (fraction < 0.0) {
    fraction += 1.0;
  }
  double y = fraction - 0.5;
  if (y > 0.25) {
    y = 0.5 - y;
  } else if (y < -0.25) {
    y = -0.5 - y;
  }
  const double z = 2.0 * pi * y;
  const double z2 = z * z;
  // Taylor series to z^13: the first omitted term is below 1e-9 at pi/2.
  double sum = 1.0 / 6227020800.0;
  sum = sum * z2 - 1.0 / 39916800.0;
  sum = sum * z2 + 1.0 / 362880.0;
  sum = sum * z2 - 1.0 / 5040.0;
  sum = sum * z2 + 1.0 / 120.0;
  sum = sum * z2 - 1.0 / 6.0;
  sum = sum * z2 + 1.0;
  return -(z * sum);
}

// Correction of a sawtooth step of height 2 that falls inside one sample
// (polyBLEP), for a phase in turns advancing by `increment` per sample.
inline double poly_blep(double phase, double increment) {
  if (phase < increment) {
    const double x = phase / increment;
    return x + x - x * x - 1.0;
  }
  if (phase > 1.0 - increment) {
    const double x = (phase - 1.0) / increment;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

// Frequency in Hz of a MIDI note number (69 is A4, 440 Hz; 12 per octave).
double note_frequency(double midi_note);

// The factor per sample that makes a level fall to 1/e in `seconds`.
double decay_factor(double seconds);

// Sine oscillator; the phase runs in turns, 0 to 1.
class SineOscillator {
 public:
  void set_frequency(double hz) { increment_ = hz * sample_seconds; }
  void reset(double phase = 0.0) { phase_ = phase; }
  double next() {
    const double value = sine_turns(phase_);
    advance();
    return value;
  }

 private:
  // Frequencies stay below the sample rate, so one subtraction wraps.
  void advance() {
    phase_ += increment_;
    if (phase_ >= 1.0) {
      phase_ -= 1.0;
    }
  }
  double phase_ = 0.0;
  double increment_ = 0.0;
};

// Sawtooth from -1 to 1 with its steps smoothed (polyBLEP), so that high
// notes do not fold back into audible aliases.
class SawOscillator {
 public:
  void set_frequency(double hz) { increment_ = hz * sample_seconds; }
  void reset(double phase = 0.0) { phase_ = phase; }
  double next() {
    const double value = 2.0 * phase_ - 1.0 - poly_blep(phase_, increment_);
    phase_ += increment_;
    if (phase_ >= 1.0) {
      phase_ -= 1.0;
    }
    return value;
  }

 private:
  double phase_ = 0.0;
  double increment_ = 0.0;
};

// Uniform noise in [-1, 1) from a linear congruential generator; the seed
// fixes the sequence.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  double next();

 private:
  std::uint32_t state_;
};

// Attack (linear), decay (exponential towards the sustain level) and release
// (exponential towards zero). Levels are relative to the velocity given to
// gate_on.
class Envelope {
 public:
  void set(double attack_seconds, double decay_seconds, double sustain, double release_seconds);
  void gate_on(double velocity);
  void gate_off();
  double next();
  bool active() const { return stage_ != Stage::idle; }

 private:
  enum class Stage { idle, attack, decay, release };
  Stage stage_ = Stage::idle;
  double level_ = 0.0;
  double peak_ = 0.0;
  double attack_step_ = 1.0;
  double decay_ = 0.0;
  double sustain_ = 0.0;
  double release_ = 0.0;
};

// Trapezoidal state-variable filter: low, band and high pass at once,
// stable for any cutoff below half the sample rate.
class StateVariableFilter {
 public:
  struct Outputs {
    double low;
    double band;
    double high;
  };
  // resonance: 0.5 is gentle, towards 10 it rings.
  void set(double cutoff_hz, double resonance);
  Outputs process(double input);
  void reset() { state1_ = state2_ = 0.0; }

 private:
  double a1_ = 1.0, a2_ = 0.0, a3_ = 0.0, damping_ = 2.0;
  double state1_ = 0.0, state2_ = 0.0;
};

// One-pole smoothing: low pass, and its complement as a high pass.
class OnePole {
 public:
  void set(double cutoff_hz);
  double low_pass(double input);
  double high_pass(double input) { return input - low_pass(input); }

 private:
  double coefficient_ = 1.0;
  double state_ = 0.0;
};

// Circular delay line holding up to `capacity` samples.
class DelayLine {
 public:
  explicit DelayLine(int capacity) : buffer_(static_cast<std::size_t>(capacity), 0.0) {}
  // The sample written `delay` writes ago, 1 <= delay <= capacity.
  double read(int delay) const;
  void write(double value);

 private:
  std::vector<double> buffer_;
  std::size_t position_ = 0;
};

// Stereo room: eight damped feedback combs and four all-passes per side, the
// right side a little longer than the left so that the two decorrelate.
class Reverb {
 public:
  Reverb();
  // room: 0 to 1, the tail length; damping: 0 to 1, how fast highs die.
  void set(double room, double damping);
  void process(double input, double& left, double& right);

 private:
  struct Comb {
    DelayLine line;
    int length;
    double store = 0.0;
  };
  struct AllPass {
    DelayLine line;
    int length;
  };
  struct Side {
    std::vector<Comb> combs;
    std::vector<AllPass> all_passes;
  };
  static Side make_side(int spread);
  static double run_side(Side& side, double input, double feedback, double damping);

  Side left_;
  Side right_;
  double feedback_ = 0.8;
  double damping_ = 0.3;
};

// Look-ahead peak limiter for a stereo pair. The sound comes out `lookahead`
// samples late; by then the gain has already eased down ahead of any peak
// that would pass `ceiling`, and afterwards it recovers with
// `release_seconds`. Keeps the loudness up without the harshness of
// clipping every peak.
class Limiter {
 public:
  Limiter(int lookahead, double ceiling, double release_seconds);
  void process(double& left, double& right);

 private:
  struct Wanted {
    long long index;
    double gain;
  };
  int lookahead_;
  double ceiling_;
  double attack_;
  double release_;
  DelayLine left_;
  DelayLine right_;
  // The smallest wanted gains of the look-ahead window, oldest first, each
  // smaller than the ones before it (a ring of lookahead + 1 entries).
  std::vector<Wanted> window_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  long long index_ = 0;
  double gain_ = 1.0;
};

}  // namespace vexmorine::composer
