#pragma once
// The music of a whole show as the player sends it: the tracks back to
// back and over again (music_sequence.h), mono at 44100 Hz ((L + R) / 2),
// for show_length seconds. For the measuring tools.
#include <string>
#include <vector>

namespace vexmorine::liveliness {

// False, with the reason in `reason`, when no track plays.
bool read_show_stream(const std::vector<std::string>& tracks, std::vector<float>& mono, std::string& reason);

}  // namespace vexmorine::liveliness
