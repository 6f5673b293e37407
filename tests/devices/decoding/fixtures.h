#pragma once
// Synthetic music for the decoding and sound tests: the signals of
// test_signals.h as Ogg Vorbis files encoded at test time into a private
// temporary directory, and an independent decoder to compare against.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "eventually.h"
#include "test_signals.h"

namespace vexmorine::testing {

// A temporary directory removed with the object.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Encodes `seconds` of `signal` at `rate` Hz on `channels` channels; fails the
// test (ADD_FAILURE) and returns false if encoding fails.
bool write_fixture(const std::string& path, int rate, int channels, double seconds, const Signal& signal,
                   const std::vector<std::string>& comments = {});

// The whole file decoded by vorbisfile directly, as interleaved frames of its
// own channel count (no conversion).
std::vector<float> decode_with_vorbisfile(const std::string& path, int& channels, int& rate);

void write_bytes(const std::string& path, const std::string& bytes);

}  // namespace vexmorine::testing
