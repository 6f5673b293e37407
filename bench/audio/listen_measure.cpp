// Listening measured through a private PulseAudio server (tests/support):
//
//   settle   band music at -20 dBFS for 8 s, then -50 dBFS (a step of -30 dB)
//            for 8 s, then -40 dBFS (+10 dB) for 8 s, played into the null
//            sink with paplay and captured from its monitor, as --listen
//            captures it; the automatic level with the live start follows
//            the captured samples. For each step: the time until the gain
//            stays within 1 dB of where it settles (the mean of the last 2 s
//            before the next step).
//   latency  clicks (50 ms on spectrum bin 5 after silence) played into the
//            sink by SDL from this process: the time from the audio callback
//            that hands the click to the server to the first read_spectrum
//            of AudioCapture that shows it. A frame of the show reads the
//            spectrum at its start, so at --max-fps 60 the picture follows
//            within this plus up to 16.7 ms.
//
//   cmake --build build --target listen_measure && build/bench/listen_measure
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/spectrum_analyser.h"
#include "pulse_server.h"
#include "sound/audio_capture.h"
#include "sound/audio_device.h"

namespace {

using namespace vexmorine;
using Clock = std::chrono::steady_clock;

constexpr double pi = 3.14159265358979323846;
constexpr int rate = analysis_rate;

double on_bin(int bin, long i) { return std::sin(2.0 * pi * bin * static_cast<double>(i) / 1024.0); }

// A bass on bin 4 and a chord on bins 6, 7, 9 and 10 pulsing twice a second,
// with an RMS of about `scale`.
float band_music(double scale, long i) {
  const double beat = std::exp(-static_cast<double>(i % (rate / 2)) / (0.15 * rate));
  const double chord = on_bin(6, i) + on_bin(7, i) + on_bin(9, i) + on_bin(10, i);
  return static_cast<float>(scale * (on_bin(4, i) + 0.8 * beat * chord) / 1.5);
}

double decibels(double factor) { return 20.0 * std::log10(factor); }

void measure_settling(testing::PulseServer& server) {
  const double levels_dbfs[] = {-20.0, -50.0, -40.0};
  const long part = 8L * rate;
  std::vector<float> tune;
  for (int p = 0; p < 3; ++p) {
    for (long i = 0; i < part; ++i) tune.push_back(band_music(std::pow(10.0, levels_dbfs[p] / 20.0), p * part + i));
  }
  std::vector<LevelGains> gains(tune.size() + 10L * rate);
  std::atomic<long> captured{0};
  AutoLevel level(live_level_start(default_level_knob));
  AudioDevice device;
  std::string error;
  // The monitor delivers nothing before the tune: the first sample taken is
  // the tune's first.
  const auto take = [&](const float* mono, int frames) {
    const long at = captured.load();
    const long count = std::min<long>(frames, static_cast<long>(gains.size()) - at);
    if (count <= 0) return;
    level.add({mono, static_cast<std::size_t>(count)}, {gains.data() + at, static_cast<std::size_t>(count)});
    captured.store(at + count);
  };
  if (device.open_capture("", take, capture_buffer_frames, error) != AudioDevice::OpenResult::playing) {
    std::printf("cannot capture: %s\n", error.c_str());
    return;
  }
  server.play(tune);
  server.wait_played();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  device.close();
  std::printf("settling of the live level (%ld samples captured of %zu played)\n", captured.load(), tune.size());
  for (int step = 1; step < 3; ++step) {
    const long from = step * part, to = std::min<long>((step + 1) * part, captured.load());
    double settled = 0.0;
    for (long i = to - 2L * rate; i < to; ++i) settled += decibels(gains[static_cast<std::size_t>(i)].others);
    settled /= 2.0 * rate;
    long last_out = from;
    for (long i = from; i < to; ++i) {
      if (std::abs(decibels(gains[static_cast<std::size_t>(i)].others) - settled) > 1.0) last_out = i;
    }
    std::printf("  step %+.0f dB: within 1 dB of its level %.2f s after the step\n",
                levels_dbfs[step] - levels_dbfs[step - 1], static_cast<double>(last_out + 1 - from) / rate);
  }
}

void measure_latency() {
  AudioCapture capture;
  std::string error;
  if (capture.start("", default_level_knob, LevelBalance::designed, error) != CaptureStart::listening) {
    std::printf("cannot listen: %s\n", error.c_str());
    return;
  }
  // The player: silence, and a click whenever click_wanted is set.
  std::atomic<bool> click_wanted{false};
  std::atomic<std::int64_t> click_sent{0};
  long click_left = 0, position = 0;
  const auto fill = [&](float* stereo, int frames) {
    for (int i = 0; i < frames; ++i, ++position) {
      if (click_left == 0 && click_wanted.exchange(false)) {
        click_left = rate / 20;
        click_sent.store(Clock::now().time_since_epoch().count() + static_cast<std::int64_t>(i) * 1'000'000'000 / rate);
      }
      const float value = click_left > 0 ? static_cast<float>(0.3 * on_bin(5, position)) : 0.0f;
      click_left = std::max(0L, click_left - 1);
      stereo[2 * i] = stereo[2 * i + 1] = value;
    }
  };
  AudioDevice player;
  if (player.open(fill, 256) != AudioDevice::OpenResult::playing) {
    std::printf("cannot play\n");
    return;
  }
  std::vector<double> latencies;
  for (int click = 0; click < 20; ++click) {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // silence again, then the click
    click_sent.store(0);
    click_wanted.store(true);
    while (capture.read_spectrum()[5] < 0.05f) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const std::int64_t seen = Clock::now().time_since_epoch().count();
    if (click_sent.load() != 0) latencies.push_back(static_cast<double>(seen - click_sent.load()) / 1e6);
  }
  player.close();
  capture.stop();
  std::sort(latencies.begin(), latencies.end());
  std::printf("from the click handed to the server to the spectrum (%zu clicks): median %.1f ms, max %.1f ms\n",
              latencies.size(), latencies[latencies.size() / 2], latencies.back());
}

}  // namespace

int main() {
  vexmorine::testing::PulseServer server;
  if (!server.available()) {
    std::printf("no PulseAudio server: %s\n", server.failure().c_str());
    return 1;
  }
  server.use_in_this_process();
  measure_settling(server);
  measure_latency();
  return 0;
}
