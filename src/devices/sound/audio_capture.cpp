// The device side of listening: the capture device (audio_device.h) feeds
// the level and the sample tap; the owner's thread reads the spectrum.
#include "sound/audio_capture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/sample_tap.h"
#include "analysis/spectrum_analyser.h"
#include "music/capture_source.h"
#include "sound/audio_device.h"
#include "sound_server/server_probe.h"
#include "text/visible_text.h"

namespace vexmorine {
namespace {

using Clock = std::chrono::steady_clock;

// Timestamps for the atomics below come from the steady clock, so a change of the wall clock never
// turns sound into silence or silence into sound.
std::int64_t now_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::string driver_tried() {
  return "SDL's audio driver \"" + visible_text(AudioDevice::capture_driver(), visible_name_limit) + "\"";
}

// The reason of a failed listing, in the words of the result.
CaptureStart listing_failed(AudioDevice::OpenResult result, const std::string& reason, std::string& error) {
  // Only a listing that timed out counts as no answer; every other failure of the listing is
  // reported as no server, with the library's reason attached.
  if (result == AudioDevice::OpenResult::no_answer) {
    error = "the sound server did not answer " + driver_tried() + " within " + seconds_text(audio_open_deadline);
    return CaptureStart::no_answer;
  }
  error = "no sound server: " + driver_tried() + " found none (" + visible_text(reason, visible_name_limit) + ")";
  return CaptureStart::no_server;
}

}  // namespace

// Fields are grouped by the thread that owns them. Only the atomics, the tap and the kept ring are
// crossed between the audio thread and the owner.
struct AudioCapture::State {
  // The audio thread's while listening.
  AutoLevel level;
  int knob_applied = default_level_knob;
  // Scratch gains, one per frame of a piece. take() never hands level or tap more than
  // capture_buffer_frames at once, so this array always has room.
  std::array<LevelGains, capture_buffer_frames> gains{};

  // Shared between the audio thread (writer) and the owner (reader).
  SampleTap tap;
  // Starts at 0, so sounding() is false and the spectrum zero until the first buffer arrives.
  std::atomic<std::int64_t> last_arrival{0};  // steady clock, nanoseconds
  std::atomic<int> knob_asked{default_level_knob};
  // The sound kept for read_sound(): one writer, one reader; the writer
  // drops what does not fit.
  bool keeping = false;  // set before the device starts
  std::vector<float> kept;
  std::atomic<std::uint64_t> kept_written{0}, kept_read{0};

  // The owner's.
  AudioDevice device;
  std::string shown;
  SpectrumAnalyser analyser;
  Spectrum heard{};     // of the latest samples, or zero in silence
  Spectrum spectrum{};  // as shown: heard, faded once the source is lost
  std::array<float, analysis_window> window{};
  std::uint64_t analysed_position = 0;
  bool listening = false;
  ServerProbe probe;         // asks the server whether it still answers
  std::int64_t lost_at = 0;  // 0 while the source is there
  bool server_hung = false;  // why it was lost

  // Audio thread.
  void take(const float* mono, int frames) {
    // Relaxed is enough: only the knob's value travels, and the audio thread alone applies it, so
    // level is never touched from two threads.
    if (const int knob = knob_asked.load(std::memory_order_relaxed); knob != knob_applied) {
      level.set_knob(knob);
      knob_applied = knob;
    }
    // Large callbacks are cut to fit the gains array; for example 1200 frames become pieces of
    // 512, 512 and 176.
    for (int offset = 0; offset < frames; offset += capture_buffer_frames) {
      const auto count = static_cast<std::size_t>(std::min(capture_buffer_frames, frames - offset));
      const std::span<const float> piece(mono + offset, count);
      const std::span<LevelGains> piece_gains(gains.data(), count);
      level.add(piece, piece_gains);
      tap.write(piece, piece_gains);
    }
    if (keeping) keep(mono, frames);
    // Stored after the tap and ring writes and with release, so an owner that sees this arrival
    // also sees those samples.
    last_arrival.store(now_nanoseconds(), std::memory_order_release);
  }

