#include "music/audio_header.h"

#include <array>
#include <cstring>
#include <string_view>

namespace vexmorine {

namespace {

bool has_at(std::span<const unsigned char> bytes, std::size_t at, std::string_view text) {
  return bytes.size() >= at + text.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

// The length of the MPEG audio frame (MP1/2/3 of MPEG 1, 2 or 2.5) or the
// ADTS frame (AAC) whose header is at `at`: 0 when there is none there, or
// no field is at a value the format reserves, or the length is not written
// (a free bit rate).
std::size_t frame_length(std::span<const unsigned char> bytes, std::size_t at) {
  if (at + 6 > bytes.size() || bytes[at] != 0xFF || (bytes[at + 1] & 0xE0) != 0xE0) return 0;
  const int version = (bytes[at + 1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
  const int layer = (bytes[at + 1] >> 1) & 3;    // 3: I, 2: II, 1: III, 0: ADTS
  if (layer == 0) {
    const bool adts = (bytes[at + 1] & 0xF6) == 0xF0 && ((bytes[at + 2] >> 2) & 0xF) < 13;
    return adts ? (static_cast<std::size_t>(bytes[at + 3] & 3) << 11) | (static_cast<std::size_t>(bytes[at + 4]) << 3) |
                      (bytes[at + 5] >> 5)
                : 0;
  }
  const int bitrate_index = bytes[at + 2] >> 4;
  const int rate_index = (bytes[at + 2] >> 2) & 3;
  if (version == 1 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) return 0;
  // Kilobits a second, by MPEG 1 layer I, II, III, then MPEG 2 and 2.5
  // layer I, then II and III.
  static constexpr int kilobits[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
  };
  static constexpr int mpeg1_rates[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const int row = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
  const long bits_per_second = 1000L * kilobits[row][bitrate_index];
  const long rate = mpeg1_rates[rate_index] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  const long padding = (bytes[at + 2] >> 1) & 1;
  if (layer == 3) return static_cast<std::size_t>((12 * bits_per_second / rate + padding) * 4);
  const long samples_per_eighth = layer == 1 && !mpeg1 ? 72 : 144;
  return static_cast<std::size_t>(samples_per_eighth * bits_per_second / rate + padding);
}

// A frame whose end is the start of the next frame, or the end of a file
// shorter than the bytes asked for: one header alone may be chance in any
// binary file.
bool has_frames_within(std::span<const unsigned char> bytes) {
  const bool whole_file = bytes.size() < audio_header_bytes;
  for (std::size_t at = 0; at + 6 <= bytes.size(); ++at) {
    const std::size_t length = frame_length(bytes, at);
    if (length < 7) continue;
    if (at + length + 6 > bytes.size() ? whole_file : frame_length(bytes, at + length) != 0) return true;
  }
  return false;
}

// The first box of an ISO media file (MP4, M4A, MOV): its type at 4.
bool is_iso_media(std::span<const unsigned char> bytes) {
  for (const std::string_view box : {"ftyp", "moov", "mdat", "free", "skip", "wide"}) {
    if (has_at(bytes, 4, box)) return true;
  }
  return false;
}

}  // namespace

bool looks_like_audio(std::span<const unsigned char> start) {
  // Magic numbers at the start, and for RIFF and IFF the form at 8.
  constexpr std::array<std::string_view, 12> magic = {"OggS", "fLaC", "ID3",  "ADIF", "wvpk", "MAC ",
                                                      "MPCK", "MP+",  "TTA1", "caff", "RF64", "BW64"};
  for (const std::string_view m : magic) {
    if (has_at(start, 0, m)) return true;
  }
  if (has_at(start, 0, "RIFF") && has_at(start, 8, "WAVE")) return true;
  if (has_at(start, 0, "FORM") && (has_at(start, 8, "AIFF") || has_at(start, 8, "AIFC"))) return true;
  // Matroska and WebM (EBML), and ASF (WMA).
  if (has_at(start, 0, "\x1A\x45\xDF\xA3")) return true;
  if (has_at(start, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11")) return true;
  return is_iso_media(start) || has_frames_within(start);
}

}  // namespace vexmorine
