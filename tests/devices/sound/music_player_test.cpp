// The live player on SDL's "disk" driver (which writes what the device
// receives to a file, faster than real time here) and "dummy" driver, with
// no driver at all (the silent sink), and through a private PulseAudio
// server (tests/support/pulse_server.h), running or frozen. No sound card is
// needed.
#include "sound/music_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/spectrum_analyser.h"
#include "decoding/music_analyser.h"
#include "decoding/music_stream.h"
#include "decoding/track_level_scan.h"
#include "fixtures.h"
#include "pulse_server.h"
#include "sound/audio_device.h"

namespace vexmorine {
namespace {

using testing::eventually;

using testing::TemporaryDirectory;

constexpr int device_buffer = 1024;

bool is_silent(const Spectrum& spectrum) {
  for (const float value : spectrum) {
    if (value != 0.0f) return false;
  }
  return true;
}

// What the device has written so far (nothing before its first buffer).
std::vector<float> read_floats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<float> samples(bytes.size() / sizeof(float));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

std::vector<float> convert_whole(const std::string& path) {
  MusicStream stream;
  std::string reason;
  EXPECT_TRUE(stream.open(path, reason)) << reason;
  std::vector<float> samples(2 * 44100 * 2);
  samples.resize(2 * static_cast<std::size_t>(stream.read(samples.data(), 44100 * 2)));
  return samples;
}

// Sends the device to a file of raw 44100 Hz float stereo, one buffer every
// 5 ms (4.6 times real time).
class DiskDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
  }

  // The frames the device has received from the first one that is not
  // silent on: it runs silent buffers until the music starts, as many as the
  // machine takes to start it. 0 before the music.
  std::size_t music_frames_received() const {
    const std::vector<float> received = read_floats(output_);
    const auto first = std::find_if(received.begin(), received.end(), [](float sample) { return sample != 0.0f; });
    return static_cast<std::size_t>(received.end() - first) / 2;
  }

  // Plays `path` until the device has received `frames` frames of it and a
  // quarter of a second more; returns what it received.
  std::vector<float> play(const std::string& path, std::size_t frames) {
    MusicPlayer player;
    std::string reason;
    EXPECT_TRUE(player.start_music(path, reason)) << reason;
    EXPECT_TRUE(eventually([&] { return music_frames_received() >= frames + 11025; }));
    player.stop_music();
    return read_floats(output_);
  }

  // Plays `path` whole, held once for a while after about a quarter of it
  // has been received; returns what the device received.
  std::vector<float> play_with_a_pause(const std::string& path, std::size_t frames) {
    MusicPlayer player;
    std::string reason;
    EXPECT_TRUE(player.start_music(path, reason)) << reason;
    EXPECT_TRUE(eventually([&] { return music_frames_received() >= frames / 4; }));
    player.set_paused(true);
    const std::size_t held_at = music_frames_received();
    // The device runs on, silent, for 20 buffers.
    EXPECT_TRUE(eventually([&] { return music_frames_received() >= held_at + 20 * device_buffer; }));
    player.set_paused(false);
    // The rest of the music, and a quarter of a second more.
    const std::size_t resumed_at = music_frames_received();
    EXPECT_TRUE(eventually([&] { return music_frames_received() >= resumed_at + frames + 11025; }));
    player.stop_music();
    return read_floats(output_);
  }

  // True when `received` is silence, then exactly `expected` over and over
  // (a track plays again after its end, without a gap), with the music
  // starting on a buffer boundary (the device may run a few silent buffers
  // before it is unpaused).
  static ::testing::AssertionResult carries(const std::vector<float>& received, const std::vector<float>& expected) {
    for (std::size_t start = 0; start + expected.size() <= received.size(); start += 2 * device_buffer) {
      bool silent_before = true;
      for (std::size_t i = 0; i < start; ++i) silent_before = silent_before && received[i] == 0.0f;
      if (!silent_before) break;
      if (std::memcmp(received.data() + start, expected.data(), expected.size() * sizeof(float)) != 0) continue;
      for (std::size_t i = start + expected.size(); i < received.size(); ++i) {
        if (received[i] != expected[(i - start) % expected.size()]) {
          return ::testing::AssertionFailure() << "not the music again after its end, at " << i;
        }
      }
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the music is not found whole in the " << received.size() / 2
                                         << " frames received";
  }

  // What the device has received so far, in bytes of its file.
  std::uintmax_t received_bytes() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(output_, error);
    return error ? 0 : size;
  }

