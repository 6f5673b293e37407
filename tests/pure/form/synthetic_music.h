#pragma once
// Synthetic music for the form tests, made in memory: sections of distinct
// timbre and click tracks, at a low rate so that minutes are cheap.
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "form/form_features.h"
#include "form/track_form.h"

namespace vexmorine::testing {

inline constexpr int music_rate = 22050;

// A repeatable noise in -1..1.
class Noise {
 public:
  float next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>(static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0);
  }

 private:
  std::uint64_t state_ = 12345;
};

// The four timbres of the sections: a low chord, bright noise, a high chord,
// a bass drone with noise; each about as loud as the others.
inline float timbre_sample(int timbre, double t, Noise& noise) {
  constexpr double two_pi = 6.283185307179586;
  switch (timbre % 4) {
    case 0: return static_cast<float>(0.3 * std::sin(two_pi * 220 * t) + 0.2 * std::sin(two_pi * 330 * t));
    case 1: return 0.4f * noise.next();
    case 2:
      return static_cast<float>(0.2 * std::sin(two_pi * 1000 * t) + 0.2 * std::sin(two_pi * 1500 * t) +
                                0.1 * std::sin(two_pi * 2500 * t));
    default: return static_cast<float>(0.4 * std::sin(two_pi * 80 * t) + 0.1 * noise.next());
  }
}

// `length` seconds whose timbre changes at each of `changes` (seconds, in
// order), cycling through the four timbres.
inline std::vector<float> sections(double length, const std::vector<double>& changes) {
  std::vector<float> samples(static_cast<std::size_t>(length * music_rate));
  Noise noise;
  std::size_t section = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / music_rate;
    while (section < changes.size() && t >= changes[section]) ++section;
    samples[i] = timbre_sample(static_cast<int>(section), t, noise);
  }
  return samples;
}

// `length` seconds whose timbre changes at each of `changes` as
// sections() does, each change a linear crossfade of `fade` seconds centred
// on it.
inline std::vector<float> crossfaded(double length, const std::vector<double>& changes, double fade) {
  std::vector<float> samples(static_cast<std::size_t>(length * music_rate));
  Noise noise;
  std::size_t section = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / music_rate;
    while (section < changes.size() && t >= changes[section] + fade / 2) ++section;
    const float current = timbre_sample(static_cast<int>(section), t, noise);
    if (section < changes.size() && t >= changes[section] - fade / 2) {
      const double into = (t - (changes[section] - fade / 2)) / fade;  // 0 to 1 through the fade
      const float next = timbre_sample(static_cast<int>(section) + 1, t, noise);
      samples[i] = static_cast<float>((1 - into) * current + into * next);
    } else {
      samples[i] = current;
    }
  }
  return samples;
}

// `length` seconds of a quiet steady chord with a click (a 10 ms burst of
// decaying noise) at each of `clicks` (seconds).
inline std::vector<float> clicks_at(double length, const std::vector<double>& clicks) {
  std::vector<float> samples(static_cast<std::size_t>(length * music_rate));
  Noise noise;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / music_rate;
    samples[i] = 0.05f * timbre_sample(0, t, noise);
  }
  const int click = music_rate / 100;
  for (const double at : clicks) {
    const auto start = static_cast<std::size_t>(at * music_rate);
    for (int k = 0; k < click && start + static_cast<std::size_t>(k) < samples.size(); ++k) {
      samples[start + static_cast<std::size_t>(k)] +=
          0.8f * noise.next() * static_cast<float>(std::exp(-k / (click / 4.0)));
    }
  }
  return samples;
}

// The times of a click every `period` seconds from `first` until `end`.
inline std::vector<double> click_times(double first, double period, double end) {
  std::vector<double> times;
  for (double at = first; at < end; at += period) times.push_back(at);
  return times;
}

// `length` seconds of clicks_at() every `period` seconds from `first` on.
inline std::vector<float> click_track(double length, double first, double period) {
  return clicks_at(length, click_times(first, period, length));
}

// The form of `samples`, fed in pieces of `piece` samples.
inline TrackForm form_of(std::span<const float> samples, std::size_t piece = 1000) {
  FormFeatures features;
  features.begin_stretch(0.0, music_rate);
  for (std::size_t at = 0; at < samples.size(); at += piece) {
    features.add(samples.subspan(at, std::min(piece, samples.size() - at)));
  }
  return find_form(features, static_cast<double>(samples.size()) / music_rate);
}

}  // namespace vexmorine::testing
