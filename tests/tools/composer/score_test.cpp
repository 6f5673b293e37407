/*
 * Checks the composer's score against the show's timeline. Section ends must equal the segment end
 * times, each section's tempo must stay between 112 and 132 beats a minute, and position_at must
 * map times to a section, bar, step and step index, with 16 steps a bar. It also checks the final
 * cadence and how chords are voiced within a note range.
 */
#include "composer/score.h"

#include <gtest/gtest.h>

#include "show/timeline.h"

namespace vexmorine::composer {
namespace {

TEST(Score, SectionsEndWhereTheShowChangesItsScene) {
  // The counts are compared before show_segments is indexed by section.
  ASSERT_EQ(static_cast<int>(section_count), segment_count);
  for (int i = 0; i < segment_count; ++i) {
    EXPECT_EQ(sections()[static_cast<std::size_t>(i)].end_seconds, show_segments[i].end_time) << "section " << i + 1;
  }
  EXPECT_EQ(show_end_seconds(), 471.0);
}

TEST(Score, EveryTempoStaysNearOneHundredAndTwentyBeatsAMinute) {
  double start = 0.0;
  for (const Section& section : sections()) {
    // The formula assumes four beats a bar. For section 2, 6 bars over 12 s gives 60·4·6/12 = 120.
    const double beats_per_minute = 60.0 * 4.0 * section.bars / (section.end_seconds - start);
    EXPECT_GE(beats_per_minute, 112.0) << "section ending at " << section.end_seconds;
    EXPECT_LE(beats_per_minute, 132.0) << "section ending at " << section.end_seconds;
    start = section.end_seconds;
  }
}

TEST(Score, EverySceneChangeFallsOnADownbeat) {
  double start = 0.0;
  for (std::size_t i = 0; i < section_count; ++i) {
    // A section's start time must be its own first step.
    const ScorePosition first = position_at(start);
    EXPECT_EQ(first.section, i);
    EXPECT_EQ(first.bar, 0);
    EXPECT_EQ(first.step, 0);
    const double end = sections()[i].end_seconds;
    // One microsecond before the end still lies in the section, on step 15 of its last bar.
    const ScorePosition last = position_at(end - 1e-6);
    EXPECT_EQ(last.section, i);
    EXPECT_EQ(last.bar, sections()[i].bars - 1);
    EXPECT_EQ(last.step, 15);
    start = end;
  }
  // The show's end maps to one past the last section.
  EXPECT_EQ(position_at(471.0).section, section_count);
}

TEST(Score, PositionsWithinASection) {
  // Section 2 runs 9.23 s to 21.23 s in 6 bars: 2 s a bar, 0.125 s a step.
  struct Case {
    double seconds;
    int bar;
    int step;
    std::size_t step_index;
  };
  // At 12.23 s, 3 s in, bar 1 covers 2 s and the remaining 1 s is 8 steps, so step_index = 16·1 +
  // 8 = 24.
  const Case cases[] = {{9.23, 0, 0, 0}, {9.36, 0, 1, 1}, {11.23, 1, 0, 16}, {12.23, 1, 8, 24}, {21.2, 5, 15, 95}};
  for (const Case& c : cases) {
    const ScorePosition position = position_at(c.seconds);
    EXPECT_EQ(position.section, 1u) << c.seconds;
    EXPECT_EQ(position.bar, c.bar) << c.seconds;
    EXPECT_EQ(position.step, c.step) << c.seconds;
    EXPECT_EQ(position.step_index, c.step_index) << c.seconds;
  }
}

TEST(Score, TheLastSectionCadencesOnTheTonic) {
  const int bars = sections().back().bars;
  // The second-to-last bar and the last bar of the last section.
  const Chord dominant = chord_at(section_count - 1, bars - 2);
  const Chord tonic = chord_at(section_count - 1, bars - 1);
  EXPECT_EQ(dominant.pitch_classes[0], 0);  // C
  EXPECT_EQ(tonic.pitch_classes[0], 5);     // F
}

TEST(Score, VoicesChordsWithinARange) {
  const Chord f_major{{5, 9, 0}};
  int notes[8] = {};
  // F3 A3 C4: 175, 220 and 262 Hz, inside the band the show reads.
  ASSERT_EQ(voice_chord(f_major, 52, 61, notes, 8), 3);
  EXPECT_EQ(notes[0], 53);
  EXPECT_EQ(notes[1], 57);
  EXPECT_EQ(notes[2], 60);
  // A limit of 2 stops after C4 and F4, before A4.
  ASSERT_EQ(voice_chord(f_major, 60, 72, notes, 2), 2);
  EXPECT_EQ(notes[0], 60);
  EXPECT_EQ(notes[1], 65);
  // root_note gives the lowest note at or above 50 with the chord's first pitch class: F gives 53,
  // D gives 50 and C gives 60, because 48 lies below 50.
  EXPECT_EQ(root_note(f_major, 50), 53);
  EXPECT_EQ(root_note(Chord{{2, 5, 9}}, 50), 50);
  EXPECT_EQ(root_note(Chord{{0, 4, 7}}, 50), 60);
}

}  // namespace
}  // namespace vexmorine::composer
