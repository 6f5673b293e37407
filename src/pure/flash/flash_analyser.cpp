#include "flash/flash_analyser.h"

#include <algorithm>
#include <cmath>

namespace vexmorine {
namespace {

// A run's phase (flash_analyser.h, "Runs" and "Together").
constexpr std::uint8_t building = 0;  // not at the threshold yet
constexpr std::uint8_t with = 1;      // made its transition, counts with the others
constexpr std::uint8_t spent = 2;     // made its transition, no longer counts

// Index of the `with` count for a direction: 0 falling, 1 rising.
constexpr int side(std::int8_t direction) { return direction > 0 ? 1 : 0; }

}  // namespace

double linear_from_srgb(double channel) {
  if (channel <= srgb_linear_limit) return channel / srgb_linear_slope;
  return std::pow((channel + srgb_offset) / (1.0 + srgb_offset), srgb_exponent);
}

FlashAnalyser::FlashAnalyser(int elements, int frames_per_second)
    : elements_(std::max(1, elements)),
      frames_per_second_(std::max(1, frames_per_second)),
      area_elements_(static_cast<int>(std::ceil(elements_ * flash_area_share))),
      build_up_frames_(std::llround(build_up_seconds * frames_per_second_)),
      together_frames_(std::llround(together_seconds * frames_per_second_)),
      extended_frames_(static_cast<std::int64_t>(extended_flashing_seconds) * frames_per_second_),
      luminance_runs_(static_cast<std::size_t>(elements_)),
      red_runs_(static_cast<std::size_t>(elements_)),
      converted_(static_cast<std::size_t>(elements_)) {
  for (Measure* measure : {&luminance_, &red_}) measure->window.assign(static_cast<std::size_t>(frames_per_second_), 0);
  for (int value = 0; value < 256; ++value)
    srgb_to_linear_[value] = static_cast<float>(linear_from_srgb(value / 255.0));
}

template <bool red>
void FlashAnalyser::update_run(Run& run, Measure& measure, float value, bool saturated) {
  if (frame_ == 0) {
    run = Run{value, value, 0, 0, building, saturated, saturated};
    return;
  }
  const float change = value - run.last;
  const std::int8_t step = change > 0.0f ? 1 : (change < 0.0f ? -1 : 0);
  if (step != 0 && step == -run.direction) {
    // The value turned: a new run starts from the previous frame's value.
    if (run.phase == with) --measure.with[side(run.direction)];
    run = Run{run.last, run.last, frame_ - 1, step, building, run.last_red, run.last_red};
  } else {
    if (run.direction == 0) run.direction = step;
    if (run.phase == building && frame_ - run.mark > build_up_frames_) {
      // Too slow to be a transition: start again from where it stands.
      run.start = run.last;
      run.start_red = run.last_red;
      run.mark = frame_ - 1;
    } else if (run.phase == with && frame_ - run.mark >= together_frames_) {
      --measure.with[side(run.direction)];
      run.phase = spent;
    }
  }
  run.last = value;
  run.last_red = saturated;
  if (run.phase != building || run.direction == 0) return;

  const float extent = run.direction > 0 ? value - run.start : run.start - value;
  bool transition;
  if constexpr (red) {
    transition = extent >= red_transition_change && (run.start_red || saturated);
  } else {
    transition = extent >= general_transition_change && std::min(run.start, value) < general_darker_state_below;
  }
  if (transition) {
    run.phase = with;
    run.mark = frame_;
    ++measure.with[side(run.direction)];
  }
}

bool FlashAnalyser::add_frame(std::span<const LinearRgb> colours) {
  if (colours.size() != static_cast<std::size_t>(elements_)) return false;
  for (std::size_t element = 0; element < colours.size(); ++element) {
    const LinearRgb colour = colours[element];
    update_run<false>(luminance_runs_[element], luminance_, relative_luminance(colour), false);
    update_run<true>(red_runs_[element], red_, red_measure(colour), is_saturated_red(colour));
  }
  return end_frame();
}

bool FlashAnalyser::add_frame_srgb(std::span<const std::uint8_t> rgb) {
  if (rgb.size() != 3 * static_cast<std::size_t>(elements_)) return false;
  for (std::size_t element = 0; element < converted_.size(); ++element) {
    converted_[element] = {srgb_to_linear_[rgb[3 * element]], srgb_to_linear_[rgb[3 * element + 1]],
                           srgb_to_linear_[rgb[3 * element + 2]]};
  }
  return add_frame(converted_);
}

bool FlashAnalyser::close_frame(Measure& measure) {
  // At most one picture transition a frame: a quarter or more of the picture
  // newly with a transition in one direction.
  bool transition = false;
  for (int direction = 0; direction < 2; ++direction) {
    if (measure.with[direction] >= area_elements_) {
      transition = transition || !measure.latched[direction];
      measure.latched[direction] = true;
    } else {
      measure.latched[direction] = false;
    }
  }
  std::uint8_t& oldest = measure.window[window_at_];
  measure.window_count += (transition ? 1 : 0) - oldest;
  oldest = transition ? 1 : 0;

  measure.streak = measure.window_count >= extended_transitions_per_second ? measure.streak + 1 : 0;
  if (measure.streak == extended_frames_) ++measure.tally.extended_failures;
  const bool over = measure.window_count >= failing_transitions_per_second;
  const bool extended = measure.streak >= extended_frames_;

  FlashSecondCount& second = measure.second;
  second.transitions = std::max(second.transitions, measure.window_count);
  second.over = second.over || over;
  second.extended = second.extended || extended;
  const bool fails = over || extended;
  if (fails) {
    ++second.frames_failing;
    ++measure.tally.frames_failing;
  }
  return fails;
}

bool FlashAnalyser::end_frame() {
  const bool luminance_fails = close_frame(luminance_);
  const bool red_fails = close_frame(red_);
  if (luminance_fails || red_fails) {
    ++summary_.frames_failing;
    ++failing_in_second_;
  }
  summary_.luminance = luminance_.tally;
  summary_.red = red_.tally;
  window_at_ = (window_at_ + 1) % luminance_.window.size();
  ++frame_;
  ++summary_.frames;
  ++frames_in_second_;
  return frames_in_second_ == frames_per_second_ && complete_second();
}

void FlashAnalyser::close_second(Measure& measure, int index, FlashSecondCount& out) {
  out = measure.second;
  measure.second = FlashSecondCount{};
  if (out.over) ++measure.tally.seconds_over;
  if (out.transitions > measure.tally.worst_transitions) {
    measure.tally.worst_transitions = out.transitions;
    measure.tally.worst_second = index;
  }
}

bool FlashAnalyser::complete_second() {
  last_second_.index = summary_.seconds;
  last_second_.frames = frames_in_second_;
  last_second_.frames_failing = failing_in_second_;
  close_second(luminance_, last_second_.index, last_second_.luminance);
  close_second(red_, last_second_.index, last_second_.red);
  summary_.luminance = luminance_.tally;
  summary_.red = red_.tally;
  ++summary_.seconds;
  frames_in_second_ = 0;
  failing_in_second_ = 0;
  return true;
}

bool FlashAnalyser::finish() { return frames_in_second_ > 0 && complete_second(); }

}  // namespace vexmorine
