#include "flash/flash_analyser.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vexmorine {

double linear_from_srgb(double channel) {
  if (channel <= srgb_linear_limit) return channel / srgb_linear_slope;
  return std::pow((channel + srgb_offset) / (1.0 + srgb_offset), srgb_exponent);
}

namespace {

// A condition as a mask of 32 bits, all set or all clear, and the choice it
// makes: the forms a vectorising compiler turns into vector compares and
// blends.
constexpr std::int32_t mask(bool condition) { return -static_cast<std::int32_t>(condition); }
constexpr std::int32_t choose(std::int32_t mask_of, std::int32_t if_set, std::int32_t if_clear) {
  return (mask_of & if_set) | (~mask_of & if_clear);
}

struct Made {
  std::int32_t falling = 0;
  std::int32_t rising = 0;
};

// One frame of every element's run (flash_analyser.h, "Runs" and "Slow
// ramps"), written as selections on 32-bit values rather than branches: the
// picture's changes are too irregular for a branch predictor, and the loop
// vectorises. Conditions are masks (mask, choose above), joined by `&` and
// `|` without branching; the flags stored are 0 or 1. The arrays never
// overlap: __restrict (which every compiler of ours knows) says so, so that
// the loop needs no check of it at run time.
template <bool red>
Made advance_runs(std::size_t size, const float* __restrict value_of, const std::int32_t* __restrict saturated,
                  float* __restrict start, float* __restrict last, std::uint32_t* __restrict start_frame,
                  std::int32_t* __restrict direction, std::int32_t* __restrict counted,
                  std::int32_t* __restrict start_red, std::int32_t* __restrict last_red, std::uint32_t frame,
                  std::int32_t build_up) {
  const std::uint32_t previous = frame - 1;
  std::int32_t transitions = 0;
  std::int32_t rising_less_falling = 0;
  for (std::size_t element = 0; element < size; ++element) {
    // Every field is read before any is chosen: a load under a condition
    // would keep the loop from vectorising.
    const float value = value_of[element];
    const float before = last[element];
    const float was_start = start[element];
    const std::uint32_t was_frame = start_frame[element];
    const std::int32_t was = direction[element];
    const std::int32_t was_counted = counted[element];
    const std::int32_t was_red = start_red[element];
    const std::int32_t before_red = last_red[element];
    const std::int32_t now_red = red ? saturated[element] : 0;

    const std::int32_t step = static_cast<std::int32_t>(value > before) - static_cast<std::int32_t>(value < before);
    // The value turned: a new run starts from the previous frame's value.
    const std::int32_t turned = mask(step != 0) & mask(step + was == 0);
    const std::int32_t run_direction = choose(turned | mask(was == 0), step, was);
    const std::int32_t done = ~turned & mask(was_counted != 0);
    // Too slow to be a transition: start again from where it stands.
    const auto age = static_cast<std::int32_t>(frame - was_frame);
    const std::int32_t again = turned | (~done & mask(age > build_up));
    const float run_start = again != 0 ? before : was_start;
    const std::int32_t run_red = choose(again, before_red, was_red);
    const auto run_frame = static_cast<std::uint32_t>(
        choose(again, static_cast<std::int32_t>(previous), static_cast<std::int32_t>(was_frame)));

    // The change along the run's direction (times +1, -1, or 0 before it has
    // one), computed whatever the direction: exact, and no condition.
    const float extent = (value - run_start) * static_cast<float>(run_direction);
    std::int32_t condition;
    if constexpr (red) {
      condition = mask(extent >= red_transition_change) & mask((run_red | now_red) != 0);
    } else {
      condition =
          mask(extent >= general_transition_change) & mask(std::min(run_start, value) < general_darker_state_below);
    }
    const std::int32_t transition = ~done & mask(run_direction != 0) & condition;
    // Two plain sums, which vectorise: transitions, and rising less falling.
    transitions += transition & 1;
    rising_less_falling += transition & run_direction;

    start[element] = run_start;
    last[element] = value;
    start_frame[element] = run_frame;
    direction[element] = run_direction;
    counted[element] = (done | transition) & 1;
    start_red[element] = run_red;
    last_red[element] = now_red;
  }
  return {(transitions - rising_less_falling) / 2, (transitions + rising_less_falling) / 2};
}

}  // namespace

