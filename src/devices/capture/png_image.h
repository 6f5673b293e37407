#pragma once
// A picture as PNG bytes (8-bit RGB, no interlace), through libpng. In memory
// only: the caller writes the bytes where they belong.
#include <cstdint>
#include <string>
#include <vector>

namespace vexmorine {

// rgb: width x height pixels, 3 bytes each, rows top to bottom. Replaces the
// contents of `png`. False with the reason when libpng refuses.
bool encode_png(const std::uint8_t* rgb, int width, int height, std::vector<std::uint8_t>& png, std::string& error);

}  // namespace vexmorine
