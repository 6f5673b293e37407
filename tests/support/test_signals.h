#pragma once
// Synthetic music as functions of the sample, for the tests of the level and
// of the decoded music alike: a sine on a spectrum bin, a bar of music
// around the bins the show reads.
#include <functional>

namespace vexmorine::testing {

// Frequency of the centre of spectrum bin k at the analysis rate.
double bin_frequency(int bin);

// value(channel, frame) in -1..1 for every channel of every frame.
using Signal = std::function<float(int channel, long frame)>;

// A sine of `amplitude` centred on spectrum bin `bin`, sampled at `rate`.
Signal sine_on_bin(int bin, float amplitude, int rate);

// A bar of music around the bins the show reads, on every channel: a bass
// note on bin 4, a chord on bins 6 and 9 pulsing twice a second, a little air
// at 3 kHz. Its RMS over whole pulses is `scale`.
Signal band_music(double scale, int rate);

}  // namespace vexmorine::testing
