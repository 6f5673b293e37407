#pragma once
// The flash analyser: whether a sequence of pictures flashes as the
// photosensitivity guidelines define a harmful flash. Frames go in one at a
// time, at a known frame rate; a result comes out for each second as it
// completes, and a summary at the end. Pure computation: no I/O, and nothing
// allocates after construction.
//
// The picture is a grid of area elements, all of the same area, each one
// colour: linear-light RGB in 0..1 (LinearRgb), or 8-bit sRGB. The analyser
// does not know what the elements are; console_light.h turns the console
// picture into one element per cell.
//
// Definitions followed (the constants below; relative_luminance,
// linear_from_srgb, red_measure and is_saturated_red code the measures,
// FlashAnalyser the rest):
//   W3C, Web Content Accessibility Guidelines (WCAG) 2.2, success criterion
//   2.3.1 "Three Flashes or Below Threshold", and its definitions of
//   "relative luminance" and "general flash and red flash thresholds";
//   ITU-R Recommendation BT.1702, "Guidance for the reduction of
//   photosensitive epileptic seizures caused by television".
//   - Relative luminance (WCAG "relative luminance", after IEC 61966-2-1):
//     each sRGB channel c in 0..1 is linearised, c / 12.92 when
//     c <= 0.04045, else ((c + 0.055) / 1.055) ^ 2.4; then
//     L = 0.2126 R + 0.7152 G + 0.0722 B, 0 (black) to 1 (white). WCAG 2.0
//     printed the threshold as 0.03928: no 8-bit value lies between the two.
//   - A general transition: a change of relative luminance of at least 0.1
//     where the darker of the two states is below 0.8 (BT.1702: 20 cd/m2
//     with the darker state under 160 cd/m2, on its 200 cd/m2 reference
//     display). A general flash is a pair of opposing transitions.
//   - A red transition: one into or out of saturated red, R / (R + G + B)
//     >= 0.8 in either state, whose red measure max(0, (R - G - B) x 320)
//     changes by at least 20 (WCAG 2.0's note to the definition, after
//     Harding and Binnie; R, G and B linear, 0..1, as for luminance; the
//     note says "more than 20": here a change of exactly 20 counts too). A
//     red flash is a pair of opposing red transitions.
//   - The area: flashes count when together they cover at least a quarter
//     of the picture (WCAG: 25 % of any 10 degree visual field; BT.1702:
//     one quarter of the screen). The picture stands in for the field.
//   - The threshold: more than three flashes, that is 7 or more
//     transitions, in any one second fails (WCAG, BT.1702).
//   - Extended flashing: 4 to 6 transitions a second (2 to 3 flashes) for 5 s
//     or more also fails. Neither WCAG nor BT.1702 defines it: it is the
//     broadcasters' practice, which their flash checkers report.
//
// How the definitions are applied, element by element and frame by frame
// (luminance and the red measure alike, each on its own):
//   - Runs. An element's value moves in runs: a run keeps its direction
//     while the value rises (or falls) or holds, and ends at the frame the
//     value turns. A run becomes a transition at the first frame its change
//     from the run's start reaches the threshold (0.1, or 20) with the
//     condition met (the darker state below 0.8; or either state saturated
//     red): a ramp over several frames counts once it gets there, and once
//     only, however far it goes on.
//   - Slow ramps. A run must get to the threshold within one second
//     (build_up_seconds) of its start; one that has not starts again from
//     where it stands. So a fade slower than 0.1 a second is no transition,
//     and two small steps seconds apart do not add up to one.
//   - Together. The picture makes a transition in a direction when, in one
//     frame, a quarter of its elements or more make a transition in that
//     direction; or when their transitions add up to a quarter over
//     consecutive frames in which that direction wins (more elements make a
//     transition that way than the other), within build_up_seconds. A frame
//     where the other direction wins, or as many go each way, ends the
//     adding up; a frame without transitions leaves it be. So a change that
//     reaches the elements a frame or two apart counts once, and cells that
//     twinkle out of step, as many up as down, count as no change of the
//     picture. At most one picture transition is counted per frame (one
//     quarter may go up while another goes down: a coarse pattern swapping
//     its halves), and the picture's transitions alternate: a flash is a
//     pair of opposing transitions, so the picture brightening part after
//     part is one transition, not one per part.
//   - Windows. A frame's window holds the picture transitions of the last
//     second of frames, ending at it (frames_per_second frames).
//     A frame fails when its window holds 7 or more, or when it lies 5 s
//     or more into an unbroken run of frames whose windows hold 4 or more
//     (an extended failure: one per such run, failing from its 5 s on).
//   - Seconds. Second s holds frames s x fps to (s + 1) x fps - 1. Its count
//     is the largest window count among its frames; it is over the threshold
//     when one of its frames' windows holds 7 or more, and extended when one
//     of its frames fails by extended flashing.
//
// Limits of the model: an element is the finest detail it sees, and its
// colour the average over it; the picture stands for the 10 degree field,
// so a small flashing part of a large screen counts by its share of the
// picture, not of the field. Two parts each under a quarter that flash in
// opposite phase are no picture transition, although together they cover
// more than a quarter; nor are cells that each flicker faster than the
// threshold out of step with one another.
#include <cstdint>
#include <span>
#include <vector>

