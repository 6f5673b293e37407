#pragma once
// Music in the formats people have, encoded at test time by FFmpeg's own
// encoders through libavformat and libavcodec: the container follows the
// file's extension (.ogg, .opus, .mp3, .flac, .wav, .m4a), the codec is
// named. Tags are written as the container carries them (Vorbis comments,
// ID3 TXXX frames, FLAC tags, M4A freeform tags).
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"

namespace vexmorine::testing {

using Tags = std::vector<std::pair<std::string, std::string>>;

// Encodes `seconds` of `signal` at `rate` Hz on `channels` channels with the
// encoder `codec` (libvorbis, libopus, libmp3lame, flac, pcm_s16le, aac).
// `codec_options` and `container_options` are FFmpeg's options in its
// "name=value:name=value" form ("flags=+qscale:global_quality=590" for
// LAME's variable bit rate, "write_xing=0" for an MP3 without the header
// that counts its frames). Fails the test (ADD_FAILURE) and returns false
// when it cannot.
bool write_encoded_fixture(const std::string& path, const std::string& codec, int rate, int channels, double seconds,
                           const Signal& signal, const Tags& tags = {}, const std::string& codec_options = "",
                           const std::string& container_options = "");

}  // namespace vexmorine::testing
