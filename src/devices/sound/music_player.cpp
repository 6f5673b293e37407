// The device side of the music: the audio device (audio_device.h), or a
// silent sink thread when no device plays. Decoding and analysis live in the
// pure files beside this one.
#include "sound/music_player.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/channel_mix.h"
#include "analysis/sample_tap.h"
#include "analysis/spectrum_analyser.h"
#include "decoding/music_sequence.h"
#include "sound/audio_device.h"
#include "text/visible_text.h"

namespace vexmorine {
namespace {

// One buffer of 1024 frames at 44100 Hz lasts 23.2 ms: the longest the
// analysed samples can run ahead of those the device is playing.
constexpr int buffer_frames = 1024;
constexpr std::uint64_t never_analysed = std::numeric_limits<std::uint64_t>::max();

std::int64_t steady_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct MusicPlayer::State {
  // Used by the audio thread while playing, under stream_mutex, which the
  // owner takes to move the stream; by the owner otherwise.
  std::mutex stream_mutex;
  MusicSequence stream;
  // The sequence's notes, kept when it closes.
  std::vector<std::string> skipped;
  bool stream_ended = false;
  // Silent samples sent to the tap since the end: after one window of them
  // the spectrum is zero and stays so without further writes.
  int silence_sent = 0;
  std::array<float, buffer_frames> mono{};
  // Follows the samples as they are sent; gains[i] are the gains for a
  // window ending with mono[i].
  AutoLevel level;
  std::array<LevelGains, buffer_frames> gains{};
  // The knob the level aims at: asked for by the owner, taken up by the
  // audio thread at its next buffer.
  std::atomic<int> knob_asked{0};
  int knob_applied = 0;
  // Buffers handed to the device (or the silent sink) so far.
  std::atomic<std::uint64_t> buffers_filled{0};
  // The gain of the volume and the mute, applied to what the device is
  // handed after the analysis has taken it: set by the owner.
  std::atomic<float> volume_gain{1.0f};
  int volume_percent = 100;  // the owner's
  bool muted = false;        // the owner's

  // The track playing, as the audio thread last saw the stream start one:
  // the count of starts, and its name under name_mutex.
  std::uint64_t starts_seen = 0;  // the audio thread's
  std::atomic<std::uint64_t> track_starts{0};
  std::mutex name_mutex;
  PlayingTrack playing_track;
  // One round of the list in seconds once the mover knows every length;
  // negative until then.
  std::atomic<double> list_seconds{-1.0};

  // Where the music is, for heard_seconds(): written by the audio thread at
  // each buffer and by the mover at a jump, read by the owner, all under
  // heard_mutex (never held for more than a few assignments).
  std::mutex heard_mutex;
  double heard_anchor = 0;         // the list's time the frames count from
  std::uint64_t heard_frames = 0;  // music frames handed since, before the latest buffer's
  int heard_buffer = 0;            // music frames in the latest buffer
  std::int64_t heard_at = 0;       // when the latest buffer was handed, steady nanoseconds
  std::uint64_t heard_jump = 0;    // the jump the anchor comes from (0: the start)

  // Shared between the audio thread (writer) and the owner (reader).
  SampleTap tap;

  // The owner's.
  std::optional<LevelStart> level_start;
  SpectrumAnalyser analyser;
  Spectrum spectrum{};
  std::array<float, analysis_window> window{};
  std::uint64_t analysed_position = never_analysed;
  bool playing = false;
  bool paused = false;

  // The device, or the silent sink thread when no device plays, or once
  // the device stopped taking the music (device_abandoned): its server went
  // away or stopped answering. From then on, whatever the device still asks
  // for is silence.
  AudioDevice device;
  std::atomic<bool> device_abandoned{false};
  // When the device last took a buffer (steady nanoseconds), or was started
  // or resumed: the owner's watch on a server that stops answering.
  std::atomic<std::int64_t> device_took_at{0};
  std::thread sink;
  std::mutex sink_mutex;
  std::condition_variable sink_wake;
  bool sink_running = false;  // under sink_mutex
  bool sink_paused = false;   // under sink_mutex

  // The mover: a thread that learns the tracks' lengths ahead of need and
  // moves the music for seek(), so that neither the owner nor the audio
  // thread ever waits on a file for a jump.
  std::thread mover;
  std::mutex mover_mutex;
  std::condition_variable mover_wake;
  // A jump: to `seconds` into the list, or when `track_step` is not 0, to
  // the start of the track that many tracks on from the one at `seconds`.
  struct Jump {
    double seconds = 0;
    int track_step = 0;
  };
  bool mover_running = false;      // under mover_mutex
  std::optional<Jump> seek_asked;  // under mover_mutex: the latest jump not taken up yet
  // Jumps asked so far: written under mover_mutex, read anywhere.
  std::atomic<std::uint64_t> seeks_asked{0};
  // Set when the player stops: the mover's opening or decoding ends at once.
  std::atomic<bool> stopping{false};
  // The mover's own: the list, and the lengths of its first tracks.
  std::vector<std::string> tracks;
  std::size_t round_tracks = 0;  // the tracks of a round (set before the mover starts)
  // Taken by the mover to add to `lengths`, and by the owner to read them.
  mutable std::mutex lengths_mutex;
  std::vector<double> lengths;

  // Audio thread: the next `frames` stereo frames for the device.
  void fill(float* stereo, int frames);
  void run_sink();
  // Starts the silent sink thread; false with `reason` when it cannot.
  bool start_sink(std::string& reason);
  void run_mover();
  // Ends the mover, an opening or a decoding it is in included.
  void stop_mover();
  // The music heard is counted from `seconds` into the list on, as jump
  // number `jump` (0: the start) put it there.
  void start_heard_count(double seconds, std::uint64_t jump) {
    const std::lock_guard heard_lock(heard_mutex);
    heard_anchor = seconds;
    heard_frames = 0;
    heard_buffer = 0;
    heard_at = steady_nanoseconds();
    heard_jump = jump;
  }
  // Mover: makes the jump to `seconds` asked as jump number `asked`, unless
  // a later one came meanwhile; false when the lengths known so far do not
  // settle where it goes yet.
  // `announce`: the track is told as one that starts (track_starts).
  bool move_music(double seconds, std::uint64_t asked, bool announce);
  // The gain of volume_percent and muted, for the audio thread.
  void apply_volume() {
    const float share = static_cast<float>(volume_percent) / 100.0f;
    volume_gain.store(muted ? 0.0f : share * share * share, std::memory_order_relaxed);
  }
};

void MusicPlayer::State::run_mover() {
  std::unique_lock lock(mover_mutex);
  while (mover_running) {
    if (!seek_asked && lengths.size() == tracks.size()) {
      mover_wake.wait(lock);
      continue;
    }
    const std::optional<Jump> jump = seek_asked;
    const std::uint64_t asked = seeks_asked;
    lock.unlock();
    // A jump first, then the lengths, the next one each time round: a jump
    // past the lengths known waits for the next.
    std::optional<double> target;
    if (jump) {
      target = jump->track_step == 0 ? std::optional(jump->seconds)
                                     : track_start(lengths, tracks.size(), jump->seconds, jump->track_step);
    }
    const bool moved = target && move_music(*target, asked, jump->track_step != 0);
    if (!moved && lengths.size() < tracks.size()) {
      // A track met before (the rounds of a shuffle) is not read again.
      const std::string& next = tracks[lengths.size()];
      const auto first_round_end = tracks.begin() + static_cast<std::ptrdiff_t>(std::min(lengths.size(), round_tracks));
      const auto earlier = std::find(tracks.begin(), first_round_end, next);
      const double length = earlier != first_round_end ? lengths[static_cast<std::size_t>(earlier - tracks.begin())]
                                                       : track_length_seconds(next, &stopping);
      {
        const std::lock_guard lengths_lock(lengths_mutex);
        lengths.push_back(length);
      }
      if (lengths.size() == round_tracks && !stopping.load()) {
        double round = 0;
        for (const double known : lengths) round += known;
        list_seconds.store(round);
      }
    }
    lock.lock();
    // A jump that cannot be made (a list without length) is dropped: the
    // music plays on, counted from where it was.
    if (jump && asked == seeks_asked && (moved || lengths.size() == tracks.size())) {
      if (!moved) {
        const std::lock_guard heard_lock(heard_mutex);
        heard_jump = asked;
      }
      seek_asked.reset();
    }
  }
}

void MusicPlayer::State::stop_mover() {
  stopping.store(true);
  if (!mover.joinable()) return;
  {
    const std::lock_guard lock(mover_mutex);
    mover_running = false;
  }
  mover_wake.notify_one();
  mover.join();
}

bool MusicPlayer::State::move_music(double seconds, std::uint64_t asked, bool announce) {
  const std::optional<ListPlace> place = place_in_list(lengths, tracks.size(), seconds);
  if (!place) return false;
  MusicStream opened;
  std::string failure;
  if (opened.open(tracks[place->track], failure, &stopping)) opened.seek(place->seconds);
  {
    const std::lock_guard mover_lock(mover_mutex);
    if (asked != seeks_asked) return true;  // a later jump replaces it
  }
  const std::lock_guard stream_lock(stream_mutex);
  stream.take_place(*place, std::move(opened));
  // A track skipped to is announced even when it is the one that played.
  if (announce) starts_seen = ~stream.track_starts();
  stream_ended = false;
  silence_sent = 0;
  start_heard_count(seconds, asked);
  return true;
}

void MusicPlayer::State::fill(float* stereo, int frames) {
  const std::lock_guard stream_lock(stream_mutex);
  if (const int knob = knob_asked.load(std::memory_order_relaxed); knob != knob_applied) {
    level.set_knob(knob);
    knob_applied = knob;
  }
  const int decoded = stream_ended ? 0 : stream.read(stereo, frames);
  if (decoded < frames) {
    stream_ended = true;
    std::fill(stereo + 2 * decoded, stereo + 2 * frames, 0.0f);
  }
  if (const std::uint64_t starts = stream.track_starts(); starts != starts_seen && decoded > 0) {
    starts_seen = starts;
    {
      const std::lock_guard name_lock(name_mutex);
      playing_track = {stream.current_track() % round_tracks + 1, round_tracks, stream.current_name(),
                       stream.current_artist(), stream.current_title()};
    }
    track_starts.fetch_add(1, std::memory_order_release);
  }
  {
    const std::lock_guard heard_lock(heard_mutex);
    heard_frames += static_cast<std::uint64_t>(heard_buffer);
    heard_buffer = decoded;
    heard_at = steady_nanoseconds();
  }
  for (int offset = 0; offset < frames && silence_sent < analysis_window; offset += buffer_frames) {
    const int count = std::min(buffer_frames, frames - offset);
    const std::span<float> piece(mono.data(), static_cast<std::size_t>(count));
    mix_to_mono(stereo + 2 * offset, piece);
    const std::span<LevelGains> piece_gains(gains.data(), piece.size());
    level.add(piece, piece_gains);
    tap.write(piece, piece_gains);
    if (stream_ended) silence_sent += count - std::clamp(decoded - offset, 0, count);
  }
  // The device hears the volume; the picture heard the music as it is.
  if (const float gain = volume_gain.load(std::memory_order_relaxed); gain != 1.0f) {
    for (int i = 0; i < 2 * frames; ++i) stereo[i] *= gain;
  }
  buffers_filled.fetch_add(1, std::memory_order_release);
}

void MusicPlayer::State::run_sink() {
  // Consumes the stream at the rate a device would, one buffer per period,
  // against an absolute schedule so that sleeping late does not drift.
  std::vector<float> buffer(2 * buffer_frames);
  auto start = std::chrono::steady_clock::now();
  std::int64_t frames_sent = 0;
  std::unique_lock lock(sink_mutex);
  while (sink_running) {
    if (sink_paused) {
      sink_wake.wait(lock, [this] { return !sink_paused || !sink_running; });
      // A new schedule from the resume: the held time is not caught up.
      start = std::chrono::steady_clock::now();
      frames_sent = 0;
      continue;
    }
    lock.unlock();
    fill(buffer.data(), buffer_frames);
    frames_sent += buffer_frames;
    lock.lock();
    sink_wake.wait_until(lock, start + std::chrono::nanoseconds(frames_sent * 1'000'000'000 / analysis_rate),
                         [this] { return !sink_running || sink_paused; });
  }
}

MusicPlayer::MusicPlayer() : state_(std::make_unique<State>()) {}

MusicPlayer::~MusicPlayer() { stop_music(); }

bool MusicPlayer::start_music(const std::string& path, std::string& reason) {
  return start_music(std::vector<std::string>{path}, reason);
}

std::vector<std::string> MusicPlayer::skipped_tracks() const { return state_->skipped; }

bool MusicPlayer::start_music(const std::vector<std::string>& tracks, std::string& reason, double start_seconds,
                              std::size_t round_tracks) {
  stop_music();
  State& s = *state_;
  s.skipped.clear();
  s.stopping.store(false);
  if (tracks.empty() || !s.stream.open(tracks, reason)) return false;
  if (start_seconds > 0) s.stream.seek(start_seconds);
  s.seeks_asked = 0;
  s.start_heard_count(std::max(0.0, start_seconds), 0);
  s.starts_seen = 0;
  s.list_seconds.store(-1.0);
  {
    const std::lock_guard name_lock(s.name_mutex);
    s.playing_track = {};
  }
  s.tracks = tracks;
  s.round_tracks = round_tracks > 0 && round_tracks < tracks.size() ? round_tracks : tracks.size();
  {
    const std::lock_guard lengths_lock(s.lengths_mutex);
    s.lengths.clear();
  }
  s.seek_asked.reset();
  s.stream_ended = false;
  s.silence_sent = 0;
  const LevelStart level_start = s.level_start.value_or(LevelStart{});
  s.level.restart(level_start);
  s.knob_applied = level_start.knob;
  s.knob_asked.store(level_start.knob, std::memory_order_relaxed);
  s.tap.reset();

  s.paused = false;
  s.device_abandoned.store(false);
  s.device_took_at.store(steady_nanoseconds());
  try {
    s.mover_running = true;
    s.mover = std::thread([&s] { s.run_mover(); });
  } catch (const std::system_error& error) {
    s.mover_running = false;
    s.stream.close();
    reason = std::string("no thread to move the music: ") + error.what();
    return false;
  }
  std::string device_error;
  const AudioDevice::OpenResult opened = s.device.open(
      [&s](float* stereo, int frames) {
        if (s.device_abandoned.load()) {
          std::fill(stereo, stereo + 2 * frames, 0.0f);
          return;
        }
        s.device_took_at.store(steady_nanoseconds());
        s.fill(stereo, frames);
      },
      buffer_frames, audio_open_deadline, &device_error);
  if (opened == AudioDevice::OpenResult::playing) {
    s.playing = true;
    return true;
  }
  if (opened == AudioDevice::OpenResult::no_answer) {
    add_device_note("the audio device did not answer within " + seconds_text(audio_open_deadline) +
                    ": the music played silently.");
  } else {
    add_device_note("no sound device (" + visible_text(device_error) + "): the music played silently.");
  }

  if (!s.start_sink(reason)) {
    s.stop_mover();
    s.stream.close();
    reason = "no audio device and " + reason;
    return false;
  }
  s.playing = true;
  return true;
}

bool MusicPlayer::State::start_sink(std::string& reason) {
  try {
    sink_running = true;
    sink_paused = paused;
    sink = std::thread([this] { run_sink(); });
  } catch (const std::system_error& error) {
    sink_running = false;
    reason = std::string("no thread to play silently: ") + error.what();
    return false;
  }
  return true;
}

void MusicPlayer::watch_device() {
  State& s = *state_;
  if (!s.device.is_open() || s.device_abandoned.load() || s.paused) return;
  const bool lost = s.device.lost();
  if (!lost && steady_nanoseconds() - s.device_took_at.load() < device_silence_limit.count() * 1'000'000) return;
  // The music goes on in the silent sink, so the picture goes on with it;
  // the device is closed (or left) at the end as usual.
  s.device_abandoned.store(true);
  std::string reason;
  const bool sink_started = s.start_sink(reason);
  add_device_note(
      (lost ? "the sound server went away during the show" : "the sound server stopped answering during the show") +
      std::string(sink_started ? ": the music went on silently." : ": the music stopped (" + reason + ")."));
}

const Spectrum& MusicPlayer::read_spectrum() {
  State& s = *state_;
  if (!s.playing) return s.spectrum;
  watch_device();
  if (s.tap.position() == s.analysed_position) return s.spectrum;
  LevelGains gains;
  s.analysed_position = s.tap.read_latest(s.window, gains);
  if (s.level_start) {
    compute_levelled_spectrum(s.analyser, s.window, gains, s.spectrum);
  } else {
    s.analyser.compute(s.window, s.spectrum);
  }
  return s.spectrum;
}

void MusicPlayer::set_level(const LevelStart& start) { state_->level_start = start; }

void MusicPlayer::set_level_knob(int knob) { state_->knob_asked.store(knob, std::memory_order_relaxed); }

bool MusicPlayer::seek(double seconds) {
  State& s = *state_;
  if (!s.playing) return false;
  {
    const std::lock_guard lock(s.mover_mutex);
    s.seek_asked = State::Jump{seconds, 0};
    s.seeks_asked.fetch_add(1);
  }
  s.mover_wake.notify_one();
  return true;
}

bool MusicPlayer::skip_tracks(int step) {
  State& s = *state_;
  const std::optional<double> heard = heard_seconds();
  if (!heard || step == 0) return false;
  {
    const std::lock_guard lock(s.mover_mutex);
    s.seek_asked = State::Jump{*heard, step};
    s.seeks_asked.fetch_add(1);
  }
  s.mover_wake.notify_one();
  return true;
}

std::optional<double> MusicPlayer::list_seconds() const {
  const double seconds = state_->list_seconds.load();
  if (!state_->playing || seconds < 0) return std::nullopt;
  return seconds;
}

std::optional<MusicPlayer::TrackPlace> MusicPlayer::track_place() const {
  const std::optional<double> heard = heard_seconds();
  if (!heard) return std::nullopt;
  const State& s = *state_;
  const std::lock_guard lengths_lock(s.lengths_mutex);
  const std::optional<ListPlace> place = place_in_list(s.lengths, s.tracks.size(), *heard);
  if (!place) return std::nullopt;
  return TrackPlace{place->seconds, s.lengths[place->track]};
}

std::uint64_t MusicPlayer::track_starts() const { return state_->track_starts.load(std::memory_order_acquire); }

MusicPlayer::PlayingTrack MusicPlayer::playing_track() const {
  const std::lock_guard name_lock(state_->name_mutex);
  return state_->playing_track;
}

void MusicPlayer::set_volume(int percent) {
  state_->volume_percent = std::clamp(percent, 0, 100);
  state_->apply_volume();
}

void MusicPlayer::set_muted(bool muted) {
  state_->muted = muted;
  state_->apply_volume();
}

std::optional<double> MusicPlayer::heard_seconds() const {
  State& s = *state_;
  if (!s.playing || s.paused) return std::nullopt;
  const std::lock_guard heard_lock(s.heard_mutex);
  if (s.heard_jump != s.seeks_asked.load() || s.heard_buffer == 0) return std::nullopt;
  // The latest buffer plays from when it was handed on, as far as it goes.
  const double since = static_cast<double>(steady_nanoseconds() - s.heard_at) * 1e-9;
  const double within = std::min(since * analysis_rate, static_cast<double>(s.heard_buffer));
  return s.heard_anchor + (static_cast<double>(s.heard_frames) + within) / analysis_rate;
}

void MusicPlayer::set_paused(bool paused) {
  State& s = *state_;
  if (!s.playing || s.paused == paused) return;
  s.paused = paused;
  // Held, the device takes nothing: its watch starts again on resuming.
  if (!paused) s.device_took_at.store(steady_nanoseconds());
  s.device.set_paused(paused);
  if (s.sink.joinable()) {
    {
      std::lock_guard lock(s.sink_mutex);
      s.sink_paused = paused;
    }
    s.sink_wake.notify_one();
  }
}

void MusicPlayer::stop_music() {
  State& s = *state_;
  // The mover first: an opening or a length it is learning ends at once.
  s.stop_mover();
  // After this nothing else reads the stream: a closed device has stopped
  // calling fill, and so has one that did not close in time.
  close_device(s.device, "the audio device");
  if (s.sink.joinable()) {
    {
      std::lock_guard lock(s.sink_mutex);
      s.sink_running = false;
    }
    s.sink_wake.notify_one();
    s.sink.join();
  }
  s.skipped = s.stream.notes();
  s.stream.close();
  s.playing = false;
  s.paused = false;
  s.spectrum.fill(0.0f);
  s.analysed_position = never_analysed;
}

}  // namespace vexmorine