  TemporaryDirectory directory_;
  std::string output_ = directory_.file("device.raw");
};

TEST_F(DiskDevice, ReceivesTheDecodedStream) {
  const std::string path = directory_.file("stereo.ogg");
  ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 0.3, [](int channel, long frame) {
    return static_cast<float>((channel == 0 ? 0.4 : 0.3) * std::sin(0.02 * static_cast<double>(frame * (channel + 1))));
  }));
  const auto decoded = convert_whole(path);
  ASSERT_GT(decoded.size(), 0u);
  EXPECT_TRUE(carries(play(path, decoded.size() / 2), decoded));
}

// Held, the device plays silence and the music waits: once the silent
// buffers are taken out, the device has received the stream whole, and the
// silence came in the middle of it.
TEST_F(DiskDevice, APauseHoldsTheMusicWhereItIs) {
  const std::string path = directory_.file("stereo.ogg");
  // No sample of this music is exactly zero.
  ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 1.0, [](int channel, long frame) {
    return static_cast<float>(0.2 + 0.3 * std::sin(0.01 * static_cast<double>(frame * (channel + 1))));
  }));
  const auto decoded = convert_whole(path);
  const std::vector<float> received = play_with_a_pause(path, decoded.size() / 2);
  const std::size_t buffer_floats = 2 * device_buffer;
  std::vector<float> heard;
  int silent_buffers_between = 0;
  for (std::size_t start = 0; start + buffer_floats <= received.size(); start += buffer_floats) {
    const auto begin = received.begin() + static_cast<std::ptrdiff_t>(start);
    const bool silent = std::all_of(begin, begin + static_cast<std::ptrdiff_t>(buffer_floats),
                                    [](float sample) { return sample == 0.0f; });
    if (!silent) heard.insert(heard.end(), begin, begin + static_cast<std::ptrdiff_t>(buffer_floats));
    if (silent && !heard.empty() && heard.size() < decoded.size()) ++silent_buffers_between;
  }
  ASSERT_GE(heard.size(), decoded.size());
  EXPECT_EQ(std::memcmp(heard.data(), decoded.data(), decoded.size() * sizeof(float)), 0);
  EXPECT_GE(silent_buffers_between, 20);
}

struct Format {
  int rate;
  int channels;
};

class DiskDeviceFormats : public DiskDevice, public ::testing::WithParamInterface<Format> {};

// Whatever the file, the device receives it converted to 44100 Hz stereo,
// whole.
TEST_P(DiskDeviceFormats, PlayWhole) {
  const auto [rate, channels] = GetParam();
  const std::string path = directory_.file("music.ogg");
  ASSERT_TRUE(testing::write_fixture(path, rate, channels, 0.3, testing::sine_on_bin(6, 0.5f, rate)));
  const auto converted = convert_whole(path);
  EXPECT_TRUE(carries(play(path, converted.size() / 2), converted));
}

INSTANTIATE_TEST_SUITE_P(Streams, DiskDeviceFormats,
                         ::testing::Values(Format{44100, 1}, Format{22050, 2}, Format{48000, 2}, Format{44100, 6}),
                         [](const ::testing::TestParamInfo<Format>& param_info) {
                           return std::to_string(param_info.param.rate) + "Hz_" +
                                  std::to_string(param_info.param.channels) + "ch";
                         });

