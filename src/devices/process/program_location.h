#pragma once
// Where the running program is, and whether a path names a file: what the
// choice of music (music/music_choice.h) asks of the system.
#include <string>

namespace vexmorine {

// The absolute path of the running program with symbolic links resolved
// (from /proc/self/exe); "" when the system does not say.
std::string program_path();

// Whether `path` names something other than a directory (following links).
bool names_a_file(const std::string& path);

}  // namespace vexmorine
