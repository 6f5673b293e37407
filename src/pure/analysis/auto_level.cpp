#include "analysis/auto_level.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace vexmorine {
namespace {

constexpr double block_seconds = static_cast<double>(level_block) / analysis_rate;
constexpr auto start_blocks = static_cast<int>(start_sound_seconds / block_seconds + 0.5);
constexpr auto pause_blocks = static_cast<int>(pause_seconds / block_seconds + 0.5);
// The loudness of a bin that holds nothing at all, for its logarithm.
constexpr double least_loudness = 1e-9;

// The share of the way a follower with time constant `seconds` moves in one
// block.
double step_share(double seconds) { return 1.0 - std::exp(-block_seconds / seconds); }

double decibels(double factor) { return 20.0 * std::log10(factor); }

// Whether a block's spectrum at gain 1 holds anything in the bins the show
// reads.
bool holds_sound(const Spectrum& spectrum) {
  return std::any_of(spectrum.begin() + first_level_bin, spectrum.begin() + last_level_bin + 1,
                     [](float bin) { return bin >= band_floor; });
}

float gain_factor(double gain_db) {
  return static_cast<float>(std::pow(10.0, std::clamp(gain_db, lowest_auto_gain_db, highest_auto_gain_db) / 20.0));
}

// compute_levelled_spectrum's hold on hits: when the darkening bins
// (spectrum/tint_bins.h, the band level's bins) all stand at the clamp, the spectrum is read again hit_headroom_db
// lower, where they do not, and every bin comes down by hit_drop_db(how far the least of the three stands over the
// clamp).
double hit_drop_db(double over_db) { return over_db + hit_margin_db * std::min(over_db / hit_ramp_db, 1.0); }

void hold_hit(SpectrumAnalyser& analyser, std::span<const float> samples, const LevelGains& gains, float lowest,
              Spectrum& spectrum) {
  if (std::any_of(darkening_bins.begin(), darkening_bins.end(),
                  [&spectrum](int bin) { return spectrum[static_cast<std::size_t>(bin)] < 1.0f; })) {
    return;
  }
  const auto quiet_gain = static_cast<float>(lowest * std::pow(10.0, -hit_headroom_db / 20.0));
  Spectrum quiet{};
  analyser.set_gain(quiet_gain);
  analyser.compute(samples, quiet);
  analyser.set_gain(lowest);
  // Bin `bin` at its gain, unclamped.
  const auto unclamped = [&](int bin) {
    return quiet[static_cast<std::size_t>(bin)] * (double{gains.of_bin(bin)} / quiet_gain);
  };
  double least = unclamped(darkening_bins[0]);
  for (const int bin : darkening_bins) least = std::min(least, unclamped(bin));
  if (!(least > 1.0)) return;
  const double drop = std::pow(10.0, -hit_drop_db(decibels(least)) / 20.0);
  for (int bin = 0; bin < spectrum_bins; ++bin) {
    spectrum[static_cast<std::size_t>(bin)] = static_cast<float>(std::min(unclamped(bin) * drop, 1.0));
  }
}

// The borrowed power of show bin `bin`: the mean over the octave shifts of
// the power of the band (bin - 1/2) 2^n to (bin + 1/2) 2^n.
double borrowed_power(const Spectrum& spectrum, int bin) {
  double power = 0.0;
  for (int octave = first_borrow_octave; octave <= last_borrow_octave; ++octave) {
    const int width = 1 << octave;
    for (int above = bin * width - width / 2; above < bin * width + width / 2; ++above) {
      power += double{spectrum[static_cast<std::size_t>(above)]} * spectrum[static_cast<std::size_t>(above)];
    }
  }
  return power / (last_borrow_octave - first_borrow_octave + 1);
}

// The power of the show's bins, and their borrowed power, summed.
struct BodyPowers {
  double own = least_band_power;
  double above = least_band_power;
};
BodyPowers body_powers(const Spectrum& spectrum) {
  BodyPowers powers;
  for (int bin = first_level_bin; bin <= last_level_bin; ++bin) {
    powers.own += double{spectrum[static_cast<std::size_t>(bin)]} * spectrum[static_cast<std::size_t>(bin)];
    powers.above += borrowed_power(spectrum, bin);
  }
  return powers;
}

// The share borrowed when the music above stands `above_db` over the show's
// bins.
float borrow_share(double above_db) {
  return static_cast<float>(std::clamp((above_db - borrow_from_db) / borrow_ramp_db, 0.0, 1.0));
}

// The mean of the designed levels of the bins the band level is measured
// on.
double designed_band_level_db() {
  double sum = 0.0;
  for (const int bin : darkening_bins) sum += designed_level_db[static_cast<std::size_t>(bin - first_level_bin)];
  return sum / darkening_bins.size();
}

}  // namespace

