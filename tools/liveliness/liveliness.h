#pragma once
// Liveliness of a rendered show, per segment of the timeline: how much of
// the picture is lit, how much of it is solid colour, how bright it looks,
// and how far the beat level moves. Frames come from `vexmorine render
// --cells` (4000 characters, then 4000 attributes); spectra from the music,
// at the level the show gives it. Pure computation, no I/O.
//
// Per frame (the definitions of shared/tools/look_stats.py):
//   lit   share of cells that are not a blank (0 or space) on a black
//         background; a glyph drawn in black does not count either;
//   solid share of cells with a non-black background, or a full, half or
//         three-quarter block (0xDB, 0xDC, 0xDF, 0xB2) in a non-black colour;
//   lum   mean perceived brightness, 0 to 1: per cell, ink x luminance of the
//         foreground + (1 - ink) x luminance of the background, in the
//         classic console palette with Rec. 709 weights, where ink is the
//         share of the cell the glyph covers (code page 850; 0.3 for a glyph
//         not in the table).
#include <array>
#include <cstdint>
#include <deque>
#include <span>

#include "console/console_picture.h"
#include "show/timeline.h"
#include "spectrum/spectrum.h"

namespace vexmorine::liveliness {

// Share of the cell that `character` covers, 0 to 1.
double glyph_ink(std::uint8_t character);

// Perceived brightness of console colour 0 to 15, 0 to 1.
double colour_luminance(int colour);

bool is_lit_cell(std::uint8_t character, std::uint16_t attribute);
bool is_solid_cell(std::uint8_t character, std::uint16_t attribute);

struct FrameLook {
  double lit = 0.0;
  double solid = 0.0;
  double lum = 0.0;
};

// lit, solid and lum of one frame of `characters` and `attributes` (as many
// cells as the shorter holds).
FrameLook look_of_frame(std::span<const std::uint8_t> characters, std::span<const std::uint16_t> attributes);

struct SegmentLiveliness {
  int frames = 0;
  double lit_sum = 0.0;  // sums of per-frame values
  double solid_sum = 0.0;
  double lum_sum = 0.0;
  double lit_lowest = 1.0;  // darkest frame
  double beat_lowest = 0.0;
  double beat_highest = 0.0;
  std::array<double, 3> tint_sum{};  // red, green and blue factors summed

  double lit_mean() const { return frames > 0 ? lit_sum / frames : 0.0; }
  double solid_mean() const { return frames > 0 ? solid_sum / frames : 0.0; }
  double lum_mean() const { return frames > 0 ? lum_sum / frames : 0.0; }
  double beat_range() const { return frames > 0 ? beat_highest - beat_lowest : 0.0; }
  double tint_mean(int channel) const {
    return frames > 0 ? tint_sum[static_cast<std::size_t>(channel)] / frames : 0.0;
  }
};

// Follows the frames of a show in order, as the show's frame cycle does:
// which segment draws each frame, the beat level after each frame's update,
// and the tint factors of its spectrum.
class LivelinessTally {
 public:
  // One frame at `show_time` with the spectrum the show read for it.
  void add_frame(float show_time, const Spectrum& spectrum, const FrameLook& look);
  const std::array<SegmentLiveliness, segment_count>& per_segment() const { return segments_; }
  // The beat level after the last frame added.
  float beat_level() const { return beat_level_; }
  // The segment (0 to segment_count - 1) that drew the last frame added.
  int segment() const { return segment_; }

