#pragma once
// The composer's instruments, each a small synthesiser driven by note and
// trigger calls and pulled one sample at a time. Levels are such that a
// velocity of 1 stays well inside full scale on its own. No I/O.
#include <array>

#include "composer/dsp.h"

namespace vexmorine::composer {

// Kick drum: a sub thump falling to 48 Hz that carries most of its weight, a
// short tonal knock near 215 Hz that the show's bins hear as the beat, and a
// click.
class Kick {
 public:
  void trigger(double velocity);
  double next();
  // 1 just after a hit, falling back to 0: how much the other parts duck.
  double duck() const { return duck_; }

 private:
  SineOscillator sub_;
  SineOscillator body_;
  Noise noise_{0x6b69636bu};
  double velocity_ = 0.0;
  double sub_level_ = 0.0;
  double sub_pitch_ = 0.0;
  double body_level_ = 0.0;
  double body_pitch_ = 0.0;
  double click_level_ = 0.0;
  double duck_ = 0.0;
};

// Snare: band-passed noise over a short low tone.
class Snare {
 public:
  Snare();
  void trigger(double velocity);
  double next();

 private:
  SineOscillator tone_;
  Noise noise_{0x736e6172u};
  StateVariableFilter band_;
  double noise_level_ = 0.0;
  double tone_level_ = 0.0;
};

// Hi-hat: high-passed noise, closed (short) or open (long).
class HiHat {
 public:
  HiHat();
  void trigger(double velocity, bool open);
  double next();

 private:
  Noise noise_{0x68617473u};
  OnePole first_;
  OnePole second_;
  double level_ = 0.0;
  double decay_ = 0.0;
};

// Monophonic bass: a sine with a sub-octave and a filtered saw whose filter
// opens on every note; glides briefly between notes.
class Bass {
 public:
  Bass();
  void note_on(double midi_note, double velocity);
  void note_off();
  double next();

 private:
  SineOscillator fundamental_;
  SineOscillator sub_;
  SawOscillator saw_;
  StateVariableFilter filter_;
  Envelope envelope_;
  double frequency_ = 0.0;
  double target_frequency_ = 0.0;
  double glide_ = 0.0;
  double filter_envelope_ = 0.0;
  double filter_decay_ = 0.0;
  int counter_ = 0;
};

// Polyphonic pad: each voice a sine under two detuned saws, one per side,
// through a low pass; slow attack and release.
class Pad {
 public:
  Pad();
  // Releases the notes that sound and starts these; the last note, the top
  // of the voicing, at its own velocity.
  void play_chord(const int* notes, int count, double velocity, double top_velocity);
  void release();
  void next(double& left, double& right);

 private:
  struct Voice {
    SineOscillator sine;
    SawOscillator left_saw;
    SawOscillator right_saw;
    StateVariableFilter left_filter;
    StateVariableFilter right_filter;
    Envelope envelope;
  };
  std::array<Voice, 12> voices_;
  std::size_t next_voice_ = 0;
};

// Plucked synth for arpeggios and chord stabs: a saw whose low pass closes
// quickly after each note, placed in the stereo field per note.
class Pluck {
 public:
  Pluck();
  // pan: -1 left to 1 right.
  void play(double midi_note, double velocity, double decay_seconds, double pan);
  void next(double& left, double& right);

 private:
  struct Voice {
    SawOscillator saw;
    SawOscillator detuned;
    StateVariableFilter filter;
    double level = 0.0;
    double decay = 0.0;
    double brightness = 0.0;
    double brightness_decay = 0.0;
    double frequency = 0.0;
    double left_gain = 0.0;
    double right_gain = 0.0;
  };
  std::array<Voice, 16> voices_;
  std::size_t next_voice_ = 0;
  int counter_ = 0;
};

// Bell: a sine with one inharmonic partial above it, struck and left to
// ring out.
class Bell {
 public:
  void strike(double midi_note, double velocity);
  double next();

 private:
  SineOscillator fundamental_;
  SineOscillator partial_;
  double level_ = 0.0;
  double partial_level_ = 0.0;
};

// Monophonic lead: two detuned saws with delayed vibrato and portamento.
class Lead {
 public:
  Lead();
  void note_on(double midi_note, double velocity);
  void note_off();
  double next();

 private:
  SawOscillator first_;
  SawOscillator second_;
  SineOscillator vibrato_;
  StateVariableFilter filter_;
  Envelope envelope_;
  double note_ = 0.0;
  double target_note_ = 0.0;
  double glide_ = 0.0;
  double vibrato_depth_ = 0.0;
  int counter_ = 0;
};

}  // namespace vexmorine::composer
