#include "composer/soundtrack.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "composer/dsp.h"
#include "composer/instruments.h"
#include "composer/score.h"

namespace vexmorine::composer {

namespace {

// Mixed as a normal electronic track: most of the energy in the kick's sub
// and the bass (D2 to C#3, 73 to 139 Hz, with a sub-octave), then the pad's
// low mids (E3 to C#4), then stabs, arpeggios, lead, snare and hats above.
// The show reads the spectrum between about 130 and 470 Hz and brings each
// track's level there to its own (analysis/track_level.h), so what matters for
// the picture is how that band moves: the bass's harmonics, the pad, and
// the knock of the kick at 215 Hz.
constexpr int pad_lowest = 52;
constexpr int pad_highest = 61;
constexpr int pad_top_lowest = 65;
constexpr int bass_lowest = 38;
constexpr int stab_lowest = 67;
constexpr int stab_highest = 79;
constexpr int melody_lowest = 72;
constexpr int melody_highest = 96;
constexpr int arpeggio_highest = 88;

// Mix levels of the parts.
constexpr double kick_gain = 0.8;
constexpr double bass_gain = 0.7;
constexpr double pad_gain = 0.26;
constexpr double snare_gain = 1.0;
constexpr double hat_gain = 3.4;
constexpr double stab_gain = 0.28;
constexpr double arpeggio_gain = 0.22;
constexpr double lead_gain = 0.3;
constexpr double echo_gain = 0.35;
constexpr double echo_feedback = 0.42;
constexpr double reverb_gain = 0.6;

// How far the pad and the bass make room for each kick.
constexpr double pad_duck = 0.35;
constexpr double bass_duck = 0.25;

// A dotted eighth at about 120 beats a minute.
constexpr int echo_samples = 16538;

// At the end of every four-bar phrase the band takes a breath for one beat:
// the kick rests, the pad and the bass soften to this level, and a bell
// rings A4. The bell's 440 Hz lies in the highest bin the show reads, so
// the beat level dips there while the lower bins keep the picture lit.
constexpr double breath_level = 0.7;
constexpr int bell_note = 69;
constexpr double bell_gain = 0.32;
const double breath_smoothing = 1.0 - decay_factor(0.015);

// The mix goes through a look-ahead limiter that only catches the loudest
// peaks: the whole plays at about -15 dBFS RMS, as mastered music does.
constexpr double limiter_drive = 0.42;
constexpr int limiter_lookahead = 220;  // 5 ms
constexpr double limiter_ceiling = 0.93;
constexpr double limiter_release_seconds = 0.05;

// Changes of section level glide over about half a second.
const double level_smoothing = 1.0 - decay_factor(0.15);

constexpr double fade_in_seconds = 0.02;
constexpr double fade_out_seconds = 1.5;

// One note of a melodic motif: where it starts and how long it lasts, in
// sixteenths, and which note of the chord it is (0 is the lowest chord note
// from C5 up).
struct MotifNote {
  int step;
  int length;
  int tone;
};
using Motif = std::array<MotifNote, 6>;

// Four one-bar motifs; a phrase is four bars. Unused slots have length 0.
constexpr std::array<Motif, 4> motifs = {{
    {{{0, 3, 2}, {3, 3, 1}, {6, 2, 0}, {8, 4, 1}, {12, 4, 2}, {0, 0, 0}}},
    {{{0, 2, 3}, {2, 2, 2}, {4, 4, 1}, {10, 2, 2}, {12, 4, 4}, {0, 0, 0}}},
    {{{0, 6, 4}, {6, 2, 3}, {8, 2, 2}, {10, 2, 1}, {12, 4, 0}, {0, 0, 0}}},
    {{{0, 10, 0}, {10, 2, 1}, {12, 2, 2}, {14, 2, 3}, {0, 0, 0}, {0, 0, 0}}},
}};
constexpr std::array<std::array<int, 4>, 2> phrase_orders = {{{0, 1, 2, 3}, {1, 0, 2, 3}}};

// Up and down through the chord over one bar.
constexpr std::array<int, steps_per_bar> arpeggio_order = {0, 1, 2, 3, 4, 3, 2, 1, 0, 2, 4, 5, 4, 2, 1, 0};

// A small repeatable variation of velocities, -1 to 1, so that repeated hits
// are not all identical.
double wobble(std::size_t section, int bar, int step) {
  std::uint32_t hash = static_cast<std::uint32_t>(section) * 73856093u ^ static_cast<std::uint32_t>(bar) * 19349663u ^
                       static_cast<std::uint32_t>(step) * 83492791u;
  hash ^= hash >> 13;
  hash *= 0x5bd1e995u;
  hash ^= hash >> 15;
  return static_cast<double>(hash & 0xffffu) / 32768.0 - 1.0;
}

// Soft clip: unchanged up to 0.9, then bending smoothly towards 1, which it
// never reaches.
double soft_clip(double x) {
  constexpr double knee = 0.9;
  const double magnitude = x < 0.0 ? -x : x;
  if (magnitude <= knee) {
    return x;
  }
  const double over = (magnitude - knee) / (1.0 - knee);
  const double bent = knee + (1.0 - knee) * over / (1.0 + over);
  return x < 0.0 ? -bent : bent;
}

const MotifNote* motif_note_at(const Motif& motif, int step) {
  for (const MotifNote& note : motif) {
    if (note.length > 0 && note.step == step) {
      return &note;
    }
  }
  return nullptr;
}

bool motif_note_ends_at(const Motif& motif, int step) {
  for (const MotifNote& note : motif) {
    if (note.length > 0 && note.step + note.length == step) {
      return true;
    }
  }
  return false;
}

}  // namespace

struct Soundtrack::State {
  explicit State(double start_seconds)
      : frame(static_cast<long long>(start_seconds * sample_rate + 0.5)),
        echo_left(echo_samples),
        echo_right(echo_samples) {
    reverb.set(0.75, 0.35);
    reverb_high_pass.set(250.0);
  }

