/*
 * Reproduces offline the spectrum the player would show at a given time, by decoding a
 * MusicSequence forwards into a ring of the latest analysis_window mono samples. spectrum_at
 * advances the decode to the sample for that time, copies the ring out oldest first and analyses
 * it. AutoLevel gains apply only after set_level has been called. Asking for an earlier time
 * restarts the decode from the first track.
 */
#include "decoding/music_analyser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/auto_level.h"
#include "analysis/channel_mix.h"
#include "analysis/spectrum_analyser.h"
#include "decoding/music_sequence.h"

namespace vexmorine {
namespace {

constexpr int decode_block = 1024;

}  // namespace

struct MusicAnalyser::State {
  std::vector<std::string> tracks;
  MusicSequence stream;
  SpectrumAnalyser analyser;
  // Follows every sample pushed, as the player's does every sample sent.
  std::optional<LevelStart> level_start;
  AutoLevel level;
  Spectrum spectrum{};
  bool stream_ended = false;
  // The latest analysis_window mono samples decoded, ending at `position`
  // (a circular buffer: the oldest sample sits at position % analysis_window).
  std::array<float, analysis_window> history{};
  // Counts the mono samples pushed since the last restart; the next sample is written at position
  // % analysis_window.
  std::int64_t position = 0;
  // Position the cached spectrum was computed at; -1 before any.
  std::int64_t analysed_position = -1;
  std::array<float, 2 * decode_block> stereo{};
  std::array<float, decode_block> mono{};
  std::array<float, analysis_window> window{};

  // Rewinds everything to the start of the list, including the level, and reopens the sequence.
  // Setting analysed_position to -1 makes the next spectrum_at compute again, even for a target it
  // already had.
  bool restart(std::string& reason) {
    history.fill(0.0f);
    position = 0;
    stream_ended = false;
    analysed_position = -1;
    level.restart(level_start.value_or(LevelStart{}));
    return stream.open(tracks, reason);
  }

  void push(std::span<const float> samples) {
    level.add(samples);
    for (const float sample : samples) {
      history[position % analysis_window] = sample;
      ++position;
    }
  }

  void advance_to(std::int64_t target) {
    while (position < target) {
      const auto wanted = static_cast<int>(std::min<std::int64_t>(decode_block, target - position));
      if (stream_ended) {
        // Silence after the end: no need to push more than one window of it.
        const std::int64_t silence = std::min<std::int64_t>(target - position, analysis_window);
        level.add_silence(target - silence - position);
        position = target - silence;
        std::fill(mono.begin(), mono.end(), 0.0f);
        while (position < target) {
          const auto count = static_cast<std::size_t>(std::min<std::int64_t>(decode_block, target - position));
          push(std::span<const float>(mono.data(), count));
        }
        return;
      }
      const int frames = stream.read(stereo.data(), wanted);
      // The sequence gives fewer frames only when no track plays any more; a 0 here sends the next
      // pass of the loop to the silence branch.
      if (frames < wanted) stream_ended = true;
      mix_to_mono(stereo.data(), std::span<float>(mono.data(), static_cast<std::size_t>(frames)));
      push(std::span<const float>(mono.data(), static_cast<std::size_t>(frames)));
    }
  }
};

MusicAnalyser::MusicAnalyser() : state_(std::make_unique<State>()) {}
MusicAnalyser::~MusicAnalyser() = default;

bool MusicAnalyser::open(const std::string& path, std::string& reason) {
  return open(std::vector<std::string>{path}, reason);
}

const std::vector<std::string>& MusicAnalyser::skipped_tracks() const { return state_->stream.notes(); }

bool MusicAnalyser::open(const std::vector<std::string>& tracks, std::string& reason) {
  state_->tracks = tracks;
  state_->spectrum.fill(0.0f);
  return state_->restart(reason);
}

void MusicAnalyser::set_level(const LevelStart& start) {
  state_->level_start = start;
  std::string reason;
  if (state_->stream.is_open()) state_->restart(reason);
}

const Spectrum& MusicAnalyser::spectrum_at(double seconds) {
  State& s = *state_;
  if (!s.stream.is_open()) {
    s.spectrum.fill(0.0f);
    return s.spectrum;
  }
  // NaN and negative times are before the start.
  const double sample = std::floor(seconds * analysis_rate);
  // The clamp keeps the conversion within int64; at 44100 Hz, 1.5 s gives target 66150.
  const std::int64_t target = sample > 0.0 ? static_cast<std::int64_t>(std::min(sample, 9.0e15)) : 0;
  if (target == s.analysed_position) return s.spectrum;
  // The ring only moves forwards, so an earlier target decodes again from the first track; a
  // failed reopen gives zeros.
  if (target < s.position) {
    std::string reason;
    if (!s.restart(reason)) {
      s.spectrum.fill(0.0f);
      return s.spectrum;
    }
  }
  s.advance_to(target);
  // Starting at the oldest sample puts the ring into window in time order.
  for (int i = 0; i < analysis_window; ++i) {
    s.window[i] = s.history[(s.position + i) % analysis_window];
  }
  if (s.level_start) {
    compute_levelled_spectrum(s.analyser, s.window, s.level.gains(), s.spectrum);
  } else {
    s.analyser.compute(s.window, s.spectrum);
  }
  s.analysed_position = target;
  return s.spectrum;
}

}  // namespace vexmorine
