#include "fixtures.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "analysis/spectrum_analyser.h"
#include "composer/ogg_vorbis_encoder.h"

namespace vexmorine::testing {

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vexmorine-audio-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code error;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

bool write_fixture(const std::string& path, int rate, int channels, double seconds, const Signal& signal,
                   const std::vector<std::string>& comments) {
  const auto frames = static_cast<long>(std::lround(seconds * rate));
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  for (long i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) samples[static_cast<std::size_t>(i * channels + c)] = signal(c, i);
  }
  std::string reason;
  if (!composer::write_ogg_vorbis_file(path, rate, channels, samples, reason, 0.6f, comments)) {
    ADD_FAILURE() << reason;
    return false;
  }
  return true;
}

std::vector<float> decode_with_vorbisfile(const std::string& path, int& channels, int& rate) {
  std::vector<float> samples;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) {
    ADD_FAILURE() << "vorbisfile cannot open " << path;
    return samples;
  }
  channels = ov_info(&file, -1)->channels;
  rate = static_cast<int>(ov_info(&file, -1)->rate);
  for (;;) {
    float** planes = nullptr;
    int link = 0;
    const long frames = ov_read_float(&file, &planes, 4096, &link);
    if (frames == OV_HOLE) continue;
    if (frames <= 0) break;
    for (long i = 0; i < frames; ++i) {
      for (int c = 0; c < channels; ++c) samples.push_back(planes[c][i]);
    }
  }
  ov_clear(&file);
  return samples;
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace vexmorine::testing

// libvorbisenc 1.3.7 leaks its residue set-up when encoding more than two
// channels (an open upstream bug in vorbis_encode_setup_init). The leak is in
// the fixture writer of the tests, not in the player: LeakSanitizer, when
// present, is told to ignore it. So is the one block that the PulseAudio
// client library (libpulse 16.1) keeps for good after a connection through
// SDL is opened and closed (tests of the sound server).
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\nleak:libpulse.so\n"; }
