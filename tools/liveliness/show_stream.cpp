#include "liveliness/show_stream.h"

#include <algorithm>
#include <span>

#include "analysis/auto_level.h"
#include "analysis/channel_mix.h"
#include "decoding/music_sequence.h"
#include "show/timeline.h"

namespace vexmorine::liveliness {

bool read_show_stream(const std::vector<std::string>& tracks, std::vector<float>& mono, std::string& reason) {
  MusicSequence sequence;
  if (!sequence.open(tracks, reason)) return false;
  const auto total = static_cast<std::size_t>(show_length * analysis_rate);
  mono.assign(total, 0.0f);
  std::vector<float> stereo(2 * static_cast<std::size_t>(level_block));
  for (std::size_t at = 0; at < total; at += level_block) {
    const auto wanted = static_cast<int>(std::min<std::size_t>(level_block, total - at));
    const int frames = sequence.read(stereo.data(), wanted);
    mix_to_mono(stereo.data(), std::span<float>(mono).subspan(at, static_cast<std::size_t>(frames)));
    if (frames < wanted) break;
  }
  return true;
}

}  // namespace vexmorine::liveliness
