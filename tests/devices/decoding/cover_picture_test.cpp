// A cover picture costs what its bytes cost: a PNG that claims 8192 x 8192
// pixels (200 MB once decoded, 1.3 MB as a file) beside the music of an
// MP3, a FLAC, an Ogg Vorbis or an Opus file is never decoded, and the file
// opens and plays as it would without it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "decoding/music_stream.h"
#include "encoded_fixtures.h"
#include "fixtures.h"

namespace vexmorine {
namespace {

// Width and height of the picture: 8192 x 8192 RGB, 201 MB decoded.
constexpr std::uint32_t picture_side = 8192;
// What a picture may add to the memory of opening and playing a little.
constexpr long most_added_kilobytes = 50 * 1024;

void put_big_endian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Deflate's bits, least significant first; Huffman codes go in most
// significant bit first.
class BitWriter {
 public:
  void bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) put((value >> i) & 1u);
  }
  void code(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) put((value >> i) & 1u);
  }
  std::string take() { return std::move(bytes_); }

 private:
  void put(std::uint32_t bit) {
    if (used_ == 0) bytes_ += '\0';
    bytes_.back() = static_cast<char>(static_cast<unsigned char>(bytes_.back()) | (bit << used_));
    used_ = (used_ + 1) % 8;
  }
  std::string bytes_;
  int used_ = 0;
};

// The zlib stream of `size` zero bytes in one fixed-Huffman block: a zero,
// then copies of 258 bytes from one back (13 bits each), then zeros.
std::string zlib_of_zeros(std::uint64_t size) {
  BitWriter writer;
  writer.bits(1, 1);     // the last block
  writer.bits(1, 2);     // fixed codes
  writer.code(0x30, 8);  // literal 0
  std::uint64_t written = 1;
  for (; written + 258 <= size; written += 258) {
    writer.code(0xC5, 8);  // length 258 (symbol 285)
    writer.code(0, 5);     // distance 1
  }
  for (; written < size; ++written) writer.code(0x30, 8);
  writer.code(0, 7);  // end of block
  std::string stream = "\x78\x01" + writer.take();
  // Adler-32 of zeros: a stays 1, b adds 1 per byte.
  put_big_endian(stream, static_cast<std::uint32_t>((size % 65521) << 16 | 1));
  return stream;
}

std::string png_chunk(const std::string& type, const std::string& data) {
  std::string chunk;
  put_big_endian(chunk, static_cast<std::uint32_t>(data.size()));
  chunk += type + data;
  put_big_endian(chunk, crc32(type + data));
  return chunk;
}

// A black RGB picture of side x side pixels.
std::string black_png(std::uint32_t side) {
  std::string header;
  put_big_endian(header, side);
  put_big_endian(header, side);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  const std::uint64_t raw_size = std::uint64_t{side} * (1 + 3 * std::uint64_t{side});
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", zlib_of_zeros(raw_size)) +
         png_chunk("IEND", "");
}

// A FLAC picture block's body (also what an Ogg comment carries in base64).
std::string flac_picture_block(const std::string& png, std::uint32_t side) {
  std::string block;
  put_big_endian(block, 3);  // the front cover
  put_big_endian(block, 9);
  block += "image/png";
  put_big_endian(block, 0);  // no description
  for (const std::uint32_t value : {side, side, 24u, 0u}) put_big_endian(block, value);
  put_big_endian(block, static_cast<std::uint32_t>(png.size()));
  return block + png;
}

std::string base64(const std::string& bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t present = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      group = group << 8 | (j < present ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    // n bytes give n + 1 digits, then '=' up to four.
    for (std::size_t j = 0; j < 4; ++j) out += j <= present ? digits[(group >> (18 - 6 * j)) & 63] : '=';
  }
  return out;
}

// An ID3v2.3 tag holding the picture as an APIC frame.
std::string id3_tag_with_picture(const std::string& png) {
  const std::string body = std::string("\0image/png\0\x03\0", 13) + png;
  std::string frame = "APIC";
  put_big_endian(frame, static_cast<std::uint32_t>(body.size()));
  frame += std::string(2, '\0') + body;
  std::string tag = std::string("ID3\x03\x00\x00", 6);
  // The tag's size in four 7-bit bytes.
  for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((frame.size() >> shift) & 0x7F);
  return tag + frame;
}

std::string file_bytes(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::string bytes;
  if (file == nullptr) return bytes;
  std::array<char, 65536> buffer;
  std::size_t count = 0;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) bytes.append(buffer.data(), count);
  std::fclose(file);
  return bytes;
}

// Opens `path` and plays a second of it in a child process; the child's
// peak memory in kilobytes, or -1 when it did not open or play.
long peak_kilobytes_of_playing(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    MusicStream stream;
    std::string reason;
    std::vector<float> stereo(2 * 44100);
    const bool played = stream.open(path, reason) && stream.read(stereo.data(), 44100) == 44100;
    _exit(played ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

struct CoverCase {
  const char* name;
  const char* extension;
  const char* codec;
  int rate;
  bool picture_as_comment;  // in a METADATA_BLOCK_PICTURE comment; else an ID3 APIC frame
};

void PrintTo(const CoverCase& cover, std::ostream* out) { *out << cover.name; }

class CoverPicture : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoverPicture, IsNeverDecoded) {
  const CoverCase& c = GetParam();
  testing::TemporaryDirectory directory;
  const std::string plain = directory.file(std::string("plain.") + c.extension);
  const std::string covered = directory.file(std::string("covered.") + c.extension);
  const testing::Signal signal = testing::sine_on_bin(7, 0.3f, c.rate);
  const std::string png = black_png(picture_side);
  ASSERT_TRUE(testing::write_encoded_fixture(plain, c.codec, c.rate, 2, 2.0, signal));
  if (c.picture_as_comment) {
    ASSERT_TRUE(
        testing::write_encoded_fixture(covered, c.codec, c.rate, 2, 2.0, signal,
                                       {{"METADATA_BLOCK_PICTURE", base64(flac_picture_block(png, picture_side))}}));
  } else {
    testing::write_bytes(covered, id3_tag_with_picture(png) + file_bytes(plain));
  }
  const long without = peak_kilobytes_of_playing(plain);
  const long with = peak_kilobytes_of_playing(covered);
  ASSERT_GT(without, 0);
  ASSERT_GT(with, 0) << "the file with a cover picture did not open and play";
  EXPECT_LE(with - without, most_added_kilobytes) << "kilobytes without the picture " << without << ", with " << with;
}

INSTANTIATE_TEST_SUITE_P(Formats, CoverPicture,
                         ::testing::Values(CoverCase{"mp3_apic_frame", "mp3", "libmp3lame", 44100, false},
                                           CoverCase{"flac_picture", "flac", "flac", 44100, true},
                                           CoverCase{"ogg_vorbis_picture", "ogg", "libvorbis", 44100, true},
                                           CoverCase{"opus_picture", "opus", "libopus", 48000, true}),
                         [](const ::testing::TestParamInfo<CoverCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace vexmorine
