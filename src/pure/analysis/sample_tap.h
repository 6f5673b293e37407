#pragma once
// The last mono samples sent to the audio device, shared between the thread
// that produces them (the audio callback) and the thread that analyses them
// (the frame loop), without a lock and without data races.
//
// One writer, any number of readers. The writer never waits. A reader copies
// the latest `analysis_window` samples and retries in the rare case the
// writer overwrote part of them meanwhile (it would have to write more than
// `capacity - analysis_window` samples during one copy, about 0.3 s of
// sound). Positions count samples since reset(); samples before position 0
// read as silence.
//
// Beside each sample the writer stores the spectrum's gains for a window
// that ends with it (auto_level.h); the reader gets the gains of its window's
// last sample, from the same consistent copy.
//
// Every slot is an atomic float stored with release and loaded with acquire
// ordering (plain moves on x86-64); two counters, in the manner of a sequence
// lock, tell the reader which samples are whole.
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "analysis/auto_level.h"
#include "analysis/spectrum_analyser.h"

namespace vexmorine {

class SampleTap {
 public:
  static constexpr int capacity = 16384;

  // Back to position 0 with silence; only while no writer or reader runs.
  void reset();

  // Writer: appends samples, each with its gains (`gains` as long as
  // `samples`).
  void write(std::span<const float> samples, std::span<const LevelGains> gains);

  // Number of samples written so far.
  std::uint64_t position() const { return published_.load(std::memory_order_acquire); }

  // Reader: copies the `analysis_window` samples that end at the returned
  // position into `window`, oldest first, and the gains stored with the
  // last of them into `gains` (all 0 at position 0).
  std::uint64_t read_latest(std::span<float, analysis_window> window, LevelGains& gains) const;

 private:
  std::array<std::atomic<float>, capacity> slots_{};
  // Per slot the gains of LevelGains::bins, then LevelGains::others, then
  // LevelGains::hold_hits (1 or 0), then LevelGains::borrow.
  static constexpr std::size_t gains_per_slot = level_bin_count + 3;
  std::array<std::array<std::atomic<float>, gains_per_slot>, capacity> gains_{};
  // Samples whose slots the writer may be overwriting: claimed_ runs ahead of
  // published_ during a write.
  std::atomic<std::uint64_t> claimed_{0};
  std::atomic<std::uint64_t> published_{0};
};

}  // namespace vexmorine
