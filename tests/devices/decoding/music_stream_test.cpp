#include "decoding/music_stream.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "analysis/spectrum_analyser.h"
#include "encoded_fixtures.h"
#include "fixtures.h"

namespace vexmorine {
namespace {

using testing::TemporaryDirectory;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<float> read_all(MusicStream& stream, int block) {
  std::vector<float> samples;
  std::vector<float> buffer(2 * static_cast<std::size_t>(block));
  for (;;) {
    const int frames = stream.read(buffer.data(), block);
    samples.insert(samples.end(), buffer.begin(), buffer.begin() + 2 * frames);
    if (frames < block) break;
  }
  return samples;
}

std::string make_valid(const TemporaryDirectory& directory) {
  const std::string path = directory.file("valid.ogg");
  testing::write_fixture(path, 44100, 2, 0.5, testing::sine_on_bin(6, 0.5f, 44100));
  return path;
}

// An Ogg stream of Opus cut short after its first header.
void write_other_codec(const std::string& path) {
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  unsigned char head[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2, 0, 0, 0x80, 0xbb, 0, 0, 0, 0, 0};
  ogg_packet packet{};
  packet.packet = head;
  packet.bytes = sizeof head;
  packet.b_o_s = 1;
  ogg_stream_packetin(&stream, &packet);
  ogg_page page;
  std::ofstream out(path, std::ios::binary);
  while (ogg_stream_flush(&stream, &page) != 0) {
    out.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out.write(reinterpret_cast<const char*>(page.body), page.body_len);
  }
  ogg_stream_clear(&stream);
}

// Opens `path` as a user without privileges when running as root, for whom
// no permission bit makes a file unreadable.
bool open_as_unprivileged(const std::string& path, std::string& reason) {
  if (geteuid() != 0) {
    MusicStream stream;
    return stream.open(path, reason);
  }
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return true;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    MusicStream stream;
    std::string child_reason;
    const bool opened = stream.open(path, child_reason);
    const ssize_t written = write(pipe_ends[1], child_reason.data(), child_reason.size());
    _exit(opened || written < 0 ? 1 : 0);
  }
  close(pipe_ends[1]);
  char buffer[512];
  ssize_t length = 0;
  reason.clear();
  while ((length = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
    reason.append(buffer, static_cast<std::size_t>(length));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

struct BadInput {
  const char* name;
  // Makes the file at the path given (a valid fixture is passed as second
  // argument to copy from).
  std::function<void(const std::string& path, const std::string& valid)> make;
  const char* expected;
};

class RefusedInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(RefusedInput, IsRefusedWithAOneLineReason) {
  const BadInput& input = GetParam();
  TemporaryDirectory directory;
  const std::string valid = make_valid(directory);
  const std::string path = directory.file("music.ogg");
  input.make(path, valid);
  std::string reason;
  const bool opened = std::string(input.name) == "unreadable" ? open_as_unprivileged(path, reason) : [&] {
    MusicStream stream;
    const bool result = stream.open(path, reason);
    EXPECT_FALSE(stream.is_open());
    return result;
  }();
  EXPECT_FALSE(opened);
  EXPECT_NE(reason.find(input.expected), std::string::npos) << reason;
  EXPECT_NE(reason.find("music.ogg"), std::string::npos) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedInput,
    ::testing::Values(
        BadInput{"missing", [](const std::string&, const std::string&) {}, "No such file"},
        BadInput{"empty", [](const std::string& path, const std::string&) { testing::write_bytes(path, ""); },
                 "is empty"},
        BadInput{"text",
                 [](const std::string& path, const std::string&) {
                   testing::write_bytes(path, "This is not music, only text.\n");
                 },
                 "is not audio in any format"},
        BadInput{"picture",
                 [](const std::string& path, const std::string&) {
                   // A 1 x 1 PNG: a format FFmpeg knows, and not audio.
                   testing::write_bytes(path, std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01"
                                                          "\x08\x02\0\0\0\x90\x77\x53\xde",
                                                          33));
                 },
                 "is a kind of file that holds no music the program plays"},
        BadInput{"unknown_wave_format",
                 [](const std::string& path, const std::string&) {
                   // A WAV file whose format tag names no codec.
                   std::string wave(
                       "RIFF\x2c\x10\0\0WAVEfmt \x10\0\0\0\x34\x12\x01\0\x44\xac\0\0"
                       "\x88\x58\x01\0\x02\0\x10\0data\0\x10\0\0",
                       44);
                   testing::write_bytes(path, wave + std::string(4096, '\0'));
                 },
                 "holds audio in a format the program does not know"},
        BadInput{"opus_header_only", [](const std::string& path, const std::string&) { write_other_codec(path); },
                 "cut short or damaged"},
        BadInput{"cut_in_headers",
                 [](const std::string& path, const std::string& valid) {
                   testing::write_bytes(path, file_bytes(valid).substr(0, 200));
                 },
                 "cut short or damaged"},
        BadInput{"cut_in_first_page",
                 [](const std::string& path, const std::string& valid) {
                   testing::write_bytes(path, file_bytes(valid).substr(0, 31));
                 },
                 "cut short or damaged"},
        BadInput{"directory",
                 [](const std::string& path, const std::string&) { std::filesystem::create_directory(path); },
                 "is a directory"},
        BadInput{"fifo", [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0600); },
                 "not a regular file"},
        BadInput{"unreadable",
                 [](const std::string& path, const std::string& valid) {
                   std::filesystem::copy_file(valid, path);
                   std::filesystem::permissions(path, std::filesystem::perms::none);
                   std::filesystem::permissions(
                       std::filesystem::path(path).parent_path(),
                       std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
                 },
                 "Permission denied"}),
    [](const ::testing::TestParamInfo<BadInput>& param_info) { return std::string(param_info.param.name); });

TEST(MusicStream, StreamCutInTheAudioPlaysUpToTheCut) {
  TemporaryDirectory directory;
  // Noise, so that the audio spans many pages.
  const std::string valid = directory.file("noise.ogg");
  ASSERT_TRUE(testing::write_fixture(valid, 44100, 2, 0.5, [state = 1u](int, long) mutable {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
  }));
  const std::string bytes = file_bytes(valid);
  const std::string cut = directory.file("cut.ogg");
  testing::write_bytes(cut, bytes.substr(0, bytes.size() * 2 / 3));
  MusicStream whole;
  MusicStream partial;
  std::string reason;
  ASSERT_TRUE(whole.open(valid, reason)) << reason;
  ASSERT_TRUE(partial.open(cut, reason)) << reason;
  const auto all = read_all(whole, 1024);
  const auto some = read_all(partial, 1024);
  EXPECT_GT(some.size(), 0u);
  EXPECT_LT(some.size(), all.size());
}

// Two decoders of one format agree to the float's rounding: the stream adds
// nothing of its own to stereo at 44100 Hz.
TEST(MusicStream, StereoAt44100IsPassedOnAsDecoded) {
  TemporaryDirectory directory;
  const std::string path = directory.file("stereo.ogg");
  ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 3.3, [](int channel, long frame) {
    return static_cast<float>((channel == 0 ? 0.3 : -0.2) *
                              std::sin(0.01 * static_cast<double>(frame) * (channel + 1)));
  }));
  int channels = 0;
  int rate = 0;
  const auto expected = testing::decode_with_vorbisfile(path, channels, rate);
  MusicStream stream;
  std::string reason;
  ASSERT_TRUE(stream.open(path, reason)) << reason;
  const auto decoded = read_all(stream, 333);
  ASSERT_EQ(decoded.size(), expected.size());
  float largest_difference = 0.0f;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    largest_difference = std::max(largest_difference, std::fabs(decoded[i] - expected[i]));
  }
  EXPECT_LT(largest_difference, 1e-6f);
}