double knob_offset_db(int knob) {
  return (std::clamp(knob, lowest_level_knob, highest_level_knob) - highest_level_knob) * level_step_db;
}

double level_target_db(int knob) { return highest_level_target_db + knob_offset_db(knob); }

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

bool parse_level_balance(const char* text, LevelBalance& balance) {
  const std::string_view name = text;
  if (name == "designed") {
    balance = LevelBalance::designed;
  } else if (name == "music") {
    balance = LevelBalance::music;
  } else {
    return false;
  }
  return true;
}

LevelStart level_start_for(const TrackLevel& track, int knob, LevelBalance balance) {
  const double gain_db = track.source == TrackLevel::Source::none ? replaygain_reference_gain_db : track.gain_db;
  const bool designed = balance == LevelBalance::designed;
  return {gain_db, knob, designed ? track_level_timing : music_balance_track_timing, balance};
}

LevelStart live_level_start(int knob, LevelBalance balance) {
  const bool designed = balance == LevelBalance::designed;
  return {replaygain_reference_gain_db, knob, designed ? live_level_timing : music_balance_live_timing, balance};
}

void borrow_spectrum(Spectrum& spectrum, float borrow) {
  if (!(borrow > 0.0f)) return;
  std::array<double, level_bin_count> borrowed{};
  for (int bin = first_level_bin; bin <= last_level_bin; ++bin) {
    borrowed[static_cast<std::size_t>(bin - first_level_bin)] = std::sqrt(borrowed_power(spectrum, bin));
  }
  for (int bin = first_level_bin; bin <= last_level_bin; ++bin) {
    float& own = spectrum[static_cast<std::size_t>(bin)];
    own = static_cast<float>((1.0 - borrow) * own + borrow * borrowed[static_cast<std::size_t>(bin - first_level_bin)]);
  }
}

namespace {

// compute_levelled_spectrum when bins 3 to 10 borrow: the spectrum at a gain
// far under every bin's, where nothing clamps, borrowed, then each bin at
// its gain; a hit is held on what the bins read.
void levelled_borrowing(SpectrumAnalyser& analyser, std::span<const float> samples, const LevelGains& gains,
                        Spectrum& spectrum) {
  const auto quiet_gain = static_cast<float>(std::pow(10.0, -hit_headroom_db / 20.0));
  Spectrum quiet{};
  analyser.set_gain(quiet_gain);
  analyser.compute(samples, quiet);
  analyser.set_gain(1.0f);
  for (float& bin : quiet) bin /= quiet_gain;
  borrow_spectrum(quiet, gains.borrow);
  const auto unclamped = [&](int bin) { return double{quiet[static_cast<std::size_t>(bin)]} * gains.of_bin(bin); };
  double least = unclamped(darkening_bins[0]);
  for (const int bin : darkening_bins) least = std::min(least, unclamped(bin));
  const double drop = least > 1.0 ? std::pow(10.0, -hit_drop_db(decibels(least)) / 20.0) : 1.0;
  for (int bin = 0; bin < spectrum_bins; ++bin) {
    spectrum[static_cast<std::size_t>(bin)] = static_cast<float>(std::min(unclamped(bin) * drop, 1.0));
  }
  analyser.set_gain(std::min(gains.others, *std::min_element(gains.bins.begin(), gains.bins.end())));
}

}  // namespace

void follow_bin_loudness(std::array<double, level_bin_count>& loudness, const Spectrum& spectrum, double seconds) {
  const double share = step_share(seconds);
  for (std::size_t k = 0; k < loudness.size(); ++k) {
    const double bin = spectrum[first_level_bin + k];
    loudness[k] += (bin - loudness[k]) * share;
  }
}

void compute_levelled_spectrum(SpectrumAnalyser& analyser, std::span<const float> samples, const LevelGains& gains,
                               Spectrum& spectrum) {
  if (gains.borrow > 0.0f) {
    levelled_borrowing(analyser, samples, gains, spectrum);
    return;
  }
  const float lowest = std::min(gains.others, *std::min_element(gains.bins.begin(), gains.bins.end()));
  analyser.set_gain(lowest);
  analyser.compute(samples, spectrum);
  if (!(lowest > 0.0f)) return;
  const auto scale = [&](int bin, float gain) {
    if (gain == lowest) return;
    const double magnitude = spectrum[static_cast<std::size_t>(bin)] * (double{gain} / lowest);
    spectrum[static_cast<std::size_t>(bin)] = static_cast<float>(std::min(magnitude, 1.0));
  };
  for (int bin = 0; bin < spectrum_bins; ++bin) scale(bin, gains.of_bin(bin));
  if (gains.hold_hits) hold_hit(analyser, samples, gains, lowest, spectrum);
}

