#include "analysis/auto_level.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vexmorine {
namespace {

constexpr double block_seconds = static_cast<double>(level_block) / analysis_rate;

// The share of the way a follower with time constant `seconds` moves in one
// block.
double step_share(double seconds) { return 1.0 - std::exp(-block_seconds / seconds); }

double decibels(double factor) { return 20.0 * std::log10(factor); }

float gain_factor(double gain_db) {
  return static_cast<float>(std::pow(10.0, std::clamp(gain_db, lowest_auto_gain_db, highest_auto_gain_db) / 20.0));
}

}  // namespace

double level_target_db(int knob) {
  const int step = std::clamp(knob, lowest_level_knob, highest_level_knob) - highest_level_knob;
  return highest_level_target_db + step * level_step_db;
}

bool parse_level_knob(const char* text, int& knob) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || value < lowest_level_knob || value > highest_level_knob) {
    return false;
  }
  knob = static_cast<int>(value);
  return true;
}

LevelStart level_start_for(const TrackLevel& track, int knob) {
  if (track.source == TrackLevel::Source::none) return {replaygain_reference_gain_db, knob};
  return {track.gain_db, knob};
}

LevelStart live_level_start(int knob) { return {replaygain_reference_gain_db, knob, live_level_timing}; }

AutoLevel::AutoLevel(const LevelStart& start) { restart(start); }

void AutoLevel::restart(const LevelStart& start) {
  filled_ = 0;
  timing_ = start.timing;
  target_db_ = level_target_db(start.knob);
  // The band level at gain 1 that the track's own gain brings to
  // band_level_target.
  level_db_ = decibels(band_level_target) - start.gain_db;
  loudness_ = std::pow(10.0, level_db_ / 20.0);
  gain_ = gain_factor(target_db_ - level_db_);
}

void AutoLevel::add(std::span<const float> samples, std::span<float> gains) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    block_[static_cast<std::size_t>(filled_++)] = samples[i];
    if (filled_ == level_block) finish_block();
    if (!gains.empty()) gains[i] = gain_;
  }
}

void AutoLevel::add_silence(std::int64_t count) {
  // The block under way ends in silence; every later whole block is silent
  // and only holds the followers, so one stands for them all.
  while (count > 0) {
    const auto zeros = static_cast<int>(std::min<std::int64_t>(count, level_block - filled_));
    std::fill_n(block_.begin() + filled_, zeros, 0.0f);
    filled_ += zeros;
    count -= zeros;
    if (filled_ == level_block) finish_block();
    if (filled_ == 0 && count >= level_block) {
      gain_ = 0.0f;
      count %= level_block;
    }
  }
}

void AutoLevel::finish_block() {
  filled_ = 0;
  double square_sum = 0.0;
  for (const float sample : block_) square_sum += double{sample} * sample;
  const double floor = std::pow(10.0, silence_floor_dbfs / 10.0);
  if (square_sum / level_block < floor) {
    gain_ = 0.0f;
    return;
  }
  Spectrum spectrum{};
  analyser_.compute(block_, spectrum);
  const double band = band_level(spectrum);

  loudness_ += (band - loudness_) * step_share(timing_.loudness_seconds);
  // A band with nothing in it but sound elsewhere: the level holds.
  if (loudness_ > 0.0) {
    const double heard_db = decibels(loudness_);
    const double share = step_share(heard_db > level_db_ ? timing_.attack_seconds : timing_.release_seconds);
    level_db_ += (heard_db - level_db_) * share;
  }
  gain_ = gain_factor(target_db_ - level_db_);
}

}  // namespace vexmorine