 private:
  std::array<SegmentLiveliness, segment_count> segments_{};
  int segment_ = 0;
  bool has_previous_ = false;
  float previous_time_ = 0.0f;
  float beat_level_ = 0.0f;
};

// The targets, in every segment: on average at least half of the cells lit
// and 15 per cent solid, and the beat level moving by at least 0.1.
inline constexpr double lit_target = 0.5;
inline constexpr double solid_target = 0.15;
inline constexpr double beat_range_target = 0.1;

bool meets_targets(const SegmentLiveliness& segment);

// Dark stretches: successive whole windows of dark_window_seconds whose mean
// share of lit cells is under dark_window_lit.
inline constexpr double dark_window_seconds = 10.0;
inline constexpr double dark_window_lit = 0.15;

class DarkWindowTally {
 public:
  explicit DarkWindowTally(int frames_per_window) : frames_per_window_(frames_per_window) {}
  void add_frame(double lit);
  int windows() const { return windows_; }
  int dark() const { return dark_; }
  // Mean lit share of the darkest whole window; 1 before any.
  double darkest() const { return darkest_; }

 private:
  int frames_per_window_;
  int frames_ = 0;
  double lit_sum_ = 0.0;
  int windows_ = 0;
  int dark_ = 0;
  double darkest_ = 1.0;
};

// Black frames: under black_frame_lit of the cells lit, counted by what
// the music holds at that moment (`levelled` is the spectrum the show read,
// `unlevelled` that of the same samples at gain 1):
//   - silence: the level gives the picture nothing (silence under its
//     floor), or no bin the show reads holds anything (each under
//     band_floor at gain 1, auto_level.h);
//   - a rest of the bins that light the picture: bins 4, 5 and 6, which the
//     tint multiplies the colours by, hold nothing, though others do;
//   - sound: anything else.
inline constexpr double black_frame_lit = 0.02;

enum class MusicMoment { silence, rest, sound };
MusicMoment music_moment(const Spectrum& levelled, const Spectrum& unlevelled);

struct BlackFrameTally {
  int frames = 0;
  int black = 0;
  int in_silence = 0;
  int in_rest = 0;

  void add_frame(double lit, MusicMoment moment);
  // Black frames while the bins that light the picture sound.
  int in_sound() const { return black - in_silence - in_rest; }
};

// Dark while the music plays: frames under black_frame_lit of the cells lit
// while the music is louder than loud_music_dbfs, its RMS over the block of
// analysis samples that ends at the frame (as the spectrum reads it; dBFS
// re a full-scale square wave, as the level's silence floor), and the
// longest run of such frames in a row.
inline constexpr double loud_music_dbfs = -40.0;

struct LoudDarkTally {
  int loud = 0;         // frames while the music is louder than loud_music_dbfs
  int dark = 0;         // of those, the frames under black_frame_lit
  int longest_run = 0;  // the most such dark frames in a row
  void add_frame(double lit, double music_dbfs);

 private:
  int run_ = 0;
};

// Strobing: the picture swings between lit (strobe_lit or more of the cells)
// and black (under black_frame_lit); a frame in between keeps the state
// before it, so a swing is a change from one to the other. A second holding
// failing_transitions_per_second swings or more (flash_analyser.h: more
// than 3 times lit to black and back) strobes; a strobe run is a stretch of
// frames each ending such a second, counted from the start of its first
// second, that lasts strobe_run_seconds or more.
inline constexpr double strobe_lit = 0.20;
inline constexpr double strobe_run_seconds = 4.0;

class StrobeTally {
 public:
  explicit StrobeTally(double fps) : fps_(fps) {}
  void add_frame(double lit);
  // Call once after the last frame: closes a run still open.
  void finish();
  int runs() const { return runs_; }
  double longest_run_seconds() const { return longest_; }
  // The most swings in one second, and the frames that end a second
  // holding failing_transitions_per_second or more.
  int most_swings() const { return most_swings_; }
  int strobing_frames() const { return strobing_frames_; }

 private:
  void end_run();
  double fps_;
  int frame_ = 0;
  int state_ = 0;           // 1 lit, -1 black, 0 neither yet
  std::deque<int> swings_;  // frame indices of the swings within the last second
  int run_frames_ = 0;
  int runs_ = 0;
  double longest_ = 0.0;
  int most_swings_ = 0;
  int strobing_frames_ = 0;
};

}  // namespace vexmorine::liveliness
