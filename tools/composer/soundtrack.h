#pragma once
// The stand-in soundtrack as a stream of stereo samples at `sample_rate`
// (dsp.h: the show's analysis rate, 44100 Hz), from the score (score.h)
// played on the composer's instruments. Rendering is deterministic: the same
// start and the same total number of samples give the same numbers, however
// they are split into calls. The music closes at the end of the show (471 s)
// and is silent from about 472.5 s on. No I/O.
#include <cstddef>
#include <memory>
#include <span>

namespace vexmorine::composer {

// Long enough for the whole show, its closing chord and a moment of silence.
inline constexpr double soundtrack_seconds = 473.0;

class Soundtrack {
 public:
  // Starts at `start_seconds` with every instrument quiet: notes struck
  // before that moment are not heard. 0 gives the piece as written.
  explicit Soundtrack(double start_seconds = 0.0);
  ~Soundtrack();
  Soundtrack(const Soundtrack&) = delete;
  Soundtrack& operator=(const Soundtrack&) = delete;

  // Fills the next left.size() samples of both channels, each within -1 to
  // 1. The spans must be equally long.
  void render(std::span<float> left, std::span<float> right);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexmorine::composer
