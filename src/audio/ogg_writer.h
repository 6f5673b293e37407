#pragma once
// Encodes float samples as an Ogg Vorbis file. The show never writes music;
// this makes the synthetic fixtures of the tests and the inputs of the
// benchmarks, so that no binary music is kept in the repository.
//
// `interleaved` holds frames of `channels` samples (Vorbis channel order,
// see channel_mix.h), nominally in -1..1. Quality is libvorbis' VBR quality,
// -0.1 to 1. `comments` are Vorbis comments, each "NAME=value". The bytes
// written depend only on the arguments. Returns false with a one-line reason
// when encoding or writing fails.
#include <span>
#include <string>

namespace vexmorine {

bool write_ogg_vorbis(const std::string& path, int rate, int channels, std::span<const float> interleaved,
                      std::string& reason, float quality = 0.6f, std::span<const std::string> comments = {});

}  // namespace vexmorine
