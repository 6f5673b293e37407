#include "analysis/sample_tap.h"

#include <algorithm>

namespace vexmorine {

void SampleTap::reset() {
  for (auto& slot : slots_) slot.store(0.0f, std::memory_order_relaxed);
  for (auto& slot : gains_) {
    for (auto& gain : slot) gain.store(0.0f, std::memory_order_relaxed);
  }
  claimed_.store(0, std::memory_order_relaxed);
  published_.store(0, std::memory_order_release);
}

void SampleTap::write(std::span<const float> samples, std::span<const LevelGains> gains) {
  // Piece by piece, so that one piece never reaches the window a reader may
  // be copying at the moment the piece starts.
  constexpr std::size_t piece_limit = capacity - analysis_window;
  std::uint64_t position = claimed_.load(std::memory_order_relaxed);
  while (!samples.empty()) {
    const std::size_t piece = std::min(samples.size(), piece_limit);
    claimed_.store(position + piece, std::memory_order_relaxed);
    // Release on each slot: a reader that loads any of the new samples also
    // sees the claim made before them (a plain store on x86-64).
    for (std::size_t i = 0; i < piece; ++i) {
      auto& slot_gains = gains_[(position + i) % capacity];
      for (std::size_t k = 0; k < level_bin_count; ++k)
        slot_gains[k].store(gains[i].bins[k], std::memory_order_release);
      slot_gains[level_bin_count].store(gains[i].others, std::memory_order_release);
      slot_gains[level_bin_count + 1].store(gains[i].hold_hits ? 1.0f : 0.0f, std::memory_order_release);
      slot_gains[level_bin_count + 2].store(gains[i].borrow, std::memory_order_release);
      slots_[(position + i) % capacity].store(samples[i], std::memory_order_release);
    }
    position += piece;
    published_.store(position, std::memory_order_release);
    samples = samples.subspan(piece);
    gains = gains.subspan(piece);
  }
}

std::uint64_t SampleTap::read_latest(std::span<float, analysis_window> window, LevelGains& gains) const {
  for (;;) {
    const std::uint64_t end = published_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < window.size(); ++i) {
      // Position of window[i] is end - window.size() + i.
      if (end + i < window.size()) {
        window[i] = 0.0f;
      } else {
        // Acquire pairs with the writer's release: if a slot copied here
        // holds a sample newer than `end`, the claim covering it is visible
        // below.
        window[i] = slots_[(end + i - window.size()) % capacity].load(std::memory_order_acquire);
      }
    }
    gains = LevelGains{};
    if (end > 0) {
      const auto& slot_gains = gains_[(end - 1) % capacity];
      for (std::size_t k = 0; k < level_bin_count; ++k) gains.bins[k] = slot_gains[k].load(std::memory_order_acquire);
      gains.others = slot_gains[level_bin_count].load(std::memory_order_acquire);
      gains.hold_hits = slot_gains[level_bin_count + 1].load(std::memory_order_acquire) != 0.0f;
      gains.borrow = slot_gains[level_bin_count + 2].load(std::memory_order_acquire);
    }
    const std::uint64_t claimed = claimed_.load(std::memory_order_relaxed);
    if (claimed - end <= capacity - analysis_window) return end;
  }
}

}  // namespace vexmorine
