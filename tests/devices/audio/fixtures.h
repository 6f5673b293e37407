#pragma once
// Synthetic music for the audio tests: Ogg Vorbis files encoded at test time
// into a private temporary directory, and an independent decoder to compare
// against.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "eventually.h"

namespace vexmorine::testing {

// Frequency of the centre of spectrum bin k at the analysis rate.
double bin_frequency(int bin);

// A temporary directory removed with the object.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// value(channel, frame) in -1..1 for every channel of every frame.
using Signal = std::function<float(int channel, long frame)>;

// Encodes `seconds` of `signal` at `rate` Hz on `channels` channels; fails the
// test (ADD_FAILURE) and returns false if encoding fails.
bool write_fixture(const std::string& path, int rate, int channels, double seconds, const Signal& signal,
                   const std::vector<std::string>& comments = {});

// A sine of `amplitude` centred on spectrum bin `bin`, sampled at `rate`.
Signal sine_on_bin(int bin, float amplitude, int rate);

// A bar of music around the bins the show reads, on every channel: a bass
// note on bin 4, a chord on bins 6 and 9 pulsing twice a second, a little air
// at 3 kHz. Its RMS over whole pulses is `scale`.
Signal band_music(double scale, int rate);

// The whole file decoded by vorbisfile directly, as interleaved frames of its
// own channel count (no conversion).
std::vector<float> decode_with_vorbisfile(const std::string& path, int& channels, int& rate);

void write_bytes(const std::string& path, const std::string& bytes);

}  // namespace vexmorine::testing
