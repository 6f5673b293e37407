#pragma once
// Channel conversions of decoded music. Pure functions, no state.
//
// mix_to_stereo folds any number of channels into left and right, each
// channel by the place of its speaker:
//   front left / front right       to its own side at gain 1
//   centre, rear centre            to both sides at 1/sqrt(2)
//   surround (side or rear) left   to the left side at 1/sqrt(2), and so right
//   low frequency (LFE)            left out, as is usual for a stereo fold-down
//   unknown place                  to both sides at 1/sqrt(2)
// Each side is then divided by the sum of its gains, so a signal present at
// full scale on every channel stays at full scale; one centre (mono) channel
// is copied to both sides, and front left and right alone (stereo) are
// passed on exactly. Channels of unknown places only are thus averaged.
//
// mix_to_mono averages left and right: mono = (L + R) x 0.5, in float.
#include <span>

namespace vexmorine {

enum class Speaker { front_left, front_right, centre, surround_left, surround_right, low_frequency, unknown };

// `channels` holds speakers.size() planes of `frames` samples each;
// `stereo` receives `frames` interleaved L R pairs.
void mix_to_stereo(const float* const* channels, std::span<const Speaker> speakers, int frames, float* stereo);

// `stereo` holds mono.size() interleaved L R pairs.
void mix_to_mono(const float* stereo, std::span<float> mono);

}  // namespace vexmorine