// What read_spectrum gives is the spectrum of the last samples sent, the
// same bytes the offline analyser gives at that position (a buffer
// boundary), across the joints of a list of two tracks played over again,
// under the automatic level: the first track steps down by 20 dB halfway,
// and the level follows it alike in both.
TEST_F(DiskDevice, LiveSpectrumIsTheOfflineSpectrumAtTheLastBufferSent) {
  const std::vector<std::string> tracks = {directory_.file("music.ogg"), directory_.file("other.ogg")};
  ASSERT_TRUE(testing::write_fixture(tracks[0], 44100, 2, 1.2, [](int channel, long frame) {
    const double scale = frame < 26000 ? 0.5 : 0.05;
    return static_cast<float>(
        scale * std::sin(0.03 * static_cast<double>(frame) * (1.0 + 1e-4 * static_cast<double>(frame))) +
        0.1 * scale * channel);
  }));
  ASSERT_TRUE(testing::write_fixture(tracks[1], 48000, 1, 0.2, testing::sine_on_bin(7, 0.4f, 48000)));
  // Both from the first track's level, as the show and the renderer set it.
  const LevelStart start{find_track_level(tracks[0]).gain_db, default_level_knob};
  MusicAnalyser analyser;
  analyser.set_level(start);
  std::string reason;
  ASSERT_TRUE(analyser.open(tracks, reason)) << reason;
  // The list (1.4 s) plays over and over: the live spectrum is read until
  // the device has received 3 s of it, and the offline spectra cover 8 s
  // (what the device receives between the last read and the look at its
  // file is a buffer or two).
  std::vector<Spectrum> offline;
  for (long end = 0; end <= 8 * 44100; end += device_buffer) {
    offline.push_back(analyser.spectrum_at((static_cast<double>(end) + 0.5) / analysis_rate));
  }
  MusicPlayer player;
  player.set_level(start);
  ASSERT_TRUE(player.start_music(tracks, reason)) << reason;
  int reads = 0;
  int unmatched = 0;
  bool heard = false;
  EXPECT_TRUE(eventually(
      [&] {
        const Spectrum live = player.read_spectrum();
        bool found = false;
        for (const Spectrum& candidate : offline)
          found = found || std::memcmp(live.data(), candidate.data(), sizeof live) == 0;
        ++reads;
        if (!found) ++unmatched;
        heard = heard || !is_silent(live);
        return received_bytes() >= 3 * 44100 * 2 * sizeof(float);
      },
      std::chrono::microseconds(200)));
  EXPECT_TRUE(heard);
  EXPECT_EQ(unmatched, 0) << "of " << reads << " reads";
}

// A track that can no longer be opened when its turn comes again is
// skipped; with nothing left to play the spectrum falls to zero, and stays
// there while the device runs on.
TEST_F(DiskDevice, MusicThatCannotPlayAgainEndsInAZeroSpectrum) {
  const std::string path = directory_.file("short.ogg");
  ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 0.2, testing::sine_on_bin(6, 0.5f, 44100)));
  MusicPlayer player;
  std::string reason;
  ASSERT_TRUE(player.start_music(path, reason)) << reason;
  std::filesystem::remove(path);
  // The track reached the device once (its file holds sound, not only the
  // silence a device starts with)...
  EXPECT_TRUE(eventually([&] {
    const std::vector<float> received = read_floats(output_);
    return std::any_of(received.begin(), received.end(), [](float sample) { return sample != 0.0f; });
  }));
  // ...then nothing more plays.
  EXPECT_TRUE(eventually([&] { return is_silent(player.read_spectrum()); }));
  const std::uintmax_t silent_from = received_bytes();
  EXPECT_TRUE(eventually([&] { return received_bytes() >= silent_from + 8 * device_buffer * 2 * sizeof(float); }));
  EXPECT_TRUE(is_silent(player.read_spectrum()));
  player.stop_music();
  ASSERT_EQ(player.skipped_tracks().size(), 1u);
  EXPECT_NE(player.skipped_tracks()[0].find("short.ogg"), std::string::npos);
}

// Real-time drivers: SDL's dummy driver, and no driver at all, when the
// player's own silent sink takes the stream.
class RealTimeSink : public ::testing::TestWithParam<const char*> {};

