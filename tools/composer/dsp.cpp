/*
 * Provides the per-sample building blocks of the composer's synthesis at the fixed sample_rate:
 * pitch and decay conversions, noise, an envelope, two filters, a circular delay line, a stereo
 * reverb and a look-ahead limiter. Each object keeps its own state and advances by one sample on
 * each call to next or process, so it must be called once per sample, in order. The reverb and the
 * limiter are both built on DelayLine, and they rely on its rule that read(n) returns the value
 * written n writes ago.
 */
#include "composer/dsp.h"

#include <algorithm>
#include <cmath>

namespace vexmorine::composer {

namespace {

// Added to the input of recursive filters: it keeps their decaying state out
// of the subnormal range, where arithmetic becomes very slow, and is far
// below anything audible.
constexpr double anti_denormal = 1e-18;

}  // namespace

// Note 69 gives 440 Hz, and every 12 notes doubles the frequency: note 57 gives 220 Hz.
double note_frequency(double midi_note) { return 440.0 * std::exp2((midi_note - 69.0) / 12.0); }

// Gives the per-sample multiplier that falls to 1/e after `seconds`. For example, 0.02 s at 44100
// Hz is exp(-1/882).
double decay_factor(double seconds) { return std::exp(-1.0 / (seconds * sample_rate)); }

double Noise::next() {
  // A linear congruential step whose unsigned arithmetic wraps. The 24 bits kept, divided by 2^23
  // and less 1, give values in [-1, 1).
  state_ = state_ * 1664525u + 1013904223u;
  // The top 24 bits are the well-mixed ones.
  return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
}

void Envelope::set(double attack_seconds, double decay_seconds, double sustain, double release_seconds) {
  // Limiting the sample count to at least 1 makes a zero attack take one sample. An attack of 10
  // ms is 441 samples of 1/441 each.
  attack_step_ = 1.0 / std::max(1.0, attack_seconds * sample_rate);
  decay_ = decay_factor(decay_seconds);
  sustain_ = sustain;
  release_ = decay_factor(release_seconds);
}

void Envelope::gate_on(double velocity) {
  // level_ is not reset here, so a new note ramps up from wherever the previous one left off.
  peak_ = velocity;
  stage_ = Stage::attack;
}

void Envelope::gate_off() {
  // An idle envelope stays idle, so it does not restart its release.
  if (stage_ != Stage::idle) {
    stage_ = Stage::release;
  }
}

double Envelope::next() {
  switch (stage_) {
    case Stage::idle: return 0.0;
    case Stage::attack:
      // Because the step is scaled by peak, the attack lasts the same time whatever the velocity.
      level_ += attack_step_ * peak_;
      if (level_ >= peak_) {
        level_ = peak_;
        stage_ = Stage::decay;
      }
      break;
    // Falls exponentially toward sustain·peak and stays in this stage until gate_off.
    case Stage::decay: level_ = sustain_ * peak_ + (level_ - sustain_ * peak_) * decay_; break;
    case Stage::release:
      level_ *= release_;
      // The release snaps to 0 and goes idle below 1e-5, so active() turns false after a finite
      // time.
      if (level_ < 1e-5) {
        level_ = 0.0;
        stage_ = Stage::idle;
      }
      break;
  }
  return level_;
}

void StateVariableFilter::set(double cutoff_hz, double resonance) {
  // Capping the cutoff at 0.45 of the sample rate keeps tan well away from its pole at the Nyquist
  // frequency.
  const double limited = std::min(cutoff_hz, 0.45 * sample_rate);
  const double g = std::tan(pi * limited / sample_rate);
  // This is the trapezoidal-integrated state variable filter. resonance acts as Q, and higher
  // values give less damping.
  damping_ = 1.0 / resonance;
  a1_ = 1.0 / (1.0 + g * (g + damping_));
  a2_ = g * a1_;
  a3_ = g * a2_;
}

StateVariableFilter::Outputs StateVariableFilter::process(double input) {
  const double v3 = input + anti_denormal - state2_;
  const double v1 = a1_ * state1_ + a2_ * v3;
  const double v2 = state2_ + a2_ * state1_ + a3_ * v3;
  state1_ = 2.0 * v1 - state1_;
  state2_ = 2.0 * v2 - state2_;
  // In order: low pass, band pass and high pass, where the high pass is what remains of the input.
  return {v2, v1, input - damping_ * v1 - v2};
}

// The fraction of the distance the state moves toward the input on each sample, so higher cutoffs
// follow faster.
void OnePole::set(double cutoff_hz) { coefficient_ = 1.0 - std::exp(-2.0 * pi * cutoff_hz / sample_rate); }

double OnePole::low_pass(double input) {
  state_ += coefficient_ * (input + anti_denormal - state_);
  return state_;
}

double DelayLine::read(int delay) const {
  const auto back = static_cast<std::size_t>(delay);
  // The delay must lie in 1 to the line's size. A delay equal to the size returns the slot that
  // the next write will overwrite, which is the oldest value.
  return buffer_[position_ >= back ? position_ - back : position_ + buffer_.size() - back];
}

void DelayLine::write(double value) {
  buffer_[position_] = value;
  if (++position_ == buffer_.size()) {
    position_ = 0;
  }
}

// Offsetting the right side's lengths by 23 samples makes its echoes differ from the left side's,
// which widens the stereo image.
Reverb::Reverb() : left_(make_side(0)), right_(make_side(23)) {}

Reverb::Side Reverb::make_side(int spread) {
  // Mutually prime lengths (in samples) spread the echoes evenly in time.
  static constexpr std::array<int, 8> comb_lengths = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  // These lengths, the 23-sample spread and the combs followed by all-passes follow the well-known
  // Freeverb design. Each line's size equals the delay read from it.
  static constexpr std::array<int, 4> all_pass_lengths = {556, 441, 341, 225};
  Side side;
  for (const int length : comb_lengths) {
    side.combs.push_back({DelayLine(length + spread), length + spread});
  }
  for (const int length : all_pass_lengths) {
    side.all_passes.push_back({DelayLine(length + spread), length + spread});
  }
  return side;
}

void Reverb::set(double room, double damping) {
  // A room of 0 gives a feedback of 0.7 and a room of 1 gives 0.98, so over that range each comb
  // still decays.
  feedback_ = 0.7 + 0.28 * room;
  damping_ = damping;
}

double Reverb::run_side(Side& side, double input, double feedback, double damping) {
  double sum = 0.0;
  for (Comb& comb : side.combs) {
    const double delayed = comb.line.read(comb.length);
    // A one-pole low pass in the feedback path makes each echo duller than the last. A damping of
    // 0 leaves the echoes unfiltered.
    comb.store = delayed * (1.0 - damping) + comb.store * damping + anti_denormal;
    comb.line.write(input + comb.store * feedback);
    sum += delayed;
  }
  for (AllPass& all_pass : side.all_passes) {
    const double delayed = all_pass.line.read(all_pass.length);
    // A Schroeder all-pass with gain 0.5 spreads the echoes in time without changing the overall
    // level.
    all_pass.line.write(sum + delayed * 0.5);
    sum = delayed - sum;
  }
  return sum;
}

void Reverb::process(double input, double& left, double& right) {
  // The combs add up eight echoes; scale back to about the input's level.
  const double scaled = input * 0.015;
  left = run_side(left_, scaled, feedback_, damping_);
  right = run_side(right_, scaled, feedback_, damping_);
}

Limiter::Limiter(int lookahead, double ceiling, double release_seconds)
    : lookahead_(lookahead),
      ceiling_(ceiling),
      // Most of the way down within the look-ahead.
      attack_(1.0 - std::exp(-3.0 / lookahead)),
      release_(1.0 - decay_factor(release_seconds)),
      left_(lookahead),
      right_(lookahead),
      window_(static_cast<std::size_t>(lookahead) + 1) {}

// Computes the smallest gain wanted over the last lookahead + 1 samples and smooths gain_ toward
// it. It then applies the gain to audio delayed by lookahead samples, so the gain has already
// fallen when a peak comes out.
void Limiter::process(double& left, double& right) {
  const double peak = std::max(std::fabs(left), std::fabs(right));
  const double wanted = peak > ceiling_ ? ceiling_ / peak : 1.0;
  const std::size_t capacity = window_.size();
  // A newer, smaller wanted gain makes the larger ones before it irrelevant.
  while (count_ > 0 && window_[(first_ + count_ - 1) % capacity].gain >= wanted) {
    --count_;
  }
  window_[(first_ + count_) % capacity] = {index_, wanted};
  ++count_;
  // Once the front is capacity samples old, it leaves the window.
  if (window_[first_].index <= index_ - static_cast<long long>(capacity)) {
    first_ = (first_ + 1) % capacity;
    --count_;
  }
  ++index_;
  const double target = window_[first_].gain;
  // Uses the fast attack coefficient when the gain must fall, and the slower release coefficient
  // when it may rise.
  gain_ += (target < gain_ ? attack_ : release_) * (target - gain_);

  // Reading before writing makes the output exactly lookahead samples late.
  const double delayed_left = left_.read(lookahead_);
  const double delayed_right = right_.read(lookahead_);
  left_.write(left);
  right_.write(right);
  left = gain_ * delayed_left;
  right = gain_ * delayed_right;
}

}  // namespace vexmorine::composer
