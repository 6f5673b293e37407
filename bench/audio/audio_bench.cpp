// Costs of the music layer: one spectrum, one read_spectrum, one audio
// buffer (decode, fold, resample, tap) per stream format, and, on a live
// player, the audio thread's CPU share and how far the analysed samples run
// ahead of the samples being played.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/channel_mix.h"
#include "analysis/sample_tap.h"
#include "analysis/spectrum_analyser.h"
#include "composer/ogg_vorbis_encoder.h"
#include "decoding/music_list.h"
#include "decoding/music_stream.h"
#include "sound/music_player.h"

namespace vexmorine {
namespace {

constexpr double buffer_seconds = 1024.0 / analysis_rate;

// Music-like input: two tones and some noise on every channel, or a tone on
// bin 6 switched on and off every `gate_seconds` when gate_seconds > 0.
std::string make_music(int rate, int channels, double seconds, double gate_seconds = 0.0) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vexmorine-bench-" + std::to_string(getpid()) + "-" + std::to_string(rate) + "-" +
                             std::to_string(channels) + "-" + std::to_string(gate_seconds) + ".ogg"))
                               .string();
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  unsigned state = 1;
  const double bin_six = 6.0 * analysis_rate / analysis_window;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    for (int c = 0; c < channels; ++c) {
      float value = 0.0f;
      if (gate_seconds > 0.0) {
        const bool on = static_cast<long>(t / gate_seconds) % 2 == 1;
        value = on ? static_cast<float>(0.5 * std::sin(2.0 * M_PI * bin_six * t)) : 0.0f;
      } else {
        state = state * 1664525u + 1013904223u;
        value = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 220.0 * t) +
                                   0.2 * std::sin(2.0 * M_PI * 3520.0 * t * (c + 1)) +
                                   0.1 * (static_cast<double>(state >> 8) / 8388608.0 - 1.0));
      }
      samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
    }
  }
  std::string reason;
  if (!composer::write_ogg_vorbis_file(path, rate, channels, samples, reason, 0.5f)) return {};
  return path;
}

