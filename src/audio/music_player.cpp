// The device side of the music: SDL2 audio, or a silent sink thread when no
// device opens. Decoding and analysis live in the pure files beside this one.
#include "audio/music_player.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/auto_level.h"
#include "audio/channel_mix.h"
#include "audio/ogg_stream.h"
#include "audio/sample_tap.h"
#include "audio/spectrum_analyser.h"

namespace vexmorine {
namespace {

// One buffer of 1024 frames at 44100 Hz lasts 23.2 ms: the longest the
// analysed samples can run ahead of those the device is playing.
constexpr int buffer_frames = 1024;
constexpr std::uint64_t never_analysed = std::numeric_limits<std::uint64_t>::max();

void discard_log(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

struct MusicPlayer::State {
  // Used by the audio thread only while playing; by the owner otherwise.
  OggStream stream;
  bool stream_ended = false;
  // Silent samples sent to the tap since the end: after one window of them
  // the spectrum is zero and stays so without further writes.
  int silence_sent = 0;
  std::array<float, buffer_frames> mono{};
  // Follows the samples as they are sent; gains[i] is the gain for a window
  // ending with mono[i].
  AutoLevel level;
  std::array<float, buffer_frames> gains{};

  // Shared between the audio thread (writer) and the owner (reader).
  SampleTap tap;

  // The owner's.
  std::optional<LevelStart> level_start;
  SpectrumAnalyser analyser;
  Spectrum spectrum{};
  std::array<float, analysis_window> window{};
  std::uint64_t analysed_position = never_analysed;
  bool playing = false;
  bool audio_initialised = false;
  SDL_AudioDeviceID device = 0;
  std::thread sink;
  std::atomic<bool> sink_running{false};

  // Audio thread: the next `frames` stereo frames for the device.
  void fill(float* stereo, int frames);
  void run_sink();
  static void audio_callback(void* state, Uint8* bytes, int length);
};

void MusicPlayer::State::audio_callback(void* state, Uint8* bytes, int length) {
  const int frames = length / static_cast<int>(2 * sizeof(float));
  static_cast<State*>(state)->fill(reinterpret_cast<float*>(bytes), frames);
}

void MusicPlayer::State::fill(float* stereo, int frames) {
  const int decoded = stream_ended ? 0 : stream.read(stereo, frames);
  if (decoded < frames) {
    stream_ended = true;
    std::fill(stereo + 2 * decoded, stereo + 2 * frames, 0.0f);
  }
  for (int offset = 0; offset < frames && silence_sent < analysis_window; offset += buffer_frames) {
    const int count = std::min(buffer_frames, frames - offset);
    const std::span<float> piece(mono.data(), static_cast<std::size_t>(count));
    mix_to_mono(stereo + 2 * offset, piece);
    const std::span<float> piece_gains(gains.data(), piece.size());
    level.add(piece, piece_gains);
    tap.write(piece, piece_gains);
    if (stream_ended) silence_sent += count - std::clamp(decoded - offset, 0, count);
  }
}

void MusicPlayer::State::run_sink() {
  // Consumes the stream at the rate a device would, one buffer per period,
  // against an absolute schedule so that sleeping late does not drift.
  std::vector<float> buffer(2 * buffer_frames);
  const auto start = std::chrono::steady_clock::now();
  std::int64_t frames_sent = 0;
  while (sink_running.load(std::memory_order_acquire)) {
    fill(buffer.data(), buffer_frames);
    frames_sent += buffer_frames;
    std::this_thread::sleep_until(start + std::chrono::nanoseconds(frames_sent * 1'000'000'000 / analysis_rate));
  }
}

MusicPlayer::MusicPlayer() : state_(std::make_unique<State>()) {}

MusicPlayer::~MusicPlayer() { stop_music(); }

bool MusicPlayer::start_music(const std::string& path, std::string& reason) {
  stop_music();
  State& s = *state_;
  if (!s.stream.open(path, reason)) return false;
  s.stream_ended = false;
  s.silence_sent = 0;
  s.level.restart(s.level_start.value_or(LevelStart{}));
  s.tap.reset();

  // SDL must not write to the terminal the show is drawn on, nor take over
  // the signals the front end handles.
  SDL_LogSetOutputFunction(discard_log, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    s.audio_initialised = true;
    SDL_AudioSpec wanted{};
    wanted.freq = analysis_rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = buffer_frames;
    wanted.callback = State::audio_callback;
    wanted.userdata = &s;
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to the hardware's format itself, so
    // the callback always fills 44100 Hz float stereo, the analysed format.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (s.device != 0) {
      SDL_PauseAudioDevice(s.device, 0);
      s.playing = true;
      return true;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.audio_initialised = false;
  }

  try {
    s.sink_running.store(true, std::memory_order_release);
    s.sink = std::thread([&s] { s.run_sink(); });
  } catch (const std::system_error& error) {
    s.sink_running.store(false, std::memory_order_release);
    s.stream.close();
    reason = std::string("no audio device and no thread to play silently: ") + error.what();
    return false;
  }
  s.playing = true;
  return true;
}

const Spectrum& MusicPlayer::read_spectrum() {
  State& s = *state_;
  if (!s.playing) return s.spectrum;
  if (s.tap.position() == s.analysed_position) return s.spectrum;
  float gain = 0.0f;
  s.analysed_position = s.tap.read_latest(s.window, gain);
  if (s.level_start) s.analyser.set_gain(gain);
  s.analyser.compute(s.window, s.spectrum);
  return s.spectrum;
}

void MusicPlayer::set_level(const LevelStart& start) { state_->level_start = start; }

void MusicPlayer::stop_music() {
  State& s = *state_;
  // Closing the device waits for its thread: after this nothing else reads
  // the stream.
  if (s.device != 0) {
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
  }
  if (s.audio_initialised) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.audio_initialised = false;
  }
  if (s.sink.joinable()) {
    s.sink_running.store(false, std::memory_order_release);
    s.sink.join();
  }
  s.stream.close();
  s.playing = false;
  s.spectrum.fill(0.0f);
  s.analysed_position = never_analysed;
}

}  // namespace vexmorine
