// `vexmorine render --listen` run as a program against a PulseAudio server
// the test starts: the frames follow a tune that paplay plays into the
// server's null sink, and the ways it can fail are said plainly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "eventually.h"
#include "liveliness/liveliness.h"
#include "pulse_server.h"
#include "video_probe.h"

namespace vexmorine {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t frame_bytes = 4000 + 2 * 4000;
constexpr int fps = 20;

// A steady chord, `on` seconds of it then `off` seconds of digital silence,
// `times` over: strong on bins 4 to 6 (the tint's colours and the beat),
// weaker on bin 7 and nothing on 9 and 10 (which darken the tint and the
// beat).
std::vector<float> pulses(double on, double off, int times) {
  constexpr struct {
    int bin;
    double amplitude;
  } notes[] = {{4, 0.05}, {5, 0.05}, {6, 0.05}, {7, 0.02}};
  std::vector<float> samples;
  for (int pulse = 0; pulse < times; ++pulse) {
    for (long i = 0; i < static_cast<long>(on * 44100); ++i) {
      double sum = 0.0;
      for (const auto& note : notes)
        sum += note.amplitude * std::sin(2.0 * M_PI * note.bin * static_cast<double>(i) / 1024.0);
      samples.push_back(static_cast<float>(sum));
    }
    samples.resize(samples.size() + static_cast<std::size_t>(off * 44100), 0.0f);
  }
  return samples;
}

// The share of lit cells of each frame of a --cells file.
std::vector<double> lit_shares(const fs::path& cells) {
  std::ifstream in(cells, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> shares;
  for (std::size_t start = 0; start + frame_bytes <= bytes.size(); start += frame_bytes) {
    int lit = 0;
    for (std::size_t cell = 0; cell < 4000; ++cell) {
      const auto character = static_cast<std::uint8_t>(bytes[start + cell]);
      const auto low = static_cast<std::uint8_t>(bytes[start + 4000 + 2 * cell]);
      const auto high = static_cast<std::uint8_t>(bytes[start + 4000 + 2 * cell + 1]);
      lit += liveliness::is_lit_cell(character, static_cast<std::uint16_t>(low | high << 8)) ? 1 : 0;
    }
    shares.push_back(lit / 4000.0);
  }
  return shares;
}

class RenderListen : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vexmorine-listen-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts `vexmorine render --listen ...` with `environment` set, its
  // standard error into a file.
  pid_t start(const std::vector<std::string>& arguments,
              const std::vector<std::pair<std::string, std::string>>& environment) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    // What the sound server's client library keeps until the process ends
    // would change the exit status under LeakSanitizer; the audio tests look
    // for leaks with that library's blocks left out.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(sanitizer != nullptr && *sanitizer != '\0' ? sanitizer : "") +
                                (sanitizer != nullptr && *sanitizer != '\0' ? ":" : "") + "detect_leaks=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    const int error = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(error, 2);
    std::vector<char*> argv = {const_cast<char*>("vexmorine"), const_cast<char*>("render")};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(VEXMORINE_BINARY, argv.data());
    ::_exit(127);
  }

