// A file's first bytes tell audio from the rest: the magic numbers of each
// container, MPEG frames that follow each other, and what only looks alike.
#include "music/audio_header.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vexmorine {
namespace {

// An MPEG 1 layer III frame of 128 kbit/s at 44100 Hz: 417 bytes, the
// header and then zeros.
std::string mp3_frame() {
  std::string frame(417, '\0');
  frame[0] = '\xFF';
  frame[1] = '\xFB';
  frame[2] = '\x90';
  frame[3] = '\x64';
  return frame;
}

// An ADTS frame (AAC, 44100 Hz) of `length` bytes.
std::string adts_frame(int length) {
  std::string frame(static_cast<std::size_t>(length), '\0');
  frame[0] = '\xFF';
  frame[1] = '\xF1';
  frame[2] = '\x50';
  frame[3] = static_cast<char>(0x80 | ((length >> 11) & 3));
  frame[4] = static_cast<char>((length >> 3) & 0xFF);
  frame[5] = static_cast<char>(((length & 7) << 5) | 0x1F);
  return frame;
}

// Bytes that are no format's, with a stray frame header in them.
std::string noise_with_one_header() {
  std::string bytes(audio_header_bytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 37 + 11) % 251);
  return bytes.replace(1000, 4, mp3_frame().substr(0, 4));
}

struct HeaderCase {
  const char* name;
  std::string start;
  bool audio;
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

const HeaderCase header_cases[] = {
    {"ogg", std::string("OggS\0\x02", 6), true},
    {"flac", "fLaC\0\0\0\x22", true},
    {"id3_tag", "ID3\x04", true},
    {"wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), true},
    {"avi_is_riff_but_not_audio", std::string("RIFF\x24\0\0\0AVI LIST", 16), false},
    {"aiff",
     std::string("FORM\0\0\0\x10"
                 "AIFF",
                 12),
     true},
    {"m4a",
     std::string("\0\0\0\x20"
                 "ftypM4A ",
                 12),
     true},
    {"matroska", "\x1A\x45\xDF\xA3", true},
    {"asf", "\x30\x26\xB2\x75\x8E\x66\xCF\x11", true},
    {"wavpack", "wvpk", true},
    {"mp3_frames", mp3_frame() + mp3_frame() + mp3_frame(), true},
    {"mp3_after_padding", std::string(300, '\0') + mp3_frame() + mp3_frame(), true},
    {"mp3_short_file_of_one_frame", mp3_frame(), true},
    {"adts_frames", adts_frame(371) + adts_frame(200) + adts_frame(300), true},
    {"stray_header_in_noise", noise_with_one_header(), false},
    {"text", "these are words, not music\n", false},
    {"png", "\x89PNG\r\n\x1A\n", false},
    {"jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF", false},
    {"zeros", std::string(audio_header_bytes, '\0'), false},
    {"empty", "", false},
};

class AudioHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(AudioHeader, TellsAudioByItsFirstBytes) {
  const std::string& start = GetParam().start;
  const std::span bytes(reinterpret_cast<const unsigned char*>(start.data()), start.size());
  EXPECT_EQ(looks_like_audio(bytes), GetParam().audio);
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioHeader, ::testing::ValuesIn(header_cases),
                         [](const ::testing::TestParamInfo<HeaderCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

}  // namespace
}  // namespace vexmorine