  void keep(const float* mono, int frames) {
    const std::uint64_t written = kept_written.load(std::memory_order_relaxed);
    // Room is the capacity minus what the reader has not taken yet. The counters only grow, and
    // written never runs more than kept.size() ahead of read, so this cannot underflow. Frames
    // beyond the room are dropped, the newest ones.
    const std::uint64_t room = kept.size() - (written - kept_read.load(std::memory_order_acquire));
    const auto count = std::min<std::uint64_t>(room, static_cast<std::uint64_t>(frames));
    // Positions are absolute sample counts; the ring index is taken modulo its size on each
    // access.
    for (std::uint64_t i = 0; i < count; ++i) kept[(written + i) % kept.size()] = mono[i];
    kept_written.store(written + count, std::memory_order_release);
  }

  bool sounding() const {
    return now_nanoseconds() - last_arrival.load(std::memory_order_acquire) <=
           std::chrono::nanoseconds(capture_silence_after).count();
  }
};

AudioCapture::AudioCapture() : state_(std::make_unique<State>()) {}

AudioCapture::~AudioCapture() { stop(); }

CaptureStart AudioCapture::list(std::string& text, std::string& error) {
  AudioDevice::Sources sources;
  std::string reason;
  const AudioDevice::OpenResult listed = AudioDevice::list_sources(sources, reason);
  if (listed != AudioDevice::OpenResult::playing) return listing_failed(listed, reason, error);
  if (sources.names.empty()) {
    error = "the sound server (" + driver_tried() + ") offers no capture source";
    return CaptureStart::no_source;
  }
  text = source_list_text(sources.names, sources.default_monitor);
  return CaptureStart::listening;
}

void AudioCapture::set_level_knob(int knob) { state_->knob_asked.store(knob, std::memory_order_relaxed); }

CaptureStart AudioCapture::start(const std::string& wanted, int knob, LevelBalance balance, std::string& error) {
  // The old device is closed first, so no audio thread of it still writes the state reset below.
  stop();
  State& s = *state_;
  AudioDevice::Sources sources;
  std::string reason;
  const AudioDevice::OpenResult listed = AudioDevice::list_sources(sources, reason);
  if (listed != AudioDevice::OpenResult::playing) return listing_failed(listed, reason, error);
  SourceChoice choice;
  if (!choose_capture_source(sources.names, sources.default_monitor, wanted, choice, reason)) {
    error = reason;
    return CaptureStart::no_source;
  }
  // Everything the new audio thread reads is reset before the device opens. The callback holds a
  // reference to the State, which the unique_ptr keeps at one address for this object's life.
  s.level.restart(live_level_start(knob, balance));
  s.knob_applied = knob;
  s.knob_asked.store(knob, std::memory_order_relaxed);
  s.tap.reset();
  s.kept_written.store(0);
  s.kept_read.store(0);
  s.analysed_position = 0;
  s.lost_at = 0;
  s.spectrum.fill(0.0f);
  s.heard.fill(0.0f);
  s.shown = choice.shown;
  const AudioDevice::OpenResult opened = s.device.open_capture(
      choice.name, [&s](const float* mono, int frames) { s.take(mono, frames); }, capture_buffer_frames, reason);
  if (opened == AudioDevice::OpenResult::no_answer) {
    error = "the sound server did not open " + choice.shown + " within " + seconds_text(audio_open_deadline);
    return CaptureStart::no_answer;
  }
  if (opened != AudioDevice::OpenResult::playing) {
    // The audio library's reason may name the source again.
    error = "cannot open " + choice.shown + ": " + visible_text(reason, visible_name_limit);
    return CaptureStart::no_source;
  }
  s.listening = true;
  s.server_hung = false;
  // Only a PulseAudio-protocol server can be asked; any other keeps only
  // the device's own word.
  if (AudioDevice::capture_driver() == "pulseaudio") s.probe.start();
  return CaptureStart::listening;
}

void AudioCapture::keep_sound() {
  State& s = *state_;
  // Set before start() opens the device, so the audio thread's first callback already sees it.
  s.keeping = true;
  // Room for the backlog and a reader that falls a second behind.
  s.kept.assign(static_cast<std::size_t>((capture_sound_backlog + 1.0) * analysis_rate), 0.0f);
}

void AudioCapture::read_sound(float* mono, int frames) {
  State& s = *state_;
  const auto wanted = static_cast<std::uint64_t>(frames);
  std::uint64_t read = s.kept_read.load(std::memory_order_relaxed);
  const auto give_up = Clock::now() + capture_sound_wait;
  // Waits only while more sound can still come: listening, not lost, samples arrived lately, fewer
  // than wanted are waiting, and the wait is not over.
  while (s.listening && !lost() && s.sounding() && s.kept_written.load(std::memory_order_acquire) - read < wanted &&
         Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::uint64_t written = s.kept_written.load(std::memory_order_acquire);
  const auto backlog = static_cast<std::uint64_t>(capture_sound_backlog * analysis_rate);
  // Beyond backlog plus the frames wanted, the oldest samples are skipped. At 44100 Hz the backlog
  // is 11025; asked for 1470 with 20000 waiting, reading starts 12495 behind the writer.
  if (written - read > wanted + backlog) read = written - wanted - backlog;
  const std::uint64_t count = std::min(wanted, written - read);
  // Without keep_sound() the ring is empty and nothing is ever written, so count is 0; the check
  // also keeps the modulo off a zero size.
  for (std::uint64_t i = 0; i < count; ++i) mono[i] = s.kept.empty() ? 0.0f : s.kept[(read + i) % s.kept.size()];
  std::fill(mono + count, mono + frames, 0.0f);
  // Released so the audio thread sees the freed room before it writes over those slots.
  s.kept_read.store(read + count, std::memory_order_release);
}

const std::string& AudioCapture::source_shown() const { return state_->shown; }

const Spectrum& AudioCapture::read_spectrum() {
  State& s = *state_;
  // Not listening, this is whatever stop() or the last fade left.
  if (!s.listening) return s.spectrum;
  const std::int64_t now = now_nanoseconds();
  // Lost, the last sound heard fades out: no more samples come.
  if (lost()) {
    // The factor falls linearly from 1 to 0 over capture_fade_seconds; 0.4 s after the loss it is
    // 0.6 of the last heard spectrum.
    const double fade = 1.0 - static_cast<double>(now - s.lost_at) / 1e9 / capture_fade_seconds;
    const auto factor = static_cast<float>(std::clamp(fade, 0.0, 1.0));
    for (std::size_t bin = 0; bin < s.spectrum.size(); ++bin) s.spectrum[bin] = s.heard[bin] * factor;
    return s.spectrum;
  }
  const std::int64_t silent_for = now - s.last_arrival.load(std::memory_order_acquire);
  if (silent_for > std::chrono::nanoseconds(capture_silence_after).count()) {
    s.heard.fill(0.0f);
  } else if (s.tap.position() != s.analysed_position) {
    LevelGains gains;
    s.analysed_position = s.tap.read_latest(s.window, gains);
    compute_levelled_spectrum(s.analyser, s.window, gains, s.heard);
  }
  s.spectrum = s.heard;
  return s.spectrum;
}

bool AudioCapture::lost() {
  State& s = *state_;
  // A loss is latched: once lost_at is set, neither check runs again until start() clears it. The
  // device's own loss is checked first, so server_hung is set only when the probe alone found the
  // fault.
  if (s.lost_at == 0 && s.listening) {
    if (s.device.lost()) {
      s.lost_at = now_nanoseconds();
    } else if (s.probe.hung()) {
      s.server_hung = true;
      s.lost_at = now_nanoseconds();
    }
  }
  return s.lost_at != 0;
}

std::string AudioCapture::loss_text() const {
  const State& s = *state_;
  if (s.server_hung) return "the sound server stopped answering while listening to " + s.shown;
  return "the sound source " + s.shown + " went away (did the sound server stop?)";
}

bool AudioCapture::faded() {
  // True once the fade in read_spectrum() has reached zero.
  return lost() && now_nanoseconds() - state_->lost_at >= static_cast<std::int64_t>(capture_fade_seconds * 1e9);
}

void AudioCapture::stop() {
  State& s = *state_;
  // The probe is stopped before the device closes. lost_at and server_hung are left as they were,
  // so loss_text() still explains a loss after stop().
  s.probe.stop();
  close_device(s.device, "the sound source");
  s.listening = false;
  s.spectrum.fill(0.0f);
  s.heard.fill(0.0f);
}

}  // namespace vexmorine
