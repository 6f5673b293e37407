// Any bytes as keyboard input; the first byte says whether more may follow.
// Beyond the sanitizers, checks what scan_key promises: it never takes more
// than it was given; with nothing more to come it always takes at least one
// byte; a key is reported exactly when bytes are taken.
#include <cstddef>
#include <cstdint>

#include "terminal_codec/key_reader.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool more_may_follow = (data[0] & 1) != 0;
  const std::uint8_t* bytes = data + 1;
  std::size_t count = size - 1;
  while (count > 0) {
    const vexmorine::ScannedKey key = vexmorine::scan_key(bytes, count, more_may_follow);
    require(key.length >= 0 && static_cast<std::size_t>(key.length) <= count);
    require((key.length == 0) == (key.key == -1));
    require(key.key == -1 || key.key == vexmorine::escape_key || key.key == vexmorine::sequence_key ||
            (key.key >= vexmorine::arrow_up_key && key.key <= vexmorine::arrow_left_key) ||
            (key.key >= 0 && key.key <= 0x10FFFF));
    if (key.length == 0) {
      require(more_may_follow);
      break;
    }
    bytes += key.length;
    count -= static_cast<std::size_t>(key.length);
  }
  return 0;
}
