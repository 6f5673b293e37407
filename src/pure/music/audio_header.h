#pragma once
// Whether a file's first bytes are those of audio, as the list check needs it
// for many files before the show: the header alone, without opening a
// decoder. Known are the containers and streams the music stream plays
// (decoding/music_stream.h) in the formats people keep music in: Ogg (Vorbis,
// Opus, Speex, FLAC), FLAC, MP3 and MPEG audio (with or without an ID3 tag,
// a frame found within the bytes given), AAC (ADTS, ADIF), WAV (RIFF, RF64,
// BW64), AIFF, MP4/M4A (an ISO box), Matroska/WebM, ASF/WMA, WavPack, APE,
// Musepack, TTA and CAF.
//
// Pure: looks at the bytes it is given.
#include <cstddef>
#include <span>

namespace vexmorine {

// How many of a file's first bytes looks_like_audio wants: enough to find an
// MPEG audio frame after a little padding.
inline constexpr std::size_t audio_header_bytes = 4096;

// `start` is the file's first bytes (all of them when it is shorter).
bool looks_like_audio(std::span<const unsigned char> start);

}  // namespace vexmorine