namespace vexmorine {

// Relative luminance (WCAG), linearisation of sRGB (IEC 61966-2-1).
inline constexpr double srgb_linear_limit = 0.04045;  // sRGB channel value, 0..1
inline constexpr double srgb_linear_slope = 12.92;
inline constexpr double srgb_offset = 0.055;
inline constexpr double srgb_exponent = 2.4;
inline constexpr float luminance_weight_red = 0.2126f;  // ITU-R BT.709 primaries, D65
inline constexpr float luminance_weight_green = 0.7152f;
inline constexpr float luminance_weight_blue = 0.0722f;

// General flashes.
inline constexpr float general_transition_change = 0.1f;   // relative luminance, of 1 (white)
inline constexpr float general_darker_state_below = 0.8f;  // relative luminance

// Red flashes.
inline constexpr float saturated_red_share = 0.8f;     // R / (R + G + B), linear
inline constexpr float red_measure_scale = 320.0f;     // red measure = max(0, R - G - B) x 320
inline constexpr float red_transition_change = 20.0f;  // red measure units

// Area and rate.
inline constexpr double flash_area_share = 0.25;           // of the picture's area
inline constexpr int failing_transitions_per_second = 7;   // more than 3 flashes
inline constexpr int extended_transitions_per_second = 4;  // 2 flashes or more
inline constexpr int extended_flashing_seconds = 5;

// Our choice, above: how long a transition may take to build up.
inline constexpr double build_up_seconds = 1.0;

struct LinearRgb {
  float r, g, b;  // linear light, 0..1
};

// sRGB channel, 0..1, to linear light, 0..1.
double linear_from_srgb(double channel);

constexpr float relative_luminance(LinearRgb colour) {
  return luminance_weight_red * colour.r + luminance_weight_green * colour.g + luminance_weight_blue * colour.b;
}

// max(0, (R - G - B) x 320): 0 for any colour that is not mostly red, 320
// for pure red.
constexpr float red_measure(LinearRgb colour) {
  const float excess = colour.r - colour.g - colour.b;
  return (excess > 0.0f ? excess : 0.0f) * red_measure_scale;
}

// R / (R + G + B) >= 0.8; black is not red.
constexpr bool is_saturated_red(LinearRgb colour) {
  const float sum = colour.r + colour.g + colour.b;
  return sum > 0.0f && colour.r >= saturated_red_share * sum;
}

// One kind of flash (general or red) over one second, or over the show.
struct FlashSecondCount {
  int transitions = 0;     // the most picture transitions of one window ending in the second
  bool over = false;       // a window ending in it holds 7 or more
  bool extended = false;   // one of its frames fails by extended flashing
  int frames_failing = 0;  // its frames that fail
};

struct FlashSecond {
  int index = 0;   // second `index` of the sequence, from 0
  int frames = 0;  // frames_per_second, or fewer for the last
  FlashSecondCount luminance;
  FlashSecondCount red;
  int frames_failing = 0;  // by luminance or red or both
  bool fails() const { return luminance.over || luminance.extended || red.over || red.extended; }
};

struct FlashTally {
  int seconds_over = 0;       // seconds with a window of 7 transitions or more
  int extended_failures = 0;  // runs of 5 s or more at 4 transitions a second or more
  int worst_second = -1;      // the first second with the largest count; -1 before any transition
  int worst_transitions = 0;  // that count
  std::int64_t frames_failing = 0;
};

struct FlashSummary {
  std::int64_t frames = 0;
  int seconds = 0;  // seconds completed, the last partial one included after finish()
  FlashTally luminance;
  FlashTally red;
  std::int64_t frames_failing = 0;  // by luminance or red or both

