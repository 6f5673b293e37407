#pragma once
// The text format of a frame script: one frame per line, its show_time then the
// spectrum values of bins 0 to 10 (bins 11 to 511 are 0), separated by white
// space. Blank lines and lines starting with '#' are skipped.
#include <istream>
#include <string>
#include <vector>

#include "spectrum/spectrum.h"

namespace vexmorine {

struct ScriptFrame {
  float show_time;  // the first value, rounded to a float
  Spectrum spectrum;
};

// Reads every frame of a script. On a malformed line (not a number, too few or
// too many values, a time before the previous line's) returns false with a
// message naming the line in `error`.
bool parse_frame_script(std::istream& input, std::vector<ScriptFrame>& frames, std::string& error);

}  // namespace vexmorine