AutoLevel::AutoLevel(const LevelStart& start) { restart(start); }

void AutoLevel::restart(const LevelStart& start) {
  filled_ = 0;
  sound_blocks_ = 0;
  quiet_blocks_ = 0;
  lift_db_ = 0.0;
  show_db_ = 0.0;
  above_db_ = 0.0;
  gains_.borrow = 0.0f;
  timing_ = start.timing;
  balance_ = start.balance;
  knob_db_ = knob_offset_db(start.knob);
  // The band level at gain 1 that the track's own gain brings to
  // band_level_target.
  const double band_db = decibels(band_level_target) - start.gain_db;
  if (balance_ == LevelBalance::music) {
    level_db_ = band_db;
    loudness_ = std::pow(10.0, level_db_ / 20.0);
  } else {
    // The band's bins at their designed levels, the others in the designed
    // balance with them.
    level_db_ = band_db - designed_band_level_db();
    balance_db_.fill(0.0);
    for (std::size_t k = 0; k < bin_loudness_.size(); ++k) {
      bin_loudness_[k] = std::pow(10.0, (designed_level_db[k] + level_db_) / 20.0);
    }
  }
  set_gains(level_db_);
}

void AutoLevel::set_knob(int knob) { knob_db_ = knob_offset_db(knob); }

void AutoLevel::add(std::span<const float> samples, std::span<LevelGains> gains) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    block_[static_cast<std::size_t>(filled_++)] = samples[i];
    if (filled_ == level_block) finish_block();
    if (!gains.empty()) gains[i] = gains_;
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
      gains_ = LevelGains{};
      hear_nothing(count / level_block);
      count %= level_block;
    }
  }
}

const LevelTiming& AutoLevel::timing() const { return sound_blocks_ < start_blocks ? start_level_timing : timing_; }

void AutoLevel::hear_nothing(std::int64_t blocks) {
  quiet_blocks_ = static_cast<int>(std::min<std::int64_t>(quiet_blocks_ + blocks, pause_blocks));
}

void AutoLevel::finish_block() {
  filled_ = 0;
  double square_sum = 0.0;
  for (const float sample : block_) square_sum += double{sample} * sample;
  const double floor = std::pow(10.0, silence_floor_dbfs / 10.0);
  if (square_sum / level_block < floor) {
    gains_ = LevelGains{};
    hear_nothing(1);
    return;
  }
  Spectrum spectrum{};
  analyser_.compute(block_, spectrum);
  if (balance_ == LevelBalance::music) {
    follow_band_level(spectrum);
    set_gains(level_db_);
    return;
  }
  // The show's bins read the music where it is.
  follow_body(spectrum);
  if (holds_sound(spectrum)) {
    // After a pause the music is found again as at the start.
    if (quiet_blocks_ == pause_blocks) sound_blocks_ = 0;
    quiet_blocks_ = 0;
    // During the start the level finds the music's balance at once itself.
    if (sound_blocks_ == start_blocks) follow_picture(spectrum);
    follow_bins(spectrum);
    if (sound_blocks_ < start_blocks) ++sound_blocks_;
  } else {
    // Sound elsewhere and nothing in the bins the show reads: the level
    // holds.
    hear_nothing(1);
  }
  set_gains(level_db_);
}

void AutoLevel::follow_band_level(const Spectrum& spectrum) {
  loudness_ += (band_level(spectrum) - loudness_) * step_share(timing_.loudness_seconds);
  // A band with nothing in it but sound elsewhere: the level holds.
  if (loudness_ > 0.0) {
    const double heard_db = decibels(loudness_);
    const double share = step_share(heard_db > level_db_ ? timing_.attack_seconds : timing_.release_seconds);
    level_db_ += (heard_db - level_db_) * share;
  }
}

