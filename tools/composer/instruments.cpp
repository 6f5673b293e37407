/*
 * Each instrument keeps its own oscillators, noise sources, filters and levels. A trigger or note
 * call resets its levels, and next(), called once per output sample, returns the current value and
 * then multiplies each level by a per-sample factor, so a level falls to 1/e in the seconds given
 * to decay_factor. A part whose watched level is below 1e-5 returns silence without touching its
 * oscillators. Pad and Pluck hand out voices in turn, so a new note takes the voice used longest
 * ago whether or not it still sounds. Bass, Pluck and Lead recompute filter coefficients or
 * pitches only when their counter runs out.
 */
#include "composer/instruments.h"

#include <algorithm>
#include <cmath>

namespace vexmorine::composer {

namespace {

// Filter coefficients need a tangent; refreshing them every 32 samples is
// fine for envelopes that last tens of milliseconds.
constexpr int control_period = 32;

// Per-sample factors, computed once.
const double kick_sub_decay = decay_factor(0.30);
const double kick_sub_pitch_decay = decay_factor(0.035);
const double kick_body_decay = decay_factor(0.12);
const double kick_body_pitch_decay = decay_factor(0.012);
const double kick_click_decay = decay_factor(0.0025);
const double kick_duck_decay = decay_factor(0.13);
const double snare_noise_decay = decay_factor(0.14);
const double snare_tone_decay = decay_factor(0.07);
const double hat_closed_decay = decay_factor(0.035);
const double hat_open_decay = decay_factor(0.22);
const double bass_filter_decay = decay_factor(0.09);
const double glide_factor = decay_factor(0.012);
const double lead_glide_factor = decay_factor(0.035);
const double vibrato_fade = decay_factor(0.35);
const double bell_decay = decay_factor(0.6);
const double bell_partial_decay = decay_factor(0.15);

// Equal-power gains of a pan position from -1 (left) to 1 (right).
void pan_gains(double pan, double& left, double& right) {
  // left is sin(2 pi (angle + 1/4)), a cosine, so left squared plus right squared is always 1; pan
  // 0 gives angle 1/8 and about 0.707 each, and pan -1 gives left 1 and right 0.
  const double angle = (pan + 1.0) * 0.125;  // 0 to 1/4 turn
  left = sine_turns(angle + 0.25);
  right = sine_turns(angle);
}

}  // namespace

// Every level restarts at 1 and both oscillators at phase 0, so each hit sounds the same and
// velocity only scales the finished sample.
void Kick::trigger(double velocity) {
  velocity_ = velocity;
  sub_level_ = 1.0;
  sub_pitch_ = 1.0;
  body_level_ = 1.0;
  body_pitch_ = 1.0;
  click_level_ = 1.0;
  duck_ = 1.0;
  sub_.reset(0.0);
  body_.reset(0.0);
}

double Kick::next() {
  // The duck falls on every call, before the silence test, so it keeps falling after the drum has
  // died away.
  duck_ *= kick_duck_decay;
  if (sub_level_ < 1e-5 && body_level_ < 1e-5) {
    return 0.0;
  }
  // Sub pitch starts at 178 Hz on a hit and falls towards 48 Hz; the body goes from 284 Hz towards
  // 214 Hz, faster.
  sub_.set_frequency(48.0 + 130.0 * sub_pitch_);
  body_.set_frequency(214.0 + 70.0 * body_pitch_);
  const double value =
      0.8 * sub_level_ * sub_.next() + 0.25 * body_level_ * body_.next() + 0.2 * click_level_ * noise_.next();
  // Levels decay after the sample is formed, so the first sample after a trigger is at full level.
  sub_level_ *= kick_sub_decay;
  sub_pitch_ *= kick_sub_pitch_decay;
  body_level_ *= kick_body_decay;
  body_pitch_ *= kick_body_pitch_decay;
  click_level_ *= kick_click_decay;
  return velocity_ * value;
}

Snare::Snare() {
  band_.set(1900.0, 0.8);
  tone_.set_frequency(186.0);
}

// Both levels start equal, and the tone decays faster, so the tone is always quieter than the
// noise; this is why next() tests only the noise level.
void Snare::trigger(double velocity) {
  noise_level_ = velocity;
  tone_level_ = velocity;
  tone_.reset(0.0);
}

double Snare::next() {
  if (noise_level_ < 1e-5) {
    return 0.0;
  }
  const StateVariableFilter::Outputs noise = band_.process(noise_.next());
  // The band output plus 30% of the high output keeps some hiss above 1900 Hz.
  const double value = 0.45 * noise_level_ * (noise.band + 0.3 * noise.high) + 0.22 * tone_level_ * tone_.next();
  noise_level_ *= snare_noise_decay;
  tone_level_ *= snare_tone_decay;
  return value;
}

HiHat::HiHat() {
  first_.set(7000.0);
  second_.set(7000.0);
}

// A new hit replaces the decay, so an open hat struck again as closed is cut short.
void HiHat::trigger(double velocity, bool open) {
  level_ = velocity;
  decay_ = open ? hat_open_decay : hat_closed_decay;
}

double HiHat::next() {
  if (level_ < 1e-5) {
    return 0.0;
  }
  // Two 7 kHz one-pole high passes in series give a steeper slope than one.
  const double value = second_.high_pass(first_.high_pass(noise_.next()));
  const double out = 0.2 * level_ * value;
  level_ *= decay_;
  return out;
}

Bass::Bass() { envelope_.set(0.004, 0.18, 0.7, 0.04); }

// The glide happens only while a note still sounds; from silence the new note starts at its own
// pitch.
void Bass::note_on(double midi_note, double velocity) {
  target_frequency_ = note_frequency(midi_note);
  if (!envelope_.active()) {
    frequency_ = target_frequency_;
  }
  filter_envelope_ = 1.0;
  envelope_.gate_on(velocity);
}

void Bass::note_off() { envelope_.gate_off(); }

double Bass::next() {
  if (!envelope_.active()) {
    return 0.0;
  }
  // Exponential glide: the distance to the target in Hz shrinks to 1/e in 12 ms.
  frequency_ = target_frequency_ + (frequency_ - target_frequency_) * glide_factor;
  // counter_ starts at 0, so the first sample after construction sets the filter.
  if (counter_-- <= 0) {
    counter_ = control_period;
    // The cutoff opens at 6.5 times the pitch and settles to 1.5 times; at 55 Hz that is 357.5 Hz
    // falling to 82.5 Hz.
    filter_.set(frequency_ * (1.5 + 5.0 * filter_envelope_), 0.9);
  }
  filter_envelope_ *= bass_filter_decay;
  fundamental_.set_frequency(frequency_);
  sub_.set_frequency(frequency_ * 0.5);
  saw_.set_frequency(frequency_);
  const double tone = 0.85 * fundamental_.next() + 0.05 * sub_.next() + 0.2 * filter_.process(saw_.next()).low;
  return envelope_.next() * tone;
}

Pad::Pad() {
  for (Voice& voice : voices_) {
    voice.envelope.set(0.35, 1.2, 0.75, 0.7);
  }
}

void Pad::play_chord(const int* notes, int count, double velocity, double top_velocity) {
  // The sounding voices fade out through their release while the new notes take the next voices in
  // turn; if a chord reuses a voice still releasing, its envelope restarts from gate_on.
  release();
  for (int i = 0; i < count; ++i) {
    Voice& voice = voices_[next_voice_];
    next_voice_ = (next_voice_ + 1) % voices_.size();
    const double frequency = note_frequency(notes[i]);
    voice.sine.set_frequency(frequency);
    // A few cents apart on each side: the chord breathes and widens.
    voice.left_saw.set_frequency(frequency * 1.0041);
    voice.right_saw.set_frequency(frequency * 0.9959);
    // The cutoff follows the pitch up to a cap: 220 Hz gives 572 Hz, and any note above about 538
    // Hz is held at 1400 Hz.
    const double cutoff = std::min(2.6 * frequency, 1400.0);
    voice.left_filter.set(cutoff, 0.7);
    voice.right_filter.set(cutoff, 0.7);
    voice.envelope.gate_on(i == count - 1 ? top_velocity : velocity);
  }
}

void Pad::release() {
  for (Voice& voice : voices_) {
    voice.envelope.gate_off();
  }
}

void Pad::next(double& left, double& right) {
  left = 0.0;
  right = 0.0;
  for (Voice& voice : voices_) {
    if (!voice.envelope.active()) {
      continue;
    }
    const double level = voice.envelope.next();
    // The sine is shared by both sides; only the saws differ between left and right.
    const double sine = 0.6 * voice.sine.next();
    left += level * (sine + 0.25 * voice.left_filter.process(voice.left_saw.next()).low);
    right += level * (sine + 0.25 * voice.right_filter.process(voice.right_saw.next()).low);
  }
}

Pluck::Pluck() {
  for (Voice& voice : voices_) {
    voice.brightness_decay = decay_factor(0.08);
  }
}

void Pluck::play(double midi_note, double velocity, double decay_seconds, double pan) {
  Voice& voice = voices_[next_voice_];
  next_voice_ = (next_voice_ + 1) % voices_.size();
  voice.frequency = note_frequency(midi_note);
  voice.saw.set_frequency(voice.frequency);
  voice.detuned.set_frequency(voice.frequency * 1.006);
  voice.level = velocity;
  // Each note brings its own decay time, while brightness always decays over 80 ms.
  voice.decay = decay_factor(decay_seconds);
  voice.brightness = 1.0;
  pan_gains(pan, voice.left_gain, voice.right_gain);
}

void Pluck::next(double& left, double& right) {
  left = 0.0;
  right = 0.0;
  // One counter serves every voice, so a note played between refreshes keeps its voice's earlier
  // filter settings until the next one.
  const bool refresh = counter_-- <= 0;
  if (refresh) {
    counter_ = control_period;
  }
  for (Voice& voice : voices_) {
    if (voice.level < 1e-5) {
      continue;
    }
    if (refresh) {
      // Cutoff from 8.2 times the pitch down to 1.2 times: at 220 Hz, 1804 Hz falling towards 264
      // Hz.
      voice.filter.set(voice.frequency * (1.2 + 7.0 * voice.brightness), 1.2);
    }
    const double raw = 0.5 * (voice.saw.next() + voice.detuned.next());
    const double value = voice.level * voice.filter.process(raw).low;
    left += voice.left_gain * value;
    right += voice.right_gain * value;
    voice.level *= voice.decay;
    voice.brightness *= voice.brightness_decay;
  }
}

void Bell::strike(double midi_note, double velocity) {
  const double frequency = note_frequency(midi_note);
  fundamental_.set_frequency(frequency);
  // The partial of a struck bar, 2.76 times the fundamental.
  partial_.set_frequency(2.76 * frequency);
  fundamental_.reset(0.0);
  partial_.reset(0.0);
  level_ = velocity;
  partial_level_ = velocity;
}

double Bell::next() {
  // Both levels start at the velocity and the partial decays faster, so testing the fundamental
  // alone is enough.
  if (level_ < 1e-5) {
    return 0.0;
  }
  const double value = level_ * fundamental_.next() + 0.4 * partial_level_ * partial_.next();
  level_ *= bell_decay;
  partial_level_ *= bell_partial_decay;
  return value;
}

Lead::Lead() {
  envelope_.set(0.012, 0.35, 0.7, 0.12);
  vibrato_.set_frequency(5.3);
  filter_.set(2800.0, 1.1);
}

void Lead::note_on(double midi_note, double velocity) {
  // Unlike the bass, the glide runs on note numbers, so it moves evenly in semitones.
  target_note_ = midi_note;
  if (!envelope_.active()) {
    note_ = midi_note;
  }
  // Each note restarts the vibrato from no depth; it then grows towards 0.18 of a semitone over
  // about 0.35 s.
  vibrato_depth_ = 0.0;
  envelope_.gate_on(velocity);
}

void Lead::note_off() { envelope_.gate_off(); }

double Lead::next() {
  if (!envelope_.active()) {
    return 0.0;
  }
  note_ = target_note_ + (note_ - target_note_) * lead_glide_factor;
  // The vibrato grows in over a held note, as a singer's would.
  vibrato_depth_ = 0.18 + (vibrato_depth_ - 0.18) * vibrato_fade;
  // Pitch, vibrato included, is computed only on a refresh; on other samples the vibrato
  // oscillator still advances so its 5.3 Hz rate stays true.
  if (counter_-- <= 0) {
    counter_ = control_period;
    const double frequency = note_frequency(note_ + vibrato_depth_ * vibrato_.next());
    first_.set_frequency(frequency * 1.0046);
    second_.set_frequency(frequency * 0.9954);
  } else {
    vibrato_.next();
  }
  const double raw = 0.5 * (first_.next() + second_.next());
  return envelope_.next() * filter_.process(raw).low;
}

}  // namespace vexmorine::composer
