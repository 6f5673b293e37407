/*
 * Checks the composer's signal helpers against closed forms: the turn-based sine against the
 * library sine, note frequencies against equal temperament, the envelope's stages, the delay
 * line's indexing and the saw oscillator's fundamental. Each test builds its own objects and uses
 * the sample_rate and pi that dsp.h provides.
 */
#include "composer/dsp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexmorine::composer {
namespace {

TEST(SineTurns, MatchesTheLibrarySineAcrossTurnsAndSigns) {
  const double cases[] = {0.0,    0.125, 0.25, 0.3,  0.5,      0.75, 0.999999, 1.25,      7.6,
                          -0.125, -0.25, -0.6, -3.3, 1234.567, 1e-9, -1e-9,    1e6 + 0.1, -1e6 - 0.37};
  for (const double turns : cases) {
    // Reducing to [0, 1) first keeps the reference exact for large inputs such as 1e6 + 0.1, where
    // scaling by 2π before reducing would lose digits; -0.125 becomes 0.875.
    const double reduced = turns - std::floor(turns);
    EXPECT_NEAR(sine_turns(turns), std::sin(2.0 * pi * reduced), 1e-9) << "turns " << turns;
  }
}

TEST(NoteFrequency, FollowsEqualTemperamentFromA440) {
  struct Case {
    double note;
    double hertz;
  };
  // Each semitone is a factor of 2^(1/12): note 60 is 440 · 2^(-9/12) = 261.6255653 Hz.
  const Case cases[] = {{69, 440.0}, {57, 220.0}, {81, 880.0}, {60, 261.6255653}, {53, 174.6141157}};
  for (const Case& c : cases) {
    EXPECT_NEAR(note_frequency(c.note), c.hertz, 1e-6) << "note " << c.note;
  }
}

TEST(Envelope, RisesHoldsAtSustainAndReleasesToIdle) {
  Envelope envelope;
  // Attack 10 ms, decay 50 ms, sustain at half the peak and release 20 ms, so a velocity of 0.8
  // settles at 0.4.
  envelope.set(0.01, 0.05, 0.5, 0.02);
  envelope.gate_on(0.8);
  double level = 0.0;
  // 10 ms of attack is 441 samples.
  for (int i = 0; i < 441; ++i) level = envelope.next();
  EXPECT_NEAR(level, 0.8, 1e-9);
  // One second of decay is twenty 50 ms time constants, so what is left above the sustain level is
  // about 0.4·e^-20, well inside 1e-6.
  for (int i = 0; i < sample_rate; ++i) level = envelope.next();
  EXPECT_NEAR(level, 0.4, 1e-6);
  envelope.gate_off();
  // 20 ms to 1/e; 1e-5 of 0.4 is reached within about 10.6 of those.
  for (int i = 0; i < sample_rate / 4 && envelope.active(); ++i) level = envelope.next();
  EXPECT_FALSE(envelope.active());
  EXPECT_EQ(envelope.next(), 0.0);
}

TEST(DelayLine, ReturnsWhatWasWrittenThatManyWritesAgo) {
  // The line holds 5 values, so after 12 writes it keeps 8 to 12, and read(5) returns the oldest
  // of them.
  DelayLine line(5);
  for (int i = 1; i <= 12; ++i) line.write(i);
  EXPECT_EQ(line.read(1), 12.0);
  EXPECT_EQ(line.read(3), 10.0);
  EXPECT_EQ(line.read(5), 8.0);
}

TEST(SawOscillator, HasTheSawtoothsFundamental) {
  // A sawtooth from -1 to 1 has a fundamental of amplitude 2/pi.
  SawOscillator saw;
  // One second then spans exactly 441 whole periods, so correlating at this frequency picks out
  // the fundamental with no leakage from the harmonics.
  const double hertz = 441.0;  // exactly 100 samples per period
  saw.set_frequency(hertz);
  double real = 0.0;
  double imaginary = 0.0;
  for (int n = 0; n < sample_rate; ++n) {
    const double value = saw.next();
    real += value * std::cos(2.0 * pi * hertz * n / sample_rate);
    imaginary += value * std::sin(2.0 * pi * hertz * n / sample_rate);
  }
  // Scaling |X| by 2/N turns the summed correlation into the amplitude of the sine component.
  const double amplitude = 2.0 * std::hypot(real, imaginary) / sample_rate;
  EXPECT_NEAR(amplitude, 2.0 / pi, 0.01);
}

}  // namespace
}  // namespace vexmorine::composer
