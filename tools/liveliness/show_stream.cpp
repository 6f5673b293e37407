/*
 * Reads a show's music into one mono buffer for the measuring tools and parses the options they
 * share. read_show_stream fills show_length × analysis_rate samples from the track sequence, block
 * by block; read_levelled_stream wraps it and adds the level's start from the first track, while
 * take_stream_option handles one argv entry per call.
 */
#include "liveliness/show_stream.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>

#include "analysis/auto_level.h"
#include "analysis/channel_mix.h"
#include "decoding/music_sequence.h"
#include "decoding/track_level_scan.h"
#include "show/timeline.h"

namespace vexmorine::liveliness {

bool read_show_stream(const std::vector<std::string>& tracks, std::vector<float>& mono, std::string& reason) {
  MusicSequence sequence;
  if (!sequence.open(tracks, reason)) return false;
  const auto total = static_cast<std::size_t>(show_length * analysis_rate);
  // Zero-filled first, so a sequence that ends early leaves silence in the rest of the buffer.
  mono.assign(total, 0.0f);
  std::vector<float> stereo(2 * static_cast<std::size_t>(level_block));
  for (std::size_t at = 0; at < total; at += level_block) {
    const auto wanted = static_cast<int>(std::min<std::size_t>(level_block, total - at));
    const int frames = sequence.read(stereo.data(), wanted);
    mix_to_mono(stereo.data(), std::span<float>(mono).subspan(at, static_cast<std::size_t>(frames)));
    // A short read means the sequence ran out, so later blocks stay zero.
    if (frames < wanted) break;
  }
  return true;
}

bool take_stream_option(int argc, char** argv, int& i, StreamOptions& options) {
  const std::string_view option = argv[i];
  // A `--balance` with no value after it falls through to the next check and returns false.
  if (option == "--balance" && i + 1 < argc) return parse_level_balance(argv[++i], options.balance);
  if (option.starts_with("--")) return false;
  options.tracks.emplace_back(argv[i]);
  return true;
}

bool read_levelled_stream(const char* program, const StreamOptions& options, int knob, std::vector<float>& mono,
                          LevelStart& start) {
  std::string reason;
  if (!read_show_stream(options.tracks, mono, reason)) {
    std::fprintf(stderr, "%s: %s\n", program, reason.c_str());
    return false;
  }
  start = level_start_for(find_track_level(options.tracks.front()), knob, options.balance);
  return true;
}

}  // namespace vexmorine::liveliness