  bool passes() const {
    return luminance.seconds_over == 0 && luminance.extended_failures == 0 && red.seconds_over == 0 &&
           red.extended_failures == 0;
  }
  double share_failing(std::int64_t failing) const {
    return frames > 0 ? static_cast<double>(failing) / static_cast<double>(frames) : 0.0;
  }
};

class FlashAnalyser {
 public:
  // elements >= 1, the same for every frame; frames_per_second >= 1.
  FlashAnalyser(int elements, int frames_per_second);

  // The next frame, `elements` colours (linear light), or `elements` x 3
  // bytes of sRGB, R, G, B in turn. True when the frame completed a second:
  // last_second() then holds it. A frame of the wrong size is ignored (false).
  bool add_frame(std::span<const LinearRgb> colours);
  bool add_frame_srgb(std::span<const std::uint8_t> rgb);

  // Completes the last, partial second, if frames have come since the last
  // second completed: true when it did (last_second() then holds it).
  bool finish();

  const FlashSecond& last_second() const { return last_second_; }
  const FlashSummary& summary() const { return summary_; }
  int frames_per_second() const { return frames_per_second_; }

 private:
  // The runs of one measure (see above), element by element, as arrays of
  // each field, all of 32 bits: the update is one pass of selections,
  // without branches, that the compiler can vectorise.
  struct Runs {
    std::vector<float> start;  // the value where the run started
    std::vector<float> last;   // the value at the previous frame
    // The frame the run started, modulo 2^32: only a run that has not made
    // its transition reads it, and that one is never older than
    // build_up_frames_ + 1.
    std::vector<std::uint32_t> start_frame;
    std::vector<std::int32_t> direction;  // +1 rising, -1 falling, 0 not moved yet
    std::vector<std::int32_t> counted;    // 1: the run has made its transition
    std::vector<std::int32_t> start_red;  // 1: saturated red at the start (red runs)
    std::vector<std::int32_t> last_red;   // 1: saturated red at the previous frame
  };

  // One measure's picture transitions, windows and extended runs.
  struct Measure {
    int made[2] = {0, 0};      // element transitions this frame, falling and rising
    int added_up[2] = {0, 0};  // over consecutive frames that direction won
    std::int64_t adding_since[2] = {0, 0};
    int last_direction = -1;           // of the last picture transition: 0, 1, or -1 for none or both
    std::vector<std::uint8_t> window;  // picture transitions of the last second, a ring
    int window_count = 0;
    std::int64_t streak = 0;  // frames in a row with window_count >= 4
    FlashSecondCount second;
    FlashTally tally;
  };

  void set_up(Runs& runs) const;
  // The element's value of each measure this frame, into values_.
  void measure_frame(std::span<const LinearRgb> colours);
  template <bool red>
  void update_runs(Runs& runs, Measure& measure, const std::vector<float>& values);
  // Whether the picture made a transition this frame.
  bool picture_transition(Measure& measure) const;
  // Counts the frame in the window; true when the frame fails.
  bool close_frame(Measure& measure);
  static void close_second(Measure& measure, int index, FlashSecondCount& out);
  bool end_frame();
  bool complete_second();

  int elements_;
  int frames_per_second_;
  int area_elements_;  // a quarter of the elements, rounded up
  std::int64_t build_up_frames_;
  std::int64_t extended_frames_;
  std::int64_t frame_ = 0;
  int frames_in_second_ = 0;
  int failing_in_second_ = 0;
  std::size_t window_at_ = 0;  // this frame's place in the windows' rings
  Runs luminance_runs_;
  Runs red_runs_;
  // This frame's values: relative luminance, red measure, saturated red.
  std::vector<float> luminance_values_;
  std::vector<float> red_values_;
  std::vector<std::int32_t> saturated_;
  Measure luminance_;
  Measure red_;
  float srgb_to_linear_[256];
  std::vector<LinearRgb> converted_;  // add_frame_srgb's frame, in linear light
  FlashSecond last_second_;
  FlashSummary summary_;
};

}  // namespace vexmorine
