/*
 * Encodes the soundtrack, or a plain sine, to Ogg Vorbis in memory and decodes it back through
 * vorbisfile with read-only callbacks. The tests check that encoding is repeatable byte for byte,
 * that the stream is stereo at 44100 Hz with exactly the frames asked for, and that after the
 * lossy round trip the show's spectrum view still reads the expected bins. The view comes from
 * show_view.h and is taken at the same gain the show gives the soundtrack.
 */
#include "composer/ogg_vorbis_encoder.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "composer/dsp.h"
#include "composer/encode_soundtrack.h"
#include "show_view.h"

namespace vexmorine::composer {
namespace {

// A decoded file, read from memory.
struct Decoded {
  int channels = 0;
  long rate = 0;
  std::vector<float> left;
  std::vector<float> right;
};

// Refers to the encoded bytes without owning them, so the string must outlive every read; position
// only grows.
struct MemoryFile {
  const std::string* bytes;
  std::size_t position = 0;
};

// Behaves like fread: copies at most what is left and returns whole items. Returning 0 at the end
// of the bytes is how vorbisfile sees the end of the stream, and a size of 0 returns 0 so that
// nothing is divided by zero.
std::size_t read_memory(void* destination, std::size_t size, std::size_t count, void* source) {
  auto& file = *static_cast<MemoryFile*>(source);
  const std::size_t wanted = size * count;
  const std::size_t available = file.bytes->size() - file.position;
  const std::size_t taken = std::min(wanted, available);
  std::memcpy(destination, file.bytes->data() + file.position, taken);
  file.position += taken;
  return size == 0 ? 0 : taken / size;
}

// If the bytes do not open as Ogg Vorbis, an empty Decoded with 0 channels is returned, and the
// tests then fail on their checks.
Decoded decode(const std::string& bytes) {
  MemoryFile file{&bytes};
  // No seek or tell: vorbisfile then reads the stream once, from the start.
  const ov_callbacks callbacks{read_memory, nullptr, nullptr, nullptr};
  OggVorbis_File vorbis;
  Decoded decoded;
  if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0) {
    return decoded;
  }
  const vorbis_info* info = ov_info(&vorbis, -1);
  decoded.channels = info->channels;
  decoded.rate = info->rate;
  for (;;) {
    float** planes = nullptr;
    int section = 0;
    // Returns the frames per channel written to planes, up to 1024. It returns 0 at the end of the
    // stream and a negative value on an error, and either one ends the loop.
    const long frames = ov_read_float(&vorbis, &planes, 1024, &section);
    if (frames <= 0) {
      break;
    }
    decoded.left.insert(decoded.left.end(), planes[0], planes[0] + frames);
    // A mono stream copies its only plane into right as well, so left and right always have the
    // same length.
    decoded.right.insert(decoded.right.end(), planes[decoded.channels > 1 ? 1 : 0],
                         planes[decoded.channels > 1 ? 1 : 0] + frames);
  }
  ov_clear(&vorbis);
  return decoded;
}

std::string encode(double seconds) {
  std::ostringstream out;
  encode_soundtrack(out, seconds);
  return out.str();
}

// 64-bit FNV-1a with its standard offset basis and prime, byte by byte as unsigned values.
std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : bytes) {
    hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
  }
  return hash;
}

TEST(EncodeSoundtrack, WritesTheSameBytesEveryTime) {
  const std::string first = encode(3.0);
  const std::string second = encode(3.0);
  ASSERT_GT(first.size(), 1000u);
  EXPECT_EQ(first.size(), second.size());
  EXPECT_EQ(fnv1a(first), fnv1a(second));
  // The hash check gives a short summary when the outputs differ, and this comparison is the exact
  // check.
  EXPECT_TRUE(first == second);
}

TEST(EncodeSoundtrack, DecodesAsStereoAt44100HzOfTheLengthAskedFor) {
  const Decoded decoded = decode(encode(3.0));
  EXPECT_EQ(decoded.channels, 2);
  EXPECT_EQ(decoded.rate, 44100);
  // Three seconds at 44100 Hz is 132300 frames, so the decoded stream neither pads nor trims.
  EXPECT_EQ(decoded.left.size(), 3u * 44100u);
}

// After the lossy round trip the show, at the soundtrack's level, still
// reads a strong low-mid band.
TEST(EncodeSoundtrack, DecodedSoundIsStrongInTheBinsThatColourThePicture) {
  const Decoded decoded = decode(encode(3.0));
  // The first 0.5 s is skipped while the beat level settles, and standin_gain applies the level
  // the show gives the whole soundtrack.
  const testing::ShowView view = testing::view_of(decoded.left, decoded.right, 0.5, testing::standin_gain);
  for (int bin = 4; bin <= 6; ++bin) {
    EXPECT_GT(view.bins[bin], 0.2) << "bin " << bin;
  }
}

TEST(OggVorbisEncoder, KeepsTheLevelOfABinCentredSine) {
  // 215.33 Hz is the centre of bin 5; at amplitude 0.5 the show reads 0.5.
  const double hertz = 5.0 * 44100.0 / 1024.0;
  std::vector<float> left(sample_rate);
  for (std::size_t n = 0; n < left.size(); ++n) {
    left[n] = static_cast<float>(0.5 * std::sin(2.0 * pi * hertz * static_cast<double>(n) / sample_rate));
  }
  std::ostringstream out;
  {
    // The block makes the encoder's life end before out.str() is read below.
    OggVorbisEncoder encoder(out, sample_rate, 2, 0.35f, 1);
    encoder.write(left, left);
    encoder.finish();
  }
  const Decoded decoded = decode(out.str());
  // The decoded length must match the single second written.
  ASSERT_EQ(decoded.left.size(), left.size());
  const testing::ShowView view = testing::view_of(decoded.left, decoded.right, 0.5);
  EXPECT_NEAR(view.bins[5], 0.5, 0.02);
  // The neighbouring bin reads half of the centre bin, 0.25.
  EXPECT_NEAR(view.bins[4], 0.25, 0.02);
  // Bin 8 is three bins away, so it must be close to silent.
  EXPECT_LT(view.bins[8], 0.02);
}

}  // namespace
}  // namespace vexmorine::composer