TEST_P(RealTimeSink, KeepsTheSpectrumLive) {
  setenv("SDL_AUDIODRIVER", GetParam(), 1);
  TemporaryDirectory directory;
  const std::string path = directory.file("sine.ogg");
  ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 1.0, testing::sine_on_bin(6, 0.5f, 44100)));
  MusicPlayer player;
  std::string reason;
  ASSERT_TRUE(player.start_music(path, reason)) << reason;
  EXPECT_TRUE(eventually([&] {
    const Spectrum& spectrum = player.read_spectrum();
    return spectrum[6] > 0.45f && spectrum[20] < 0.02f;
  }));
  player.stop_music();
  EXPECT_TRUE(is_silent(player.read_spectrum()));
}

// Held, the spectrum stays that of the last samples sent; resumed, it
// follows the music again. The music changes every buffer (noise).
TEST_P(RealTimeSink, APauseHoldsTheSpectrum) {
  setenv("SDL_AUDIODRIVER", GetParam(), 1);
  TemporaryDirectory directory;
  const std::string path = directory.file("noise.ogg");
  ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 5.0, [](int, long frame) {
    const auto hash = static_cast<std::uint32_t>(frame) * 2654435761u;
    return static_cast<float>(hash >> 8) / 16777216.0f - 0.5f;
  }));
  MusicPlayer player;
  std::string reason;
  ASSERT_TRUE(player.start_music(path, reason)) << reason;
  ASSERT_TRUE(eventually([&] { return !is_silent(player.read_spectrum()); }));
  player.set_paused(true);
  // A buffer handed over as the pause came may still arrive, whenever the
  // machine lets it: the spectrum changes at most once more, and never again
  // over the time a running device takes 20 buffers (about 20 changes).
  Spectrum held = player.read_spectrum();
  int changes = 0;
  const auto device_time = std::chrono::microseconds(20 * device_buffer * 1'000'000LL / 44100);
  for (const auto end = std::chrono::steady_clock::now() + device_time; std::chrono::steady_clock::now() < end;) {
    if (std::memcmp(held.data(), player.read_spectrum().data(), sizeof held) != 0) {
      held = player.read_spectrum();
      ++changes;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_LE(changes, 1);
  player.set_paused(false);
  EXPECT_TRUE(eventually([&] { return std::memcmp(held.data(), player.read_spectrum().data(), sizeof held) != 0; }));
}

// A jump, as the live show's Right and Left make it: the music of a list
// moves to the track that holds the time, across the joint both ways, and
// a start can be given. The level knob steps while the audio thread plays.
TEST_P(RealTimeSink, SeeksAcrossTheTracksOfAList) {
  setenv("SDL_AUDIODRIVER", GetParam(), 1);
  TemporaryDirectory directory;
  const std::string low = directory.file("low.ogg"), high = directory.file("high.ogg");
  ASSERT_TRUE(testing::write_fixture(low, 44100, 2, 3.0, testing::sine_on_bin(4, 0.5f, 44100)));
  ASSERT_TRUE(testing::write_fixture(high, 44100, 2, 3.0, testing::sine_on_bin(9, 0.5f, 44100)));
  const auto playing_bin = [](const Spectrum& spectrum) {
    if (spectrum[4] > 0.3f && spectrum[9] < 0.05f) return 4;
    if (spectrum[9] > 0.3f && spectrum[4] < 0.05f) return 9;
    return -1;
  };
  MusicPlayer player;
  player.set_level({replaygain_reference_gain_db, default_level_knob});
  std::string reason;
  ASSERT_TRUE(player.start_music({low, high}, reason, 4.0)) << reason;
  EXPECT_TRUE(eventually([&] { return playing_bin(player.read_spectrum()) == 9; }));
  for (const auto& [seconds, bin] : {std::pair{1.0, 4}, std::pair{4.5, 9}, std::pair{6.5, 4}}) {
    player.set_level_knob(seconds > 4 ? 3 : 10);
    ASSERT_TRUE(player.seek(seconds));
    EXPECT_TRUE(eventually([&] { return playing_bin(player.read_spectrum()) == bin; })) << seconds;
  }
  player.stop_music();
  EXPECT_FALSE(player.seek(1.0));
}

// Where the music heard is: counted from the start (--start) and from each
// jump, in seconds into the list; unknown while held and before the music
// has moved for a jump.
TEST_P(RealTimeSink, TellsWhereTheMusicHeardIs) {
  setenv("SDL_AUDIODRIVER", GetParam(), 1);
  TemporaryDirectory directory;
  const std::string path = directory.file("tone.ogg");
  ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 4.0, testing::sine_on_bin(6, 0.5f, 44100)));
  MusicPlayer player;
  EXPECT_EQ(player.heard_seconds(), std::nullopt);
  // Every reading from `origin` on, never ahead of the time since `from`
  // (but for a buffer handed before it plays), however late the test looks
  // on a loaded machine; true once it has reached `at_least`.
  std::optional<double> out_of_place;
  const auto heard_from = [&](double origin, std::chrono::steady_clock::time_point from, double at_least) {
    const std::optional<double> heard = player.heard_seconds();
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - from;
    if (heard && (*heard < origin || *heard > origin + since.count() + 0.1)) out_of_place = heard;
    return heard && *heard >= at_least;
  };
  std::string reason;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(player.start_music({path}, reason, 1.5)) << reason;
  EXPECT_TRUE(eventually([&] { return heard_from(1.5, started, 1.5); }));
  EXPECT_TRUE(eventually([&] { return heard_from(1.5, started, 1.6); }));
  player.set_paused(true);
  EXPECT_EQ(player.heard_seconds(), std::nullopt);
  player.set_paused(false);
  // Past the end of the 4-s track: the list played over and over is not
  // wrapped.
  const auto jumped = std::chrono::steady_clock::now();
  ASSERT_TRUE(player.seek(9.0));
  EXPECT_TRUE(eventually([&] { return heard_from(9.0, jumped, 9.0); }));
  EXPECT_EQ(out_of_place, std::nullopt);
  player.stop_music();
  EXPECT_EQ(player.heard_seconds(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Drivers, RealTimeSink, ::testing::Values("dummy", "no_such_driver"),
                         [](const auto& case_info) { return std::string(case_info.param); });

// The music through a sound server the test starts, and that server frozen
// (SIGSTOP) before the start or while the music plays: the player never
// waits on it past its deadlines, and says so.
class SoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.available()) GTEST_SKIP() << server_.failure();
    server_.use_in_this_process();
    path_ = directory_.file("sine.ogg");
    ASSERT_TRUE(testing::write_fixture(path_, 44100, 2, 10.0, testing::sine_on_bin(6, 0.5f, 44100)));
  }

  // A thread left inside the audio library ends once the server answers
  // again; the next test may then use the library.
  void TearDown() override {
    server_.thaw();
    EXPECT_TRUE(eventually([] { return !AudioDevice::library_busy(); }));
  }

  bool spectrum_is_live(MusicPlayer& player) {
    return eventually([&] { return player.read_spectrum()[6] > 0.45f; });
  }

  testing::PulseServer server_;
  TemporaryDirectory directory_;
  std::string path_;
};