FlashAnalyser::FlashAnalyser(int elements, int frames_per_second)
    : elements_(std::max(1, elements)),
      frames_per_second_(std::max(1, frames_per_second)),
      area_elements_(static_cast<int>(std::ceil(elements_ * flash_area_share))),
      build_up_frames_(std::llround(build_up_seconds * frames_per_second_)),
      extended_frames_(static_cast<std::int64_t>(extended_flashing_seconds) * frames_per_second_),
      luminance_values_(static_cast<std::size_t>(elements_)),
      red_values_(static_cast<std::size_t>(elements_)),
      saturated_(static_cast<std::size_t>(elements_)),
      converted_(static_cast<std::size_t>(elements_)) {
  set_up(luminance_runs_);
  set_up(red_runs_);
  for (Measure* measure : {&luminance_, &red_}) measure->window.assign(static_cast<std::size_t>(frames_per_second_), 0);
  for (int value = 0; value < 256; ++value)
    srgb_to_linear_[value] = static_cast<float>(linear_from_srgb(value / 255.0));
}

void FlashAnalyser::set_up(Runs& runs) const {
  const auto size = static_cast<std::size_t>(elements_);
  runs.start.assign(size, 0.0f);
  runs.last.assign(size, 0.0f);
  runs.start_frame.assign(size, 0);
  runs.direction.assign(size, 0);
  runs.counted.assign(size, 0);
  runs.start_red.assign(size, 0);
  runs.last_red.assign(size, 0);
}

void FlashAnalyser::measure_frame(std::span<const LinearRgb> colours) {
  // Channel by channel rather than the colour whole, and without the
  // branches of red_measure and is_saturated_red (the same values): the
  // loop vectorises.
  const LinearRgb* __restrict const colour = colours.data();
  float* __restrict const luminance = luminance_values_.data();
  float* __restrict const red = red_values_.data();
  std::int32_t* __restrict const saturated = saturated_.data();
  for (std::size_t element = 0; element < colours.size(); ++element) {
    const float r = colour[element].r;
    const float g = colour[element].g;
    const float b = colour[element].b;
    luminance[element] = relative_luminance({r, g, b});
    // max(0, excess), as its bits masked: +0 or the excess itself.
    const float excess = r - g - b;
    const float red_excess = std::bit_cast<float>(std::bit_cast<std::int32_t>(excess) & mask(excess > 0.0f));
    red[element] = red_excess * red_measure_scale;
    const float sum = r + g + b;  // black's is 0, and 0 >= 0.8 x 0
    saturated[element] = mask(sum > 0.0f) & mask(r >= saturated_red_share * sum) & 1;
  }
}

template <bool red>
void FlashAnalyser::update_runs(Runs& runs, Measure& measure, const std::vector<float>& values) {
  const std::size_t size = values.size();
  if (frame_ == 0) {
    for (std::size_t element = 0; element < size; ++element) {
      runs.start[element] = runs.last[element] = values[element];
      runs.start_red[element] = runs.last_red[element] = red ? saturated_[element] : 0;
    }
    return;
  }
  // The frame modulo 2^32, as start_frame.
  const Made made = advance_runs<red>(size, values.data(), saturated_.data(), runs.start.data(), runs.last.data(),
                                      runs.start_frame.data(), runs.direction.data(), runs.counted.data(),
                                      runs.start_red.data(), runs.last_red.data(), static_cast<std::uint32_t>(frame_),
                                      static_cast<std::int32_t>(build_up_frames_));
  measure.made[0] = made.falling;
  measure.made[1] = made.rising;
}

bool FlashAnalyser::add_frame(std::span<const LinearRgb> colours) {
  if (colours.size() != static_cast<std::size_t>(elements_)) return false;
  measure_frame(colours);
  update_runs<false>(luminance_runs_, luminance_, luminance_values_);
  update_runs<true>(red_runs_, red_, red_values_);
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

bool FlashAnalyser::picture_transition(Measure& measure) const {
  bool reached[2] = {false, false};
  for (int direction = 0; direction < 2; ++direction) {
    const int made = measure.made[direction];
    const int other = measure.made[1 - direction];
    int& added_up = measure.added_up[direction];
    if (made > other) {
      if (added_up == 0 || frame_ - measure.adding_since[direction] > build_up_frames_) {
        added_up = 0;
        measure.adding_since[direction] = frame_;
      }
      added_up += made;
    } else if (made > 0 || other > 0) {
      added_up = 0;  // the other direction won, or neither did
    }
    reached[direction] = made >= area_elements_ || added_up >= area_elements_;
    if (reached[direction]) added_up = 0;
  }
  measure.made[0] = measure.made[1] = 0;

  if (reached[0] && reached[1]) {
    measure.last_direction = -1;
    return true;
  }
  for (int direction = 0; direction < 2; ++direction) {
    if (reached[direction] && measure.last_direction != direction) {
      measure.last_direction = direction;
      return true;
    }
  }
  return false;
}

bool FlashAnalyser::close_frame(Measure& measure) {
  const bool transition = picture_transition(measure);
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
  window_at_ = (window_at_ + 1) % static_cast<std::size_t>(frames_per_second_);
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
