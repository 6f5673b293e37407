// Any bytes as a frame script. Beyond the sanitizers, checks what the reader
// promises: frames with finite, non-negative, non-decreasing times and a
// spectrum within 0..1 (bins 11 and up 0); errors that are short and show
// only printable ASCII.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "show/frame_script.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  vexmorine::FrameScriptReader reader(input);
  vexmorine::ScriptFrame frame{};
  std::string error;
  float previous = 0;
  vexmorine::FrameScriptReader::Step step;
  while ((step = reader.next(frame, error)) == vexmorine::FrameScriptReader::Step::frame) {
    require(std::isfinite(frame.show_time) && frame.show_time >= previous);
    previous = frame.show_time;
    for (int bin = 0; bin < vexmorine::spectrum_bins; ++bin) {
      const float value = frame.spectrum[static_cast<std::size_t>(bin)];
      require(bin < vexmorine::script_bins ? value >= 0 && value <= 1 : value == 0);
    }
  }
  if (step == vexmorine::FrameScriptReader::Step::error) {
    require(error.size() < 250);
    for (const char c : error) require(c >= 0x20 && c < 0x7F);
  }
  return 0;
}
