#pragma once
// The stand-in soundtrack as an Ogg Vorbis stream.
#include <ostream>

namespace vexmorine::composer {

// Renders `seconds` of the stand-in soundtrack from the start and encodes it
// into `out` at the composer's fixed quality and serial number.
void encode_soundtrack(std::ostream& out, double seconds);

}  // namespace vexmorine::composer
