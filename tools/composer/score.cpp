/*
 * Holds the score as data and arithmetic: a table of seventeen sections, each with an end time, a
 * bar count and the levels of its parts, plus six four-chord progressions. position_at walks the
 * section ends to turn a time in seconds into section, bar and sixteenth step. chord_at picks the
 * chord for a bar, and voice_chord and root_note turn a chord into MIDI notes within a range.
 * soundtrack.cpp calls position_at for every sample and calls the chord functions whenever the
 * step changes.
 */
#include "composer/score.h"

#include <algorithm>
#include <cmath>

namespace vexmorine::composer {

namespace {

using Kick = KickPattern;
using Bass = BassPattern;

// Ends, in seconds, are the show's scene changes; bar counts make each
// section's tempo close to 120 beats a minute.
// clang-format off
constexpr std::array<Section, section_count> the_sections = {{
  //  end     bars prog b/ch kick                     bass                    pad  stabs hats snare arp  lead swell fill   level
  {   9.23,   5,   4,   1,   Kick::four_on_the_floor, Bass::held,             1.0, 0.0,  0.0, 0.0,  0.5, 0.0, 0.3, false, 1.0},
  {  21.23,   6,   0,   1,   Kick::four_on_the_floor, Bass::eighths,          1.0, 0.0,  0.5, 0.0,  0.0, 0.0, 0.0, true,  1.0},
  {  59.52,  19,   0,   1,   Kick::four_on_the_floor, Bass::root_and_fifth,   1.0, 0.6,  0.8, 0.8,  0.0, 0.0, 0.0, true,  1.0},
  {  71.0,    6,   2,   1,   Kick::half_time,         Bass::held,             1.0, 0.0,  0.4, 0.6,  0.7, 0.0, 0.2, false, 1.0},
  {  93.22,  11,   0,   1,   Kick::four_on_the_floor, Bass::eighths,          1.0, 0.4,  0.8, 0.8,  0.0, 1.0, 0.0, false, 1.0},
  { 133.84,  20,   1,   1,   Kick::four_on_the_floor, Bass::root_and_fifth,   1.0, 0.6,  1.0, 1.0,  0.6, 1.0, 0.0, true,  1.0},
  { 153.23,  10,   3,   2,   Kick::half_time,         Bass::held,             1.0, 0.0,  0.5, 0.7,  0.8, 0.7, 0.2, false, 1.0},
  { 176.3,   12,   3,   1,   Kick::four_on_the_floor, Bass::eighths,          1.0, 0.6,  0.8, 0.8,  0.0, 0.0, 0.0, false, 1.0},
  { 206.77,  15,   5,   1,   Kick::four_on_the_floor, Bass::sixteenths,       1.0, 0.0,  1.0, 0.8,  0.8, 0.0, 0.0, true,  1.0},
  { 233.53,  13,   0,   1,   Kick::four_on_the_floor, Bass::root_and_fifth,   1.0, 0.6,  1.0, 1.0,  0.5, 1.0, 0.0, false, 1.0},
  { 259.38,  13,   2,   1,   Kick::four_on_the_floor, Bass::eighths,          1.0, 0.5,  0.8, 0.8,  0.6, 0.8, 0.0, false, 1.0},
  { 308.31,  24,   1,   1,   Kick::four_on_the_floor, Bass::root_and_fifth,   1.0, 0.6,  1.0, 1.0,  0.6, 1.0, 0.0, true,  1.0},
  { 318.46,   5,   4,   1,   Kick::none,              Bass::held,             1.0, 0.0,  0.0, 0.0,  0.4, 0.0, 0.7, false, 0.5},
  { 363.68,  23,   0,   1,   Kick::four_on_the_floor, Bass::sixteenths,       1.0, 0.7,  1.0, 1.0,  0.6, 1.0, 0.0, false, 1.0},
  { 414.45,  25,   5,   1,   Kick::half_time,         Bass::root_and_fifth,   1.0, 0.5,  0.8, 1.0,  0.8, 0.7, 0.0, false, 1.0},
  { 443.46,  15,   3,   1,   Kick::four_on_the_floor, Bass::sixteenths,       1.0, 0.6,  1.0, 1.0,  0.7, 1.0, 0.0, true,  1.0},
  { 471.0,   14,   1,   1,   Kick::four_on_the_floor, Bass::root_and_fifth,   1.0, 0.6,  1.0, 1.0,  0.6, 1.0, 0.0, false, 1.0},
}};
// clang-format on

constexpr Chord chord_f{{5, 9, 0}};
// Each chord lists its pitch classes root first, so D minor {2, 5, 9} is D, F and A.
constexpr Chord chord_d_minor{{2, 5, 9}};
constexpr Chord chord_b_flat{{10, 2, 5}};
constexpr Chord chord_c{{0, 4, 7}};
constexpr Chord chord_a_minor{{9, 0, 4}};
constexpr Chord chord_g_minor{{7, 10, 2}};

// Four chords each, in F major and its relative D minor.
constexpr std::array<std::array<Chord, 4>, 6> progressions = {{
    {chord_d_minor, chord_b_flat, chord_f, chord_c},
    {chord_f, chord_c, chord_d_minor, chord_b_flat},
    {chord_b_flat, chord_c, chord_a_minor, chord_d_minor},
    {chord_g_minor, chord_b_flat, chord_f, chord_c},
    {chord_f, chord_d_minor, chord_b_flat, chord_c},
    {chord_d_minor, chord_g_minor, chord_c, chord_f},
}};

}  // namespace

// Returns the constant table itself, so callers index it without copying.
const std::array<Section, section_count>& sections() { return the_sections; }

// The last section's end, 471 s, is taken as the end of the show.
double show_end_seconds() { return the_sections.back().end_seconds; }

// Each section's span is split evenly into its bars. Example: the first section runs 0 to 9.23 s
// over 5 bars, so one bar is 1.846 s, and 4.0 s gives bar 2, phase 0.167, step 2 and step_index
// 34.
ScorePosition position_at(double seconds) {
  double start = 0.0;
  for (std::size_t index = 0; index < section_count; ++index) {
    const Section& section = the_sections[index];
    if (seconds < section.end_seconds) {
      const double bar_seconds = (section.end_seconds - start) / section.bars;
      // A negative time is clamped to the start of the first section.
      const double bars = std::max(0.0, seconds - start) / bar_seconds;
      // Rounding just below a section's end could otherwise give bar == bars, so the bar is capped
      // at the last one.
      const int bar = std::min(static_cast<int>(bars), section.bars - 1);
      const double bar_phase = std::min(bars - bar, 1.0);
      // The step is capped at 15 for the same reason.
      const int step = std::min(static_cast<int>(bar_phase * steps_per_bar), static_cast<int>(steps_per_bar) - 1);
      return {index, bar, step, bar_phase,
              static_cast<std::size_t>(bar) * steps_per_bar + static_cast<std::size_t>(step)};
    }
    // The next section begins where this one ended.
    start = section.end_seconds;
  }
  // Past the last end, and also for NaN since every comparison fails, section_count marks the end
  // of the show and every other field is zero.
  return {section_count, 0, 0, 0.0, 0};
}

// The section is used directly as an index, so it must be below section_count.
Chord chord_at(std::size_t section, int bar) {
  const Section& plan = the_sections[section];
  // The last section has 14 bars, so bar 12 plays C and bar 13 plays F.
  if (section == section_count - 1) {
    if (bar == plan.bars - 1) {
      return chord_f;
    }
    if (bar == plan.bars - 2) {
      return chord_c;
    }
  }
  const auto& progression = progressions[static_cast<std::size_t>(plan.progression)];
  // The chord changes every bars_per_chord bars and the progression wraps. Example: section 6
  // (progression 3, two bars per chord) at bar 5 gives 5 / 2 = 2, which is F.
  return progression[static_cast<std::size_t>(bar / plan.bars_per_chord) % progression.size()];
}

// Tests each MIDI note in turn and keeps it if its pitch class is in the chord. Example: F from 52
// to 61 gives 53, 57 and 60, so the count is 3.
int voice_chord(const Chord& chord, int lowest, int highest, int* notes, int capacity) {
  int count = 0;
  for (int note = lowest; note <= highest && count < capacity; ++note) {
    for (const int pitch_class : chord.pitch_classes) {
      if (note % 12 == pitch_class) {
        notes[count++] = note;
        break;
      }
    }
  }
  return count;
}

int root_note(const Chord& chord, int lowest) {
  // The double modulo keeps the offset in 0 to 11 even when the root lies below lowest % 12.
  // Example: C with lowest 38 gives (0 - 38) % 12 = -2, then 10, so the note is 48.
  const int offset = ((chord.pitch_classes[0] - lowest) % 12 + 12) % 12;
  return lowest + offset;
}

}  // namespace vexmorine::composer