struct Format {
  int rate;
  int channels;
};

class Formats : public ::testing::TestWithParam<Format> {};

// Every stream comes out as 44100 Hz stereo, as long as the music lasts, and
// the same whatever the block size the caller asks for.
TEST_P(Formats, ComeOutAs44100HzStereo) {
  const auto [rate, channels] = GetParam();
  TemporaryDirectory directory;
  const std::string path = directory.file("music.ogg");
  const double seconds = 2.0;
  ASSERT_TRUE(testing::write_fixture(path, rate, channels, seconds, testing::sine_on_bin(6, 0.5f, rate)));
  MusicStream stream;
  std::string reason;
  ASSERT_TRUE(stream.open(path, reason)) << reason;
  EXPECT_EQ(stream.file_rate(), rate);
  EXPECT_EQ(stream.file_channels(), channels);
  const auto large_blocks = read_all(stream, 4096);
  const long long input_frames = std::llround(seconds * rate);
  // FFmpeg's Ogg reader trims the last page's padding by its own count, which
  // may differ from the granule's by up to one Vorbis block (2048 frames).
  const long long expected_frames = (input_frames * 44100 + rate - 1) / rate;
  EXPECT_NEAR(static_cast<double>(large_blocks.size() / 2), static_cast<double>(expected_frames),
              2048.0 * 44100 / rate);
  ASSERT_TRUE(stream.open(path, reason)) << reason;
  const auto small_blocks = read_all(stream, 100);
  ASSERT_EQ(small_blocks.size(), large_blocks.size());
  EXPECT_EQ(std::memcmp(small_blocks.data(), large_blocks.data(), large_blocks.size() * sizeof(float)), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, Formats,
                         ::testing::Values(Format{44100, 2}, Format{44100, 1}, Format{22050, 2}, Format{48000, 2},
                                           Format{44100, 6}, Format{48000, 6}, Format{8000, 1}),
                         [](const ::testing::TestParamInfo<Format>& param_info) {
                           return std::to_string(param_info.param.rate) + "Hz_" +
                                  std::to_string(param_info.param.channels) + "ch";
                         });

struct SeekCase {
  const char* name;
  const char* extension;
  const char* codec;
  int rate;
  long largest_lag;  // samples at 44100 Hz the landing may be off by
  long settled;      // samples after the landing a restarted decoder may still fill
};

class Seek : public ::testing::TestWithParam<SeekCase> {};

// A chirp: no two stretches alike, so the lag of a stretch is unambiguous.
float seek_chirp(int channel, long frame, int rate) {
  const double t = static_cast<double>(frame) / rate;
  return static_cast<float>((channel == 0 ? 0.5 : 0.4) * std::sin(2.0 * M_PI * (150.0 + 150.0 * t) * t));
}

// After seek(t) the stream goes on with the music at t: at the sample for
// lossless files at 44100 Hz, within a few samples where the resampler
// starts again, and within the codec's own timestamps for lossy ones.
TEST_P(Seek, GoesOnWithTheMusicAtThatTime) {
  const SeekCase& c = GetParam();
  TemporaryDirectory directory;
  const std::string path = directory.file(std::string("music.") + c.extension);
  const int rate = c.rate;
  ASSERT_TRUE(testing::write_encoded_fixture(
      path, c.codec, rate, 2, 4.0, [rate](int channel, long frame) { return seek_chirp(channel, frame, rate); }));
  MusicStream stream;
  std::string reason;
  ASSERT_TRUE(stream.open(path, reason)) << reason;
  const std::vector<float> whole = read_all(stream, 4096);
  const double seek_seconds = 2.5;
  const auto seek_sample = static_cast<long>(seek_seconds * 44100);
  ASSERT_GT(static_cast<long>(whole.size() / 2), seek_sample + 12000);
  for (const double first_seek : {3.5, 0.5}) {  // from later and from earlier
    ASSERT_TRUE(stream.seek(first_seek));
    ASSERT_TRUE(stream.seek(seek_seconds));
    std::vector<float> after(2 * 8192);
    ASSERT_EQ(stream.read(after.data(), 8192), 8192);
    // The lag with the least difference over the stretch, past the first
    // samples a restarted resampler or decoder may still be filling.
    const long settled = c.settled;
    long best_lag = 0;
    double best_error = 1e30;
    for (long lag = -2048; lag <= 2048; ++lag) {
      double error = 0;
      for (long i = 2 * settled; i < 2 * 8192; ++i) {
        const double d =
            after[static_cast<std::size_t>(i)] - whole[static_cast<std::size_t>(2 * (seek_sample + lag) + i)];
        error += d * d;
      }
      if (error < best_error) {
        best_error = error;
        best_lag = lag;
      }
    }
    EXPECT_LE(std::labs(best_lag), c.largest_lag) << c.name << " after a seek to " << first_seek;
    // Root mean square difference at that lag: the same music.
    EXPECT_LT(std::sqrt(best_error / static_cast<double>(2 * (8192 - settled))), 0.01) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, Seek,
                         ::testing::Values(SeekCase{"wav", "wav", "pcm_s16le", 44100, 0, 0},
                                           SeekCase{"wav_48000", "wav", "pcm_s16le", 48000, 1, 256},
                                           SeekCase{"flac", "flac", "flac", 44100, 0, 0},
                                           SeekCase{"ogg_vorbis", "ogg", "libvorbis", 44100, 0, 0},
                                           SeekCase{"mp3", "mp3", "libmp3lame", 44100, 0, 2304}),
                         [](const ::testing::TestParamInfo<SeekCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace vexmorine

namespace vexmorine {
namespace {

// A file far larger than its audio (a pre-allocated download: the audio,
// then zeros) ends where its audio ends, with the same frames as the audio
// alone, without reading on through the zeros.
TEST(MusicStream, FilePaddedWithZerosPlaysItsAudioOnly) {
  TemporaryDirectory directory;
  const std::string path = directory.file("music.ogg");
  ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 1.0, testing::sine_on_bin(6, 0.5f, 44100)));
  const std::string padded = directory.file("padded.ogg");
  std::filesystem::copy_file(path, padded);
  std::filesystem::resize_file(padded, std::uintmax_t{64} << 20);
  MusicStream whole, zeros;
  std::string reason;
  ASSERT_TRUE(whole.open(path, reason)) << reason;
  ASSERT_TRUE(zeros.open(padded, reason)) << reason;
  const auto expected = read_all(whole, 4096);
  const auto decoded = read_all(zeros, 4096);
  ASSERT_EQ(decoded.size(), expected.size());
  EXPECT_EQ(std::memcmp(decoded.data(), expected.data(), decoded.size() * sizeof(float)), 0);
}

// A stop flag set before the open (a signal arrived meanwhile) makes the
// open fail at once, saying so, and leaves the stream closed.
TEST(MusicStream, CancelledOpenFailsSayingSo) {
  TemporaryDirectory directory;
  const std::string path = make_valid(directory);
  const std::atomic<bool> stop{true};
  MusicStream stream;
  std::string reason;
  EXPECT_FALSE(stream.open(path, reason, &stop));
  EXPECT_NE(reason.find("cancelled"), std::string::npos) << reason;
  EXPECT_FALSE(stream.is_open());
}

}  // namespace
}  // namespace vexmorine