// The check of a list before the show: a library of 1000 tracks, 50
// folders of 20 (two a second of music each), read and looked at by
// their first bytes. The files are made once; the page cache holds them, as
// it does a library played before.
void BM_MusicListCheck(benchmark::State& state) {
  const std::filesystem::path library =
      std::filesystem::temp_directory_path() / ("vexmorine-bench-library-" + std::to_string(getpid()));
  const std::string track = make_music(44100, 2, 2.0);
  for (int album = 0; album < 50; ++album) {
    const std::filesystem::path folder = library / ("album " + std::to_string(album));
    std::filesystem::create_directories(folder);
    for (int number = 0; number < 20; ++number) {
      std::filesystem::copy_file(track, folder / (std::to_string(number) + " track.ogg"));
    }
  }
  std::size_t tracks = 0;
  for (auto _ : state) {
    MusicList list;
    std::string error;
    if (!expand_music_paths({library.string()}, list, error) || !check_music_list(list, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    tracks = list.tracks.size();
  }
  state.counters["tracks"] = static_cast<double>(tracks);
  std::filesystem::remove_all(library);
  std::filesystem::remove(track);
}
BENCHMARK(BM_MusicListCheck)->Unit(benchmark::kMillisecond);

void BM_SpectrumCompute(benchmark::State& state) {
  SpectrumAnalyser analyser;
  std::array<float, analysis_window> window{};
  for (int n = 0; n < analysis_window; ++n) window[n] = static_cast<float>(0.5 * std::sin(0.1 * n));
  Spectrum spectrum{};
  for (auto _ : state) {
    analyser.compute(window, spectrum);
    benchmark::DoNotOptimize(spectrum);
  }
}
BENCHMARK(BM_SpectrumCompute);

// Gain 1 for every bin.
LevelGains unit_gains() {
  LevelGains gains;
  gains.bins.fill(1.0f);
  gains.others = 1.0f;
  return gains;
}

// What read_spectrum does when new samples were played: copy the latest
// window out of the tap, then transform it at the gains stored with it.
void BM_ReadSpectrumFresh(benchmark::State& state) {
  auto tap = std::make_unique<SampleTap>();
  tap->reset();
  std::vector<float> samples(4096, 0.25f);
  const std::vector<LevelGains> gains(samples.size(), unit_gains());
  tap->write(samples, gains);
  SpectrumAnalyser analyser;
  std::array<float, analysis_window> window{};
  Spectrum spectrum{};
  LevelGains read{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(tap->read_latest(window, read));
    compute_levelled_spectrum(analyser, window, read, spectrum);
    benchmark::DoNotOptimize(spectrum);
  }
}
BENCHMARK(BM_ReadSpectrumFresh);

// read_spectrum on a live player (SDL dummy driver): mostly cached reads,
// with a fresh transform whenever a new buffer was sent.
void BM_ReadSpectrumLive(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string path = make_music(44100, 2, 20.0);
  MusicPlayer player;
  std::string reason;
  if (!player.start_music(path, reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(player.read_spectrum()[6]);
  player.stop_music();
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadSpectrumLive)->MinTime(1.0);

// The audio thread's work for one device buffer of 1024 frames; the counter
// cpu_share is that time over the buffer's 23.2 ms.
void BM_AudioBuffer(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  const std::string path = make_music(rate, channels, 5.0);
  MusicStream stream;
  std::string reason;
  if (!stream.open(path, reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  auto tap = std::make_unique<SampleTap>();
  tap->reset();
  std::vector<float> stereo(2 * 1024);
  std::vector<float> mono(1024);
  const std::vector<LevelGains> gains(mono.size(), unit_gains());
  for (auto _ : state) {
    if (stream.read(stereo.data(), 1024) < 1024) {
      state.PauseTiming();
      stream.open(path, reason);
      state.ResumeTiming();
    }
    mix_to_mono(stereo.data(), mono);
    tap->write(mono, gains);
  }
  // Seconds of work per second of music.
  state.counters["cpu_share"] =
      benchmark::Counter(buffer_seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::remove(path);
}
BENCHMARK(BM_AudioBuffer)
    ->ArgNames({"rate", "channels"})
    ->Args({44100, 2})
    ->Args({22050, 2})
    ->Args({48000, 2})
    ->Args({48000, 6});

// Nanoseconds the threads of this process whose name starts with `prefix`
// have run, from the scheduler's own accounting.
long long thread_cpu_ns(const std::string& prefix) {
  long long total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind(prefix, 0) != 0) continue;
    std::ifstream schedstat(task.path() / "schedstat");
    long long running = 0;
    schedstat >> running;
    total += running;
  }
  return total;
}

// Plays 10 s of music through SDL's dummy driver (a real-time device with
// no sound) and reports the share of one core used by SDL's audio thread.
void BM_LiveAudioThreadShare(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const int rate = static_cast<int>(state.range(0));
  const std::string path = make_music(rate, 2, 12.0);
  for (auto _ : state) {
    MusicPlayer player;
    std::string reason;
    if (!player.start_music(path, reason)) {
      state.SkipWithError(reason.c_str());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long long before = thread_cpu_ns("SDLAudio");
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long long used = thread_cpu_ns("SDLAudio") - before;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    state.SetIterationTime(elapsed.count());
    state.counters["audio_thread_share"] = static_cast<double>(used) * 1e-9 / elapsed.count();
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_LiveAudioThreadShare)->ArgName("rate")->Arg(44100)->Arg(48000)->Iterations(1)->UseManualTime();

// How far the analysed samples run ahead of the samples being played. The
// music switches a bin-6 tone on every 0.5 s (at sample S); the spectrum
// crosses half the tone's level when its window ends at S + 512, and that
// sample is played at start + (S + 512) / 44100. The lead is that time minus
// the time read_spectrum first showed the crossing; on the silent sink (no
// driver), playback starts with start_music and has no output latency.
void BM_AnalysisLead(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", state.range(0) == 0 ? "no_such_driver" : "dummy", 1);
  const double gate = 0.5 + 137.0 / analysis_rate;
  const std::string path = make_music(44100, 2, 10.0, gate);
  for (auto _ : state) {
    MusicPlayer player;
    std::string reason;
    const auto start = std::chrono::steady_clock::now();
    if (!player.start_music(path, reason)) {
      state.SkipWithError(reason.c_str());
      break;
    }
    double lead_sum = 0.0;
    double lead_min = 1e9;
    double lead_max = -1e9;
    int onsets = 0;
    bool above = false;
    while (onsets < 9) {
      const bool now_above = player.read_spectrum()[6] >= 0.25f;
      if (now_above && !above) {
        const std::chrono::duration<double> seen = std::chrono::steady_clock::now() - start;
        const long onset = std::lround(gate * (2 * onsets + 1) * analysis_rate);
        const double played = static_cast<double>(onset + 512) / analysis_rate;
        const double lead = played - seen.count();
        lead_sum += lead;
        lead_min = std::min(lead_min, lead);
        lead_max = std::max(lead_max, lead);
        ++onsets;
      }
      above = now_above;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    state.SetIterationTime(1.0);
    state.counters["lead_mean_ms"] = 1000.0 * lead_sum / onsets;
    state.counters["lead_min_ms"] = 1000.0 * lead_min;
    state.counters["lead_max_ms"] = 1000.0 * lead_max;
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_AnalysisLead)->ArgName("sdl_dummy")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime();

}  // namespace
}  // namespace vexmorine
