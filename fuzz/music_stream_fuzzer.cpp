// Any bytes as a music file: opened through the one music stream and decoded
// for a short while (at most two seconds at 44100 Hz). Beyond the
// sanitizers, checks what read() promises: never more frames than asked,
// every sample finite, and once it gives fewer than asked it gives nothing
// more.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decoding/music_stream.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes as a regular file in memory, opened by its path.
  const int file = memfd_create("music", MFD_CLOEXEC);
  if (file < 0) return 0;
  if (size > 0 && write(file, data, size) != static_cast<ssize_t>(size)) {
    close(file);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(file);
  vexmorine::MusicStream stream;
  std::string reason;
  if (stream.open(path, reason)) {
    require(stream.file_rate() > 0 && stream.file_channels() > 0);
    (void)stream.tag("REPLAYGAIN_TRACK_GAIN");
    std::vector<float> stereo(2 * 4096);
    bool ended = false;
    for (int total = 0; total < 2 * 44100;) {
      const int asked = 1 + (total * 7 + 1000) % 4096;
      const int got = stream.read(stereo.data(), asked);
      require(got >= 0 && got <= asked);
      require(!ended || got == 0);
      for (int i = 0; i < 2 * got; ++i) require(std::isfinite(stereo[static_cast<std::size_t>(i)]));
      if (got < asked) {
        if (ended) break;
        ended = true;
      }
      total += got;
    }
  } else {
    require(!reason.empty() && reason.find('\n') == std::string::npos);
  }
  close(file);
  return 0;
}
