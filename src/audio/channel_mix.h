#pragma once
// Channel conversions of decoded music. Pure functions, no state.
//
// mix_to_stereo folds the channels of a Vorbis stream into left and right,
// using the channel order that Vorbis defines for 1 to 8 channels:
//   1: mono, copied to both sides
//   2: L R
//   3: L C R
//   4: FL FR RL RR
//   5: FL C FR RL RR
//   6: FL C FR RL RR LFE
//   7: FL C FR SL SR RC LFE
//   8: FL C FR SL SR RL RR LFE
// A front channel goes to its own side at gain 1; centre, rear-centre and
// each surround channel go at 1/sqrt(2) (centres to both sides); the LFE
// channel is left out, as is usual for a stereo fold-down. Each side is then
// divided by the sum of its gains, so a signal present at full scale on every
// channel stays at full scale. More than 8 channels have no defined order:
// they are averaged into both sides.
//
// mix_to_mono averages left and right: mono = (L + R) x 0.5, in float.
#include <span>

namespace vexmorine {

// `channels` holds `channel_count` planes of `frames` samples each (as
// vorbisfile returns them); `stereo` receives `frames` interleaved L R pairs.
void mix_to_stereo(const float* const* channels, int channel_count, int frames, float* stereo);

// `stereo` holds mono.size() interleaved L R pairs.
void mix_to_mono(const float* stereo, std::span<float> mono);

}  // namespace vexmorine
