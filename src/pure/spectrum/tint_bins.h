#pragma once
// The bins of the spectrum tint, the one place they are named. The tint
// (show/frame_cycle.h) multiplies each colour of the picture by
// S[lighting] x (1 - S[darkening]): the lighting bin brightens the colour,
// the darkening bin, a few bins higher, puts it out as it nears the clamp.
// The automatic level (analysis/auto_level.h) and the track's level
// (analysis/track_level.h) read the same bins, as do the measuring tools.
#include <array>
#include <cstddef>

namespace vexmorine {

struct TintBins {
  int lighting;
  int darkening;
};

// Red, green and blue, in that order.
inline constexpr std::array<TintBins, 3> tint_bins{{{6, 7}, {5, 9}, {4, 10}}};
inline constexpr std::size_t tint_red = 0;
inline constexpr std::size_t tint_green = 1;
inline constexpr std::size_t tint_blue = 2;

// The darkening bins, lowest first: those whose (1 - S) factors put out
// the tint's colours; the track's band level is their mean.
inline constexpr std::array<int, tint_bins.size()> darkening_bins{
    tint_bins[tint_red].darkening, tint_bins[tint_green].darkening, tint_bins[tint_blue].darkening};

}  // namespace vexmorine