TEST_F(SoundServer, PlaysThroughARunningServer) {
  MusicPlayer player;
  std::string reason;
  ASSERT_TRUE(player.start_music(path_, reason)) << reason;
  EXPECT_TRUE(spectrum_is_live(player));
  player.stop_music();
  EXPECT_TRUE(player.device_notes().empty());
  EXPECT_FALSE(player.device_left_open());
}

TEST_F(SoundServer, FrozenBeforeTheStartPlaysSilentlyWithANote) {
  ASSERT_TRUE(server_.freeze());
  MusicPlayer player;
  std::string reason;
  ASSERT_TRUE(player.start_music(path_, reason)) << reason;
  ASSERT_EQ(player.device_notes().size(), 1u);
  EXPECT_NE(player.device_notes()[0].find("did not answer"), std::string::npos) << player.device_notes()[0];
  // The silent sink plays the music in real time.
  EXPECT_TRUE(spectrum_is_live(player));
  player.stop_music();
  EXPECT_FALSE(player.device_left_open());
}

TEST_F(SoundServer, FrozenWhilePlayingTheCloseGivesUpWithANote) {
  MusicPlayer player;
  std::string reason;
  ASSERT_TRUE(player.start_music(path_, reason)) << reason;
  ASSERT_TRUE(spectrum_is_live(player));
  ASSERT_TRUE(server_.freeze());
  player.stop_music();
  EXPECT_TRUE(player.device_left_open());
  ASSERT_EQ(player.device_notes().size(), 1u);
  EXPECT_NE(player.device_notes()[0].find("did not close"), std::string::npos) << player.device_notes()[0];
  EXPECT_TRUE(is_silent(player.read_spectrum()));
}

