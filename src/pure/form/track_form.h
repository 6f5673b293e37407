#pragma once
// The form of a track, from its features (form_features.h): where its
// sections change, and its beats, the moments a cut may be snapped to.
//
// Section boundaries: Foote's novelty. The blocks' band levels (log10
// energies, floored 40 dB below the loudest band of the track, so that
// silence is one more timbre and not an abyss) give the distance of two
// blocks, the mean absolute difference over the bands. The novelty between
// blocks i - 1 and i is the checkerboard kernel over the distances around
// that point: the mean distance across it (one block before, one after)
// minus the mean distance within either side, each pair weighted by a
// Gaussian taper (sigma half the kernel's reach) of how far both blocks lie
// from the point; the kernel reaches `novelty_reach_seconds` each way. A
// boundary is a novelty peak that no higher novelty within
// `peak_spacing_seconds` each way overshadows: a higher one counts only when
// the novelty between the two stays above half the peak's, so a distinct
// change (a join beside a change within a piece) keeps its own peak. Its
// strength, 0 to 1, is the mean of two shares: its novelty over the track's
// strongest (at least `novelty_scale`), and the same kernel at the peak
// reaching `lasting_reach_seconds` each way over the strongest such value
// of any peak (at least `novelty_scale`): a join of two pieces changes the
// timbre for good, where a change within a piece often comes back within
// seconds, and a crossfade spreads a join too thin for the short kernel
// alone. A boundary then moves to the strongest onset within 0.4 s when that
// onset stands out (a hard change starts on one).
//
// Beats: the onset strength, less its mean over 0.5 s and halved-wave
// rectified, is an onset envelope; its autocorrelation, weighted towards
// 120 beats a minute, gives the beat period (0.3 to 1 s), and a dynamic
// programme (Ellis 2007) finds the chain of onsets one period or so apart
// with the most envelope. Each beat keeps the envelope's value there,
// over the envelope's largest: 0 to 1.
//
// Everything is computed in a fixed order from the features alone, so the
// same samples give the same form on every run.
#include <vector>

#include "form/form_features.h"

namespace vexmorine {

inline constexpr double novelty_reach_seconds = 6.0;
inline constexpr double lasting_reach_seconds = 15.0;
inline constexpr double peak_spacing_seconds = 4.0;
// A novelty this high is a clear change: a track whose strongest change is
// weaker gets weaker boundaries, not boundaries made of its noise.
inline constexpr double novelty_scale = 0.25;

struct FormMoment {
  double time = 0;      // seconds of the track
  double strength = 0;  // 0 to 1
};

struct TrackForm {
  double length = 0;                               // seconds
  std::vector<FormMoment> boundaries;              // in time order
  std::vector<FormMoment> beats;                   // in time order
  std::vector<double> analysed_from, analysed_to;  // the stretches' spans
};

// The form of a track of `length` seconds whose stretches are `features`.
TrackForm find_form(const FormFeatures& features, double length);

}  // namespace vexmorine