void AutoLevel::follow_bins(const Spectrum& spectrum) {
  const LevelTiming& now = timing();
  follow_bin_loudness(bin_loudness_, spectrum, now.loudness_seconds);
  std::array<double, level_bin_count> from_design{};  // r_k
  double heard_db = 0.0;                              // h
  for (std::size_t k = 0; k < bin_loudness_.size(); ++k) {
    from_design[k] = decibels(std::max(bin_loudness_[k], least_loudness)) - designed_level_db[k];
    heard_db += std::clamp(from_design[k] - balance_db_[k], level_db_ - balance_swing_db, level_db_ + balance_swing_db);
  }
  heard_db /= level_bin_count;
  // C comes within level_swing_db of h with the attack or release time
  // constant, and moves towards h itself over balance_seconds.
  const double balance_share = step_share(now.balance_seconds);
  const double near = std::clamp(level_db_, heard_db - level_swing_db, heard_db + level_swing_db);
  level_db_ += (near - level_db_) * step_share(near > level_db_ ? now.attack_seconds : now.release_seconds) +
               (heard_db - level_db_) * balance_share;
  // The balance moves each bin towards r_k - h, then is centred on 0 dB, so
  // that it holds how the bins stand apart and C how loud they are.
  double balance_sum = 0.0;
  for (std::size_t k = 0; k < balance_db_.size(); ++k) {
    balance_db_[k] += (from_design[k] - heard_db - balance_db_[k]) * balance_share;
    balance_sum += balance_db_[k];
  }
  // Then each bin is kept within balance_swing_db of its designed level,
  // and within balance_limit_db of the rest.
  const double centre = balance_sum / level_bin_count;
  for (std::size_t k = 0; k < balance_db_.size(); ++k) {
    const double apart = from_design[k] - heard_db;
    const double balance = std::clamp(balance_db_[k] - centre, apart - balance_swing_db, apart + balance_swing_db);
    balance_db_[k] = std::clamp(balance, -balance_limit_db, balance_limit_db);
  }
}

void AutoLevel::follow_picture(const Spectrum& spectrum) {
  // What bin `bin` of this block reads at the gain it was shown with.
  const auto reading = [&](int bin) {
    const double gain_db = bin_gain_db(static_cast<std::size_t>(bin - first_level_bin));
    return std::min(spectrum[static_cast<std::size_t>(bin)] * std::pow(10.0, gain_db / 20.0), 1.0);
  };
  // The tint's brightest colour (show/frame_cycle.h).
  double brightest = 0.0;
  for (const TintBins bins : tint_bins) {
    brightest = std::max(brightest, reading(bins.lighting) * (1.0 - reading(bins.darkening)));
  }
  // Lower knobs dim the bins that light the colours, and so the dark too.
  const bool dark = brightest < dark_tint * std::pow(10.0, knob_db_ / 20.0);
  lift_db_ += ((dark ? highest_lift_db : 0.0) - lift_db_) * step_share(dark ? lift_seconds : unlift_seconds);
}

void AutoLevel::follow_body(Spectrum& spectrum) {
  const BodyPowers powers = body_powers(spectrum);
  // The first block of sound after the start or a pause sets the followers;
  // then each follows the quiet of its band: it falls over body_fall_seconds
  // and rises over body_seconds.
  const bool first = sound_blocks_ == 0 || quiet_blocks_ == pause_blocks;
  const auto follow_quiet = [first](double& followed, double power) {
    const double heard_db = 10.0 * std::log10(power);
    const double share = first ? 1.0 : step_share(heard_db < followed ? body_fall_seconds : body_seconds);
    followed += (heard_db - followed) * share;
  };
  follow_quiet(show_db_, powers.own);
  follow_quiet(above_db_, powers.above);
  gains_.borrow = borrow_share(body_above_db());
  borrow_spectrum(spectrum, gains_.borrow);
}

double AutoLevel::bin_gain_db(std::size_t k) const {
  const bool lights = static_cast<int>(k) + first_level_bin <= last_lighting_bin;
  const double offset_db = lights ? knob_db_ + lift_db_ : -lift_db_;
  return std::clamp(offset_db - level_db_ - balance_db_[k], lowest_auto_gain_db, highest_auto_gain_db);
}

void AutoLevel::set_gains(double level_db) {
  if (balance_ == LevelBalance::music) {
    gains_.others = gain_factor(highest_level_target_db + knob_db_ - level_db);
    gains_.bins.fill(gains_.others);
    gains_.hold_hits = false;
    return;
  }
  for (std::size_t k = 0; k < gains_.bins.size(); ++k) gains_.bins[k] = gain_factor(bin_gain_db(k));
  gains_.hold_hits = true;
  // The bins the show does not read: as the darkening bins on average, the
  // band level's bins, about where the music's own balance has them.
  double band_balance_db = 0.0;
  for (const int bin : darkening_bins) band_balance_db += balance_db_[static_cast<std::size_t>(bin - first_level_bin)];
  gains_.others = gain_factor(-level_db - band_balance_db / darkening_bins.size());
}

}  // namespace vexmorine