// The server frozen or gone while the music plays: the music goes on in
// real time without it (the picture with it), and a note says so.
struct GoneCase {
  const char* name;
  bool frozen;        // SIGSTOP, else ended
  const char* noted;  // in the first note
};

void PrintTo(const GoneCase& gone_case, std::ostream* out) { *out << gone_case.name; }

class ServerGone : public SoundServer, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(ServerGone, TheMusicGoesOnWithANote) {
  MusicPlayer player;
  std::string reason;
  ASSERT_TRUE(player.start_music(path_, reason)) << reason;
  ASSERT_TRUE(spectrum_is_live(player));
  if (GetParam().frozen) {
    ASSERT_TRUE(server_.freeze());
  } else {
    server_.stop();
  }
  // The device takes nothing more; the music must come a second further on
  // all the same.
  std::optional<double> then;
  ASSERT_TRUE(eventually([&] {
    player.read_spectrum();
    then = player.heard_seconds();
    return !player.device_notes().empty();
  }));
  EXPECT_NE(player.device_notes()[0].find(GetParam().noted), std::string::npos) << player.device_notes()[0];
  ASSERT_TRUE(then.has_value());
  EXPECT_TRUE(eventually([&] {
    player.read_spectrum();
    return player.heard_seconds() > *then + 1.0;
  }));
  player.stop_music();
}

INSTANTIATE_TEST_SUITE_P(Server, ServerGone,
                         ::testing::Values(GoneCase{"frozen", true, "stopped answering during the show"},
                                           GoneCase{"ended", false, "went away during the show"}),
                         [](const ::testing::TestParamInfo<GoneCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(MusicPlayer, FailedStartGivesReasonAndZeros) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TemporaryDirectory directory;
  MusicPlayer player;
  std::string reason;
  EXPECT_FALSE(player.start_music(directory.file("Vertige_des_pixels.ogg"), reason));
  EXPECT_NE(reason.find("Vertige_des_pixels.ogg"), std::string::npos) << reason;
  EXPECT_TRUE(is_silent(player.read_spectrum()));
  player.stop_music();
}

TEST(MusicPlayer, StopsTwiceRestartsAndStopsOnDestruction) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TemporaryDirectory directory;
  const std::string path = directory.file("sine.ogg");
  ASSERT_TRUE(testing::write_fixture(path, 44100, 2, 0.3, testing::sine_on_bin(6, 0.5f, 44100)));
  MusicPlayer player;
  std::string reason;
  EXPECT_TRUE(is_silent(player.read_spectrum()));
  ASSERT_TRUE(player.start_music(path, reason)) << reason;
  player.stop_music();
  player.stop_music();
  EXPECT_TRUE(is_silent(player.read_spectrum()));
  ASSERT_TRUE(player.start_music(path, reason)) << reason;
  EXPECT_TRUE(eventually([&] { return player.read_spectrum()[6] > 0.45f; }));
  // Starting again while playing replaces the music.
  ASSERT_TRUE(player.start_music(path, reason)) << reason;
  MusicPlayer other;
  ASSERT_TRUE(other.start_music(path, reason)) << reason;
}

}  // namespace
}  // namespace vexmorine
