/*
 * Tallies how lively a rendered console show looks, frame by frame, against the music under it.
 * look_of_frame reduces a frame's characters and attributes to the share of lit cells, the share
 * of solid cells and a mean luminance, weighting each cell's palette colours by the glyph's ink.
 * LivelinessTally adds these per timeline segment, together with the beat level and spectrum tint.
 * The other tallies count dark windows, black frames classed by music_moment, dark frames under
 * loud music, and strobe swings within a one-second window. Each tally must be fed frames in show
 * order, and StrobeTally needs finish to close a run still open at the end.
 */
#include "liveliness/liveliness.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/auto_level.h"
#include "flash/flash_analyser.h"
#include "show/frame_cycle.h"
#include "show/timeline.h"

namespace vexmorine::liveliness {

namespace {

// The classic console palette, 0 to 255 per channel.
constexpr std::array<std::array<int, 3>, 16> palette = {{{0, 0, 0},
                                                         {0, 0, 128},
                                                         {0, 128, 0},
                                                         {0, 128, 128},
                                                         {128, 0, 0},
                                                         {128, 0, 128},
                                                         {128, 128, 0},
                                                         {192, 192, 192},
                                                         {128, 128, 128},
                                                         {0, 0, 255},
                                                         {0, 255, 0},
                                                         {0, 255, 255},
                                                         {255, 0, 0},
                                                         {255, 0, 255},
                                                         {255, 255, 0},
                                                         {255, 255, 255}}};

// The low four bits of an attribute are the foreground and the next four the background, so higher
// bits never change a cell's colours.
int foreground(std::uint16_t attribute) { return attribute & 0xF; }
int background(std::uint16_t attribute) { return (attribute >> 4) & 0xF; }

}  // namespace

// The share of a cell the glyph covers: 0x00 and 0x20 have none, 0xDB has all of it, and any
// character not listed counts as 0.3.
double glyph_ink(std::uint8_t character) {
  switch (character) {
    case 0x00:
    case 0x20: return 0.0;
    case 0xF9: return 0.06;
    case 0xFA: return 0.04;
    case 0xFB: return 0.12;
    case 0xFD: return 0.15;
    case 0xFE: return 0.35;
    case 0xB0: return 0.25;
    case 0xB1: return 0.5;
    case 0xB2: return 0.75;
    case 0xDB: return 1.0;
    case 0xDC:
    case 0xDF: return 0.5;
    default: return 0.3;
  }
}

// Rec. 709 weights on the 0..255 palette give a luminance from 0 to 1: colour 15 gives 1.0, and
// colour 7 (192 per channel) gives about 0.753.
double colour_luminance(int colour) {
  const auto& [red, green, blue] = palette[static_cast<std::size_t>(colour & 0xF)];
  return (0.2126 * red + 0.7152 * green + 0.0722 * blue) / 255;
}

// Palette colour 0 is black, so a cell is unlit when its background is 0 and its glyph has no ink
// or is drawn in colour 0.
bool is_lit_cell(std::uint8_t character, std::uint16_t attribute) {
  return background(attribute) != 0 || (glyph_ink(character) > 0.0 && foreground(attribute) != 0);
}

// Only the four listed characters count as solid ink, and any nonzero background makes a cell
// solid whatever its glyph.
bool is_solid_cell(std::uint8_t character, std::uint16_t attribute) {
  const bool block = character == 0xDB || character == 0xDC || character == 0xDF || character == 0xB2;
  return background(attribute) != 0 || (block && foreground(attribute) != 0);
}

FrameLook look_of_frame(std::span<const std::uint8_t> characters, std::span<const std::uint16_t> attributes) {
  // Entries past the shorter span are ignored, and empty input returns the default look without
  // dividing by zero.
  const std::size_t count = std::min(characters.size(), attributes.size());
  FrameLook look;
  if (count == 0) {
    return look;
  }
  for (std::size_t cell = 0; cell < count; ++cell) {
    const std::uint8_t character = characters[cell];
    const std::uint16_t attribute = attributes[cell];
    const double ink = glyph_ink(character);
    look.lit += is_lit_cell(character, attribute) ? 1.0 : 0.0;
    look.solid += is_solid_cell(character, attribute) ? 1.0 : 0.0;
    // The ink share takes the foreground and the rest takes the background: for ink 0.5 in colour
    // 15 on colour 0, the cell adds 0.5.
    look.lum += ink * colour_luminance(foreground(attribute)) + (1 - ink) * colour_luminance(background(attribute));
  }
  const auto cells = static_cast<double>(count);
  look.lit /= cells;
  look.solid /= cells;
  look.lum /= cells;
  return look;
}

void LivelinessTally::add_frame(float show_time, const Spectrum& spectrum, const FrameLook& look) {
  // The timeline picks the segment of a frame from the previous frame's
  // time: the frame that first reaches a segment's end still shows it.
  if (has_previous_) {
    // Clamping keeps the index inside segments_ after the last segment ends.
    segment_ = std::min(segment_after_frame(segment_, previous_time_), segment_count - 1);
  }
  has_previous_ = true;
  previous_time_ = show_time;

  // The frame cycle's update of the beat level, once per frame.
  beat_level_ = next_beat_level(beat_level_, spectrum);

  SegmentLiveliness& segment = segments_[static_cast<std::size_t>(segment_)];
  // A segment's first frame seeds its beat range with the actual level, so the range starts from a
  // real value.
  if (segment.frames == 0) {
    segment.beat_lowest = beat_level_;
    segment.beat_highest = beat_level_;
  }
  ++segment.frames;
  segment.lit_sum += look.lit;
  segment.solid_sum += look.solid;
  segment.lum_sum += look.lum;
  segment.lit_lowest = std::min(segment.lit_lowest, look.lit);
  segment.beat_lowest = std::min<double>(segment.beat_lowest, beat_level_);
  segment.beat_highest = std::max<double>(segment.beat_highest, beat_level_);
  const SpectrumTint tint = spectrum_tint(spectrum);
  segment.tint_sum[0] += tint.red;
  segment.tint_sum[1] += tint.green;
  segment.tint_sum[2] += tint.blue;
}

// A segment with no frames fails, and so does one that misses any of the three targets.
bool meets_targets(const SegmentLiveliness& segment) {
  return segment.frames > 0 && segment.lit_mean() >= lit_target && segment.solid_mean() >= solid_target &&
         segment.beat_range() >= beat_range_target;
}

// Only whole windows count: with 30 frames per window, the 30th frame closes a window, and a
// partial window at the end is dropped.
void DarkWindowTally::add_frame(double lit) {
  lit_sum_ += lit;
  if (++frames_ < frames_per_window_) return;
  const double mean = lit_sum_ / frames_;
  ++windows_;
  if (mean < dark_window_lit) ++dark_;
  darkest_ = std::min(darkest_, mean);
  frames_ = 0;
  lit_sum_ = 0.0;
}

MusicMoment music_moment(const Spectrum& levelled, const Spectrum& unlevelled) {
  const auto nothing_in = [](const Spectrum& spectrum, int first, int last, double floor) {
    return std::all_of(spectrum.begin() + first, spectrum.begin() + last + 1,
                       [floor](float bin) { return bin <= floor; });
  };
  // Silence when the level gave every level bin zero, or when every unlevelled level bin is at or
  // under band_floor; rest when only bins 4 to 6 are at the floor.
  if (nothing_in(levelled, first_level_bin, last_level_bin, 0.0) ||
      nothing_in(unlevelled, first_level_bin, last_level_bin, band_floor)) {
    return MusicMoment::silence;
  }
  return nothing_in(unlevelled, 4, 6, band_floor) ? MusicMoment::rest : MusicMoment::sound;
}

void BlackFrameTally::add_frame(double lit, MusicMoment moment) {
  ++frames;
  if (lit >= black_frame_lit) return;
  ++black;
  if (moment == MusicMoment::silence) ++in_silence;
  if (moment == MusicMoment::rest) ++in_rest;
}

// run_ counts consecutive frames that are both loud and dark, and any other frame resets it.
void LoudDarkTally::add_frame(double lit, double music_dbfs) {
  const bool dark_while_loud = music_dbfs > loud_music_dbfs && lit < black_frame_lit;
  if (music_dbfs > loud_music_dbfs) ++loud;
  if (!dark_while_loud) {
    run_ = 0;
    return;
  }
  ++dark;
  longest_run = std::max(longest_run, ++run_);
}

void StrobeTally::add_frame(double lit) {
  // Levels between black_frame_lit and strobe_lit keep the previous state, and a swing is counted
  // only on leaving a nonzero state.
  const int state = lit >= strobe_lit ? 1 : lit < black_frame_lit ? -1 : state_;
  if (state_ != 0 && state != state_) swings_.push_back(frame_);
  state_ = state;
  // The second that ends at this frame: this frame and the fps - 1 before.
  const auto window = static_cast<int>(std::lround(fps_));
  while (!swings_.empty() && swings_.front() <= frame_ - window) swings_.pop_front();
  const int swings = static_cast<int>(swings_.size());
  most_swings_ = std::max(most_swings_, swings);
  if (swings >= failing_transitions_per_second) {
    ++strobing_frames_;
    ++run_frames_;
  } else {
    end_run();
  }
  ++frame_;
}

// Closes a run that lasts to the last frame, which no later quiet frame would end.
void StrobeTally::finish() { end_run(); }

void StrobeTally::end_run() {
  if (run_frames_ == 0) return;
  // From the start of the run's first second to its last frame.
  const double seconds = (run_frames_ - 1) / fps_ + 1.0;
  longest_ = std::max(longest_, seconds);
  if (seconds >= strobe_run_seconds) ++runs_;
  run_frames_ = 0;
}

}  // namespace vexmorine::liveliness