  // The exit status, or -1 when the program did not end (it is then killed)
  // within the generous bound of eventually.h.
  static int finish(pid_t child) {
    int status = 0;
    if (!testing::eventually([&] { return ::waitpid(child, &status, WNOHANG) != 0; })) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The frames the render has written so far.
  std::size_t frames_written() const {
    std::error_code error;
    const auto size = fs::file_size(dir_ / "out.cells.partial", error);
    return error ? 0 : size / frame_bytes;
  }

  // Waits until the render has written its first frame: it is listening.
  bool listening() const {
    return testing::eventually([&] { return frames_written() >= 1; });
  }

  std::string error_text() const {
    std::ifstream in(dir_ / "stderr");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

// Three pulses of the chord with pauses between them, then silence: the
// picture is black before the tune, lit during the pulses once the level has
// risen from its start (the first pulse may pass while it rises), black
// through the pauses and black once the tune has ended.
TEST_F(RenderListen, FollowsPulsesAndSilence) {
  testing::PulseServer server;
  if (!server.available()) GTEST_SKIP() << server.failure();
  // The tune takes 6 s (its sound ends at 5 s) from whenever paplay starts:
  // the render goes on for 6 s more.
  const pid_t child =
      start({"--listen", "--to", "12", "--fps", std::to_string(fps), "--cells", (dir_ / "out.cells").string()},
            server.client_environment());
  ASSERT_TRUE(listening());
  ASSERT_TRUE(server.play(pulses(1.0, 1.0, 3))) << server.failure();
  // paplay ends once the server has played the tune: the frames written by
  // then have heard all of it.
  server.wait_played();
  const std::size_t tune_over = frames_written();
  ASSERT_EQ(finish(child), 0) << error_text();
  const std::vector<double> lit = lit_shares(dir_ / "out.cells");
  ASSERT_EQ(lit.size(), 12u * fps + 1);
  EXPECT_EQ(lit.front(), 0.0);
  // From then on (the tune's last second is silence) every frame is black,
  // for at least 1.5 s.
  ASSERT_LE(tune_over + 3 * fps / 2, lit.size()) << "the tune outlasted the render";
  for (std::size_t frame = tune_over; frame < lit.size(); ++frame) {
    ASSERT_EQ(lit[frame], 0.0) << "frame " << frame;
  }
  // The last two pulses light most of their frames, and the pause between
  // them is black for most of its length.
  int lit_frames = 0;
  for (const double share : lit) lit_frames += share > 0.05 ? 1 : 0;
  EXPECT_GE(lit_frames, fps) << "of " << 3 * fps;
  // The longest run of black frames with lit frames on both sides.
  std::size_t longest_pause = 0, run = 0;
  bool seen_lit = false;
  for (const double share : lit) {
    if (share == 0.0) {
      ++run;
      continue;
    }
    if (seen_lit) longest_pause = std::max(longest_pause, run);
    seen_lit = true;
    run = 0;
  }
  EXPECT_GE(longest_pause, static_cast<std::size_t>(0.6 * fps));
}

// How a sound server fails while it is listened to, and what the program
// then says.
struct ServerFailure {
  const char* name;
  bool hangs;  // stopped (SIGSTOP) rather than ended
  const char* said;
};

const ServerFailure server_failures[] = {
    {"Ends", false, "the sound source \"Monitor of Null Output\" went away"},
    {"Hangs", true, "the sound server stopped answering while listening to \"Monitor of Null Output\""},
};

class RenderListenFailure : public RenderListen, public ::testing::WithParamInterface<ServerFailure> {};

// The server ends or hangs while the render listens: the picture fades to
// black, the render ends without waiting for --to, keeps its frames and
// says why.
TEST_P(RenderListenFailure, EndsTheRecordingWithANote) {
  testing::PulseServer server;
  if (!server.available()) GTEST_SKIP() << server.failure();
  const pid_t child =
      start({"--listen", "--to", "60", "--fps", std::to_string(fps), "--cells", (dir_ / "out.cells").string()},
            server.client_environment());
  ASSERT_TRUE(listening());
  // Playing still when the server stops, however long the wait for the
  // picture takes.
  ASSERT_TRUE(server.play(pulses(60.0, 0.0, 1))) << server.failure();
  // The picture follows the tune before the server stops.
  ASSERT_TRUE(testing::eventually([&] {
    const std::vector<double> shares = lit_shares(dir_ / "out.cells.partial");
    return std::any_of(shares.begin(), shares.end(), [](double share) { return share > 0.05; });
  }));
  if (GetParam().hangs) {
    ASSERT_TRUE(server.freeze());
  } else {
    server.stop();
  }
  EXPECT_EQ(finish(child), 1);
  EXPECT_NE(error_text().find(std::string("vexmorine render: ") + GetParam().said), std::string::npos) << error_text();
  const std::vector<double> lit = lit_shares(dir_ / "out.cells");
  ASSERT_FALSE(lit.empty());
  EXPECT_LT(lit.size(), 30u * fps);
  EXPECT_EQ(lit.back(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RenderListenFailure, ::testing::ValuesIn(server_failures),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The video of a recording carries the sound heard, as long as its
// pictures, the silence before the tune included.
TEST_F(RenderListen, TheVideoCarriesTheSoundHeard) {
  testing::PulseServer server;
  if (!server.available()) GTEST_SKIP() << server.failure();
  const std::string video = (dir_ / "out.mkv").string();
  const pid_t child =
      start({"--listen", "--to", "3", "--fps", "10", "--cells", (dir_ / "out.cells").string(), "--video", video},
            server.client_environment());
  ASSERT_TRUE(listening());
  ASSERT_TRUE(server.play(pulses(1.0, 0.0, 1))) << server.failure();
  ASSERT_EQ(finish(child), 0) << error_text();
  testing::VideoProbe probe;
  ASSERT_TRUE(testing::probe_video(video, probe));
  EXPECT_EQ(probe.frames, 31);
  EXPECT_EQ(probe.audio_streams, 1);
  EXPECT_NEAR(probe.audio_end, probe.video_end, 0.05);
}

// No sound server: the message names the driver tried and what to do, and
// nothing is written.
TEST_F(RenderListen, NoServerIsAnErrorBeforeAnyOutput) {
  const pid_t child = start({"--listen", "--to", "1", "--cells", (dir_ / "out.cells").string()},
                            {{"SDL_AUDIODRIVER", "pulseaudio"},
                             {"PULSE_SERVER", "unix:" + (dir_ / "no-server").string()},
                             {"PULSE_CLIENTCONFIG", "/dev/null"}});
  EXPECT_EQ(finish(child), 1);
  const std::string text = error_text();
  EXPECT_NE(text.find("cannot listen: no sound server: SDL's audio driver \"pulseaudio\""), std::string::npos) << text;
  EXPECT_NE(text.find("Start PulseAudio or PipeWire"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(dir_ / "out.cells"));
  EXPECT_FALSE(fs::exists(dir_ / "out.cells.partial"));
}

}  // namespace
}  // namespace vexmorine
