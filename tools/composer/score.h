#pragma once
// The score of the stand-in soundtrack. Seventeen sections end exactly where
// the show changes its scene (9.23 s ... 471 s); each is a whole number of
// bars, so every change of scene falls on a downbeat, and the tempo of each
// section (116 to 130 beats a minute) follows from its length. A section says
// which chords it cycles through and how loud each part plays. Pure data and
// arithmetic; no I/O.
#include <array>
#include <cstddef>

namespace vexmorine::composer {

enum class KickPattern { none, four_on_the_floor, half_time };
enum class BassPattern { held, eighths, root_and_fifth, sixteenths };

// Levels are 0 (the part is silent) to 1.
struct Section {
  double end_seconds;
  int bars;
  int progression;  // index into the progressions of chord_at
  int bars_per_chord;
  KickPattern kick;
  BassPattern bass;
  double pad;
  double stabs;
  double hats;
  double snare;
  double arpeggio;
  double lead;
  // 0 to 1: how deep the pad and the bass swell and ebb once every two bars.
  double swell;
  // A snare fill in the last bar leads into the next section.
  bool fill_at_end;
  // Loudness of the whole section before the final limiter, 1 for the
  // sections that play at full level.
  double level;
};

inline constexpr std::size_t section_count = 17;
inline constexpr std::size_t steps_per_bar = 16;  // sixteenth notes

// The show ends at the end of the last section; the music closes there.
const std::array<Section, section_count>& sections();
double show_end_seconds();

// A chord as three pitch classes (0 is C), root first.
struct Chord {
  std::array<int, 3> pitch_classes;
};

// Where a moment falls in the score.
struct ScorePosition {
  std::size_t section;     // section_count once the show has ended
  int bar;                 // within the section
  int step;                // sixteenth within the bar, 0 to 15
  double bar_phase;        // 0 to 1 through the bar
  std::size_t step_index;  // sixteenths since the start of the section
};

ScorePosition position_at(double seconds);

// The chord that sounds in `bar` of `section`. The last section turns to the
// dominant in its second-to-last bar and closes on the tonic.
Chord chord_at(std::size_t section, int bar);

// The notes of `chord` from `lowest` to `highest` MIDI note, ascending;
// returns how many were written (at most `capacity`).
int voice_chord(const Chord& chord, int lowest, int highest, int* notes, int capacity);

// The chord's root placed between `lowest` and `lowest` + 11.
int root_note(const Chord& chord, int lowest);

}  // namespace vexmorine::composer