  void play_step(const ScorePosition& position);
  void play_final_chord();
  void next(double& left, double& right);

  long long frame;
  Kick kick;
  Snare snare;
  HiHat hats;
  Bass bass;
  Pad pad;
  Pluck stabs;
  Pluck arpeggio;
  Lead lead;
  Bell bell;
  Reverb reverb;
  OnePole reverb_high_pass;
  DelayLine echo_left;
  DelayLine echo_right;
  Limiter limiter{limiter_lookahead, limiter_ceiling, limiter_release_seconds};
  std::size_t section = section_count;
  std::size_t step_index = 0;
  bool started = false;
  bool lead_sounding = false;
  bool lead_ends_at_bar_start = false;
  double breath_target = 1.0;
  double breath = 1.0;
  double section_level = 1.0;
};

void Soundtrack::State::play_final_chord() {
  const Chord chord = chord_at(section_count - 1, sections().back().bars - 1);
  std::array<int, 6> notes{};
  int count = voice_chord(chord, pad_lowest, pad_highest, notes.data(), 5);
  notes[static_cast<std::size_t>(count++)] = root_note(chord, pad_top_lowest);
  pad.play_chord(notes.data(), count, 1.0, 0.6);
  kick.trigger(1.0);
  snare.trigger(0.7);
  hats.trigger(1.0, true);
  bass.note_on(root_note(chord, bass_lowest), 1.0);
  std::array<int, 8> high{};
  const int high_count = voice_chord(chord, stab_lowest, stab_highest, high.data(), 8);
  for (int i = 0; i < high_count; ++i) {
    stabs.play(high[static_cast<std::size_t>(i)], 0.8, 1.6, -0.5 + 0.3 * i);
  }
  lead.note_on(root_note(chord, 77), 0.9);
}

void Soundtrack::State::play_step(const ScorePosition& position) {
  const Section& plan = sections()[position.section];
  const int bar = position.bar;
  const int step = position.step;
  const bool first_step = !started;
  started = true;

  if (position.section == section_count - 1 && bar == plan.bars - 1) {
    if (step == 0 || first_step) {
      play_final_chord();
    }
    return;
  }

  const bool fill = plan.fill_at_end && bar == plan.bars - 1;
  const Chord chord = chord_at(position.section, bar);
  const bool chord_starts = first_step || (step == 0 && bar % plan.bars_per_chord == 0);
  const double human = 1.0 + 0.06 * wobble(position.section, bar, step);
  const bool breathing = plan.kick != KickPattern::none && !fill && bar % 4 == 3 && step >= 12;
  breath_target = breathing ? breath_level : 1.0;
  if (breathing && step == 12) {
    bell.strike(bell_note, human);
  }

  switch (plan.kick) {
    case KickPattern::none: break;
    case KickPattern::four_on_the_floor:
      if (step % 4 == 0 && !breathing && !(fill && step >= 12)) {
        kick.trigger((step == 0 ? 1.0 : 0.9) * human);
      }
      break;
    case KickPattern::half_time:
      if (step == 0 || step == 8 || (step == 10 && bar % 2 == 1)) {
        kick.trigger((step == 10 ? 0.75 : 1.0) * human);
      }
      break;
  }

  if (fill) {
    // A crescendo of sixteenths on the snare over the second half of the bar.
    if (step >= 8) {
      snare.trigger(std::max(plan.snare, 0.7) * (0.35 + 0.65 * (step - 8) / 7.0));
    }
  } else if (plan.snare > 0.0) {
    const bool backbeat = plan.kick == KickPattern::half_time ? step == 8 : step % 8 == 4;
    if (backbeat) {
      snare.trigger(plan.snare * human);
    }
  }

  if (plan.hats > 0.0 && !fill) {
    if (step == 14 && bar % 2 == 1) {
      hats.trigger(plan.hats * 0.8, true);
    } else if (step % 4 == 2) {
      hats.trigger(plan.hats * human, false);
    } else if (step % 2 == 0) {
      hats.trigger(plan.hats * 0.5 * human, false);
    } else if (plan.hats >= 0.8) {
      hats.trigger(plan.hats * 0.3 * human, false);
    }
  }

  const int root = root_note(chord, bass_lowest);
  const int fifth = root_note(Chord{{chord.pitch_classes[2], 0, 0}}, bass_lowest);
  const int third = root_note(Chord{{chord.pitch_classes[1], 0, 0}}, bass_lowest);
  switch (plan.bass) {
    case BassPattern::held:
      if (chord_starts) {
        bass.note_on(root, 0.9);
      }
      break;
    case BassPattern::eighths:
      // Legato eighths, breathing only before the last one of the bar.
      if (step % 2 == 0) {
        bass.note_on(step == 14 ? fifth : root, human);
      } else if (step == 13) {
        bass.note_off();
      }
      break;
    case BassPattern::root_and_fifth:
      if (step % 4 == 0) {
        bass.note_on(root, human);
      } else if (step % 4 == 2) {
        bass.note_on(bar % 2 == 0 ? fifth : third, 0.85 * human);
      } else if (step == 15) {
        bass.note_off();
      }
      break;
    case BassPattern::sixteenths: {
      // Root pulses, walking through the chord at the end of every other bar.
      const std::array<int, 4> walk = {root, third, fifth, third};
      const int note = (step >= 12 && bar % 2 == 1) ? walk[static_cast<std::size_t>(step - 12)] : root;
      bass.note_on(note, (step % 2 == 0 ? 1.0 : 0.7) * human);
      break;
    }
  }

  if (chord_starts) {
    std::array<int, 6> notes{};
    int count = voice_chord(chord, pad_lowest, pad_highest, notes.data(), 5);
    notes[static_cast<std::size_t>(count++)] = root_note(chord, pad_top_lowest);
    pad.play_chord(notes.data(), count, plan.pad, 0.5 * plan.pad);
  }

  if (plan.stabs > 0.0 && !fill && step % 4 == 2) {
    std::array<int, 8> notes{};
    const int count = voice_chord(chord, stab_lowest, stab_highest, notes.data(), 8);
    for (int i = 0; i < count; ++i) {
      stabs.play(notes[static_cast<std::size_t>(i)], 0.8 * plan.stabs * human, 0.14,
                 -0.4 + 0.8 * i / std::max(1, count - 1));
    }
  }

  // Without drums the arpeggio slows to eighths.
  const bool slow_arpeggio = plan.kick == KickPattern::none;
  if (plan.arpeggio > 0.0 && (!slow_arpeggio || step % 2 == 0)) {
    std::array<int, 8> notes{};
    const int count = voice_chord(chord, melody_lowest, arpeggio_highest, notes.data(), 8);
    const int note = notes[static_cast<std::size_t>(arpeggio_order[static_cast<std::size_t>(step)] % count)];
    arpeggio.play(note, plan.arpeggio * (step % 4 == 0 ? 1.0 : 0.7) * human, slow_arpeggio ? 0.5 : 0.22,
                  step % 4 < 2 ? -0.5 : 0.5);
  }

  if (plan.lead > 0.0 && !fill) {
    const auto& order = phrase_orders[position.section % phrase_orders.size()];
    const Motif& motif = motifs[static_cast<std::size_t>(order[static_cast<std::size_t>(bar % 4)])];
    if (const MotifNote* note = motif_note_at(motif, step)) {
      std::array<int, 12> tones{};
      const int count = voice_chord(chord, melody_lowest, melody_highest, tones.data(), 12);
      lead.note_on(tones[static_cast<std::size_t>(std::min(note->tone, count - 1))], plan.lead * human);
      lead_sounding = true;
    } else if (motif_note_ends_at(motif, step) || (step == 0 && lead_ends_at_bar_start)) {
      lead.note_off();
      lead_sounding = false;
    }
    lead_ends_at_bar_start = motif_note_ends_at(motif, static_cast<int>(steps_per_bar));
  } else if (lead_sounding) {
    lead.note_off();
    lead_sounding = false;
  }
}

void Soundtrack::State::next(double& left, double& right) {
  const double seconds = static_cast<double>(frame) / sample_rate;
  ++frame;
  const ScorePosition position = position_at(seconds);
  if (position.section < section_count && (position.section != section || position.step_index != step_index)) {
    section = position.section;
    step_index = position.step_index;
    play_step(position);
  }

  breath += breath_smoothing * (breath_target - breath);
  const double duck = kick.duck();
  const double kick_out = kick_gain * kick.next();

  double swell = 1.0;
  if (position.section < section_count) {
    const double depth = sections()[position.section].swell;
    // One breath every two bars: quietest on the downbeat of the first,
    // fullest on the downbeat of the second.
    const double phase = 0.5 * (position.bar % 2 + position.bar_phase);
    swell = 1.0 - depth * (0.5 + 0.5 * sine_turns(phase + 0.25));
  }
  const double bass_out = bass_gain * breath * swell * (1.0 - bass_duck * duck) * bass.next();
  double pad_left = 0.0;
  double pad_right = 0.0;
  pad.next(pad_left, pad_right);
  const double pad_level = pad_gain * breath * (1.0 - pad_duck * duck) * swell;
  pad_left *= pad_level;
  pad_right *= pad_level;

  const double snare_out = snare_gain * snare.next();
  const double hat_out = hat_gain * hats.next();
  double stab_left = 0.0;
  double stab_right = 0.0;
  stabs.next(stab_left, stab_right);
  double arpeggio_left = 0.0;
  double arpeggio_right = 0.0;
  arpeggio.next(arpeggio_left, arpeggio_right);
  const double lead_out = lead_gain * lead.next();
  const double bell_out = bell_gain * bell.next();

  // Ping-pong echo of the lead: it enters on the left and bounces across.
  const double echo_l = echo_left.read(echo_samples);
  const double echo_r = echo_right.read(echo_samples);
  echo_left.write(lead_out + echo_feedback * echo_r);
  echo_right.write(echo_feedback * echo_l);

  const double send = 0.3 * (pad_left + pad_right) + 0.5 * stab_gain * (stab_left + stab_right) +
                      0.4 * arpeggio_gain * (arpeggio_left + arpeggio_right) + 0.5 * lead_out + 0.35 * snare_out +
                      0.4 * bell_out;
  double reverb_left = 0.0;
  double reverb_right = 0.0;
  // Only the mids and highs go to the room, so that the low beat stays dry
  // and distinct.
  reverb.process(reverb_high_pass.high_pass(send), reverb_left, reverb_right);

  const double centre = kick_out + bass_out + snare_out + lead_out + bell_out;
  double mix_left = centre + pad_left + 0.8 * hat_out + stab_gain * stab_left + arpeggio_gain * arpeggio_left +
                    echo_gain * echo_l + reverb_gain * reverb_left;
  double mix_right = centre + pad_right + 1.0 * hat_out + stab_gain * stab_right + arpeggio_gain * arpeggio_right +
                     echo_gain * echo_r + reverb_gain * reverb_right;

  double level = 1.0;
  if (position.section < section_count) {
    level = sections()[position.section].level;
  }
  section_level += level_smoothing * (level - section_level);
  mix_left *= section_level * limiter_drive;
  mix_right *= section_level * limiter_drive;
  limiter.process(mix_left, mix_right);

  // The fades come after the limiter, which would otherwise undo them.
  double master = 1.0;
  if (seconds < fade_in_seconds) {
    master = seconds / fade_in_seconds;
  }
  const double after_end = seconds - show_end_seconds();
  if (after_end >= fade_out_seconds) {
    master = 0.0;
  } else if (after_end > 0.0) {
    // Half a cosine from 1 down to 0.
    master = 0.5 + 0.5 * sine_turns(0.25 + 0.5 * after_end / fade_out_seconds);
  }
  left = soft_clip(master * mix_left);
  right = soft_clip(master * mix_right);
}

Soundtrack::Soundtrack(double start_seconds) : state_(std::make_unique<State>(start_seconds)) {}

Soundtrack::~Soundtrack() = default;

void Soundtrack::render(std::span<float> left, std::span<float> right) {
  const std::size_t count = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < count; ++i) {
    double l = 0.0;
    double r = 0.0;
    state_->next(l, r);
    left[i] = static_cast<float>(l);
    right[i] = static_cast<float>(r);
  }
}

}  // namespace vexmorine::composer
