#include "terminal_show/terminal_platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/auto_level.h"
#include "show/timeline.h"
#include "sound/audio_capture.h"
#include "sound/music_player.h"
#include "terminal/terminal.h"
#include "terminal_show/show_notes.h"

namespace vexmorine {
namespace {

// While paused, each frame (the same picture) waits this long first, so a
// held show spares the processor and still answers keys at once.
constexpr std::int64_t paused_frame_nanoseconds = 20'000'000;

}  // namespace

ShowSteering::ShowSteering(int knob, double start_seconds) : knob_(knob) {
  // --start: the first run of the show begins there; the music already
  // starts at that moment.
  if (start_seconds > 0) pending_start_ = start_seconds;
}

float ShowSteering::show_time(float start, std::uint32_t now, std::optional<double> heard) {
  const bool new_run = !run_start_ || *run_start_ != start;
  if (new_run) {
    // The music goes on where it is: the show time the last run had reached
    // is where the new run's 0 lies in the music.
    if (run_start_) {
      const double reached = show_time_from_clock(clock(now) + offset_, *run_start_);
      // Fitted, the last frame came at or after the round's end: the new
      // run begins as far into its round as the music has gone past it.
      music_ahead_ += round_seconds_ > 0 ? round_seconds_ : reached;
      if (round_seconds_ > 0 && reached > round_seconds_) pending_start_ = reached - round_seconds_;
    }
    run_start_ = start;
    offset_ = 0;
    if (pending_start_) move_show_clock(*pending_start_, now);
    pending_start_.reset();
  }
  float time = show_time_from_clock(clock(now) + offset_, start);
  if (heard && !paused() && follow_anew_) {
    // The music moved by itself: it goes with the picture as it is now.
    music_ahead_ = *heard - time;
    follow_anew_ = false;
  } else if (heard && !paused()) {
    const double behind = *heard - music_ahead_ - time;  // how far the picture is behind the music
    if (std::abs(behind) >= smallest_clock_correction && std::abs(behind) < clock_correction_given_up) {
      const double step = std::clamp(behind / 2, -largest_clock_correction, largest_clock_correction);
      offset_ += static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(step * 1000)));
      time = show_time_from_clock(clock(now) + offset_, start);
    }
  }
  // Never back: a picture ahead of the music waits for it.
  if (!new_run && time < last_show_time_) time = last_show_time_;
  last_show_time_ = time;
  return last_show_time_;
}

std::optional<int> ShowSteering::jump_target(int step) const {
  if (!run_start_) return std::nullopt;
  // A jump lands on the millisecond of a start, whose float show time may
  // lie just below it (9.23 s reads 9.2299995): half a millisecond more
  // counts it in the segment that starts there.
  const int segment = segment_at(double{last_show_time_} + 0.0005) + step;
  return segment >= segment_count ? segment_count : std::max(segment, 0);
}

void ShowSteering::jump_to(int segment, std::uint32_t now) { jump_to_time(segment_start(segment), now); }

void ShowSteering::jump_to_time(double start, std::uint32_t now) {
  move_show_clock(start, now);
  last_show_time_ = static_cast<float>(start);
  // The music is asked to the same show time (music_seconds_at), which
  // replaces a move of the music not yet heard.
  follow_anew_ = false;
}

void ShowSteering::move_show_clock(double seconds, std::uint32_t now) {
  const auto target = static_cast<std::uint32_t>(std::llround(seconds * 1000));
  offset_ = static_cast<std::uint32_t>(*run_start_) + target - clock(now);
}

int ShowSteering::step_knob(int step) {
  knob_ = std::clamp(knob_ + step, lowest_level_knob, highest_level_knob);
  return knob_;
}

KeyUse ShowSteering::use_key(int key) {
  switch (key) {
    case 'q':
    case escape_key: return KeyUse::end_show;
    case ' ':
    case 'n':
    case 'p':
    case '9':
    case '0':
    case 'm':
    case 'i':
    case '?':
    case 'h':
    case arrow_right_key:
    case arrow_left_key:
    case arrow_up_key:
    case arrow_down_key: return KeyUse::steer;
    default: return KeyUse::to_show;
  }
}

bool ShowSteering::note_due(std::uint32_t now) {
  if (!note_until_ || static_cast<std::int32_t>(now - *note_until_) < 0) return false;
  note_until_.reset();
  return true;
}

TerminalPlatform::TerminalPlatform(Terminal& terminal, MusicPlayer& player, SpectrumSource& spectrum,
                                   AudioCapture* listening, const LiveShowOptions& options, bool music_plays_through)
    : terminal_(terminal),
      player_(player),
      spectrum_(spectrum),
      listening_(listening),
      steering_(options.level, options.start),
      music_plays_through_(music_plays_through) {
  // Reserved once: a new title (four times a second) does not allocate.
  title_.reserve(64);
  // Without a session bus nothing changes, and nothing is said.
  on_bus_ = media_keys_.start();
  if (on_bus_) tell_desktop();
  if (options.max_fps > 0) pacer_.emplace(options.max_fps);
}

bool spectrum_is_silent(const Spectrum& spectrum) {
  return std::all_of(spectrum.begin(), spectrum.end(), [](float bin) { return bin == 0.0f; });
}

const Spectrum& TerminalPlatform::read_spectrum() {
  const Spectrum& spectrum = spectrum_.read_spectrum();
  if (listening_ != nullptr) rest_watch_.hear(read_clock_milliseconds(), spectrum_is_silent(spectrum));
  return spectrum;
}

void TerminalPlatform::rest() {
  const std::int64_t due = frame_started_ + 1'000'000'000 / resting_frames_per_second;
  for (;;) {
    const std::int64_t now = read_monotonic_nanoseconds();
    if (now >= due || terminal_.caught_signal() != 0 || terminal_.stop_requested()) return;
    sleep_until(std::min(due, now + std::int64_t{rest_look_milliseconds} * 1'000'000));
    if (on_bus_ && media_keys_.answer()) return;
    if (!spectrum_is_silent(spectrum_.read_spectrum())) {
      rest_watch_.hear(read_clock_milliseconds(), false);
      return;
    }
  }
}

bool TerminalPlatform::music_goes_on() const {
  if (!music_plays_through_) return false;
  const std::optional<double> list = player_.list_seconds();
  if (!list) return true;
  const double reached = heard_.value_or(steering_.music_seconds_at(steering_.last_show_time()));
  return music_outlasts_show(*list) && reached < *list;
}

// Capped, each frame waits for its turn before it reads the clock,
// so the picture shows the moment it is drawn for.
float TerminalPlatform::read_show_time(float start) {
  if (pacer_) wait_for_frame(pacer_->next_start(read_monotonic_nanoseconds()));
  if (listening_ != nullptr && rest_watch_.resting(read_clock_milliseconds())) rest();
  frame_started_ = read_monotonic_nanoseconds();
  if (steering_.paused()) sleep_until(read_monotonic_nanoseconds() + paused_frame_nanoseconds);
  heard_ = player_.heard_seconds();
  if (fitted_ != nullptr) steering_.set_round_seconds(fitted_length(*fitted_));
  return steering_.show_time(start, read_clock_milliseconds(), heard_);
}

PresentResult TerminalPlatform::present_cells(const std::uint8_t* chars, const std::uint16_t* attrs) {
  if (listening_ != nullptr && listening_->faded()) return PresentResult::escape;
  // Stopped (Ctrl-Z), the show is held as a pause holds it; continued,
  // this frame redraws the whole screen.
  if (terminal_.stop_requested()) {
    const bool was_paused = steering_.paused();
    set_paused(true);
    terminal_.suspend();
    set_paused(was_paused);
  }
  watch_notes(read_clock_milliseconds());
  // Music longer than the show ends it where the music ends.
  if (music_plays_through_ && heard_ && !music_goes_on()) {
    const std::optional<double> list = player_.list_seconds();
    if (list && music_outlasts_show(*list)) return PresentResult::escape;
  }
  return terminal_.present(chars, attrs) ? PresentResult::keep_going : PresentResult::output_closed;
}

// The desktop is answered meanwhile, so that a media key acts within about
// bus_look_milliseconds even at a low frame rate.
void TerminalPlatform::wait_for_frame(std::int64_t frame_start) {
  for (;;) {
    const std::int64_t now = read_monotonic_nanoseconds();
    if (now >= frame_start || terminal_.caught_signal() != 0) return;
    sleep_until(on_bus_ ? std::min(frame_start, now + std::int64_t{bus_look_milliseconds} * 1'000'000) : frame_start);
    answer_desktop();
  }
}

int TerminalPlatform::read_key() {
  answer_desktop();
  if (desktop_ended_) return escape_key;
  for (;;) {
    const int key = terminal_.read_key();
    switch (ShowSteering::use_key(key)) {
      case KeyUse::end_show: return escape_key;
      case KeyUse::to_show: make_moves(); return key;
      case KeyUse::steer: break;
    }
    switch (key) {
      case ' ':
        set_paused(!steering_.paused());
        show_note(steering_.paused() ? "paused" : "playing");
        break;
      case arrow_right_key: ++segments_asked_; break;
      case arrow_left_key: --segments_asked_; break;
      case arrow_up_key: step_level(+1); break;
      case arrow_down_key: step_level(-1); break;
      case 'n': ++tracks_asked_; break;
      case 'p': --tracks_asked_; break;
      case '9': step_volume(-volume_step); break;
      case '0': step_volume(+volume_step); break;
      case 'm': toggle_mute(); break;
      case 'i': show_info(); break;
      case '?':
      case 'h': show_notes(key_help_lines, key_help_milliseconds); break;
      default: break;
    }
  }
}

// Paused, the frame rate would stand still: the title says "paused" in its
// place (its last word) until the show goes on.
void TerminalPlatform::set_title(const char* title) {
  title_ = title;
  if (!steering_.paused()) terminal_.set_title(title);
}

void TerminalPlatform::make_moves() {
  if (segments_asked_ != 0) jump(segments_asked_);
  segments_asked_ = 0;
  if (tracks_asked_ == 0) return;
  // A change of track under way: the player cannot tell from where the
  // next one goes until its track starts (watch_notes).
  if (track_asked_ && !player_.heard_seconds() && !steering_.paused()) return;
  skip_tracks(tracks_asked_);
  tracks_asked_ = 0;
}

void TerminalPlatform::answer_desktop() {
  if (!on_bus_) return;
  if (const std::uint32_t now = read_clock_milliseconds(); now - bus_looked_at_ >= bus_look_milliseconds) {
    bus_looked_at_ = now;
    if (listening_ != nullptr && (!players_looked_at_ || now - *players_looked_at_ >= players_look_milliseconds)) {
      players_looked_at_ = now;
      media_keys_.look_for_players();
    }
    media_keys_.answer();
    tell_desktop();
  }
  MediaCommand command{};
  while (media_keys_.next_command(command)) {
    switch (command) {
      case MediaCommand::play_pause:
      case MediaCommand::play:
      case MediaCommand::pause: {
        const bool paused = command == MediaCommand::play_pause ? !steering_.paused() : command == MediaCommand::pause;
        if (paused != steering_.paused()) {
          set_paused(paused);
          show_note(paused ? "paused" : "playing");
        }
        break;
      }
      // The show has no stopped state: Stop ends it, as q does.
      case MediaCommand::stop: desktop_ended_ = true; break;
      case MediaCommand::next: skip_tracks(+1); break;
      case MediaCommand::previous: skip_tracks(-1); break;
    }
  }
}

// Strings are made only when another track starts.
void TerminalPlatform::tell_desktop() {
  const std::optional<MusicPlayer::TrackPlace> place = player_.track_place();
  if (place) media_keys_.set_position(std::llround(place->seconds * 1e6));
  // A jump is told once the music is heard from where it went.
  if (place && seek_untold_ && player_.heard_seconds()) {
    seek_untold_ = false;
    media_keys_.seeked(std::llround(place->seconds * 1e6));
  }
  if (const std::uint64_t starts = player_.track_starts(); starts != track_told_) {
    track_told_ = starts;
    told_ = MediaState{};
    if (listening_ != nullptr) {
      told_.title = "listening to " + listening_->source_shown();
    } else {
      const MusicPlayer::PlayingTrack track = player_.playing_track();
      told_.track = track.number;
      told_.title = track.title.empty() ? track.name : track.title;
      told_.artist = track.artist;
    }
  }
  // The track's length, once the player knows it.
  if (told_.length_microseconds == 0 && place) told_.length_microseconds = std::llround(place->length * 1e6);
  told_.playing = !steering_.paused();
  told_.can_go_next = listening_ == nullptr && player_.track_starts() > 0;
  media_keys_.set_state(told_);
}

void TerminalPlatform::set_paused(bool paused) {
  steering_.set_paused(paused, read_clock_milliseconds());
  player_.set_paused(paused);
  if (title_.empty()) return;
  if (!paused) {
    terminal_.set_title(title_.c_str());
    return;
  }
  const std::size_t last_word = title_.find_last_of(' ') + 1;
  terminal_.set_title((title_.substr(0, last_word) + "paused").c_str());
}

// The picture jumps at once; the music follows as soon as the player has
// moved it (MusicPlayer::seek), and the show clock follows the music from
// then on. A music that cannot seek there plays on.
void TerminalPlatform::jump(int step) {
  if (fitted_ != nullptr && !fitted_->empty()) {
    jump_fitted(step);
    return;
  }
  const std::optional<int> segment = steering_.jump_target(step);
  if (!segment) return;
  if (*segment >= segment_count) {
    show_note("segment 17 of 17 is the last");
    return;
  }
  const double start = segment_start(*segment);
  seek_untold_ = player_.seek(steering_.music_seconds_at(start));
  steering_.jump_to(*segment, read_clock_milliseconds());
  char note[48];
  std::snprintf(note, sizeof note, "segment %d of %d, %.1f s", *segment + 1, segment_count, start);
  show_note(note);
}

void TerminalPlatform::jump_fitted(int step) {
  if (!steering_.jump_target(0)) return;  // before the first frame of a run
  const std::optional<FittedCut> cut = fitted_jump(*fitted_, steering_.last_show_time() + 0.0005, step);
  if (!cut) {
    show_note("the last track's finale is the last segment");
    return;
  }
  // In the music's current round, as a jump of the designed show goes.
  seek_untold_ = player_.seek(steering_.music_seconds_at(cut->time));
  steering_.jump_to_time(cut->time, read_clock_milliseconds());
  char note[64];
  std::snprintf(note, sizeof note, "cut: track %d, segment %d of %d, %.1f s", cut->track + 1, cut->segment + 1,
                segment_count, cut->time - (*fitted_)[static_cast<std::size_t>(cut->track)].start);
  show_note(note);
}

void TerminalPlatform::step_level(int step) {
  const int knob = steering_.step_knob(step);
  player_.set_level_knob(knob);
  if (listening_ != nullptr) listening_->set_level_knob(knob);
  char note[32];
  std::snprintf(note, sizeof note, "level %d of %d", knob, highest_level_knob);
  show_note(note);
}

// The picture goes on; it follows the music from the track's start once
// the player has moved it there.
void TerminalPlatform::skip_tracks(int step) {
  if (listening_ != nullptr) {
    show_note("listening: the tracks are the player's");
    return;
  }
  if (!player_.skip_tracks(step)) {
    show_note(player_.heard_seconds() || steering_.paused() ? "no track to go to" : "no music plays");
    return;
  }
  steering_.follow_music_anew();
  track_asked_ = true;
  if (step == 1 || step == -1) {
    show_note(step > 0 ? "next track" : "previous track");
    return;
  }
  char note[48];
  std::snprintf(note, sizeof note, "%d tracks %s", std::abs(step), step > 0 ? "on" : "back");
  show_note(note);
}

void TerminalPlatform::step_volume(int step) {
  if (listening_ != nullptr) {
    show_note("listening: the volume is the player's");
    return;
  }
  volume_ = std::clamp(volume_ + step, 0, 100);
  muted_ = false;
  player_.set_volume(volume_);
  player_.set_muted(false);
  show_note(volume_line(volume_, muted_));
}

void TerminalPlatform::toggle_mute() {
  if (listening_ != nullptr) {
    show_note("listening: the volume is the player's");
    return;
  }
  muted_ = !muted_;
  player_.set_muted(muted_);
  show_note(volume_line(volume_, muted_));
}

void TerminalPlatform::show_info() {
  const double time = steering_.last_show_time();
  // Listening, the track another player on the desktop plays, when one
  // does.
  // Before the music's first buffer has played, the player cannot name
  // the track yet: the line is shown again, with the name, once it can.
  info_waits_for_track_ = listening_ == nullptr && player_.track_starts() == 0;
  const std::string playing = listening_ == nullptr                      ? player_.playing_track().name
                              : !media_keys_.playing_elsewhere().empty() ? media_keys_.playing_elsewhere()
                                                                         : "listening to " + listening_->source_shown();
  show_note(info_line(time, segment_at(time), steering_.knob(), playing));
}

void TerminalPlatform::show_notes(std::span<const std::string_view> lines, std::uint32_t milliseconds) {
  if (lines.empty()) return;
  terminal_.show_note(lines.front());
  steering_.note_shown(read_clock_milliseconds(), milliseconds);
  notes_to_come_ = lines.subspan(1);
  notes_milliseconds_ = milliseconds;
}

void TerminalPlatform::show_note(std::string_view text) {
  terminal_.show_note(text);
  steering_.note_shown(read_clock_milliseconds());
  notes_to_come_ = {};
}

void TerminalPlatform::watch_notes(std::uint32_t now) {
  // A track that starts waits for the note of a key to go.
  const std::uint64_t starts = player_.track_starts();
  if (starts != track_starts_shown_ && (track_asked_ || info_waits_for_track_ || !steering_.note_up())) {
    track_starts_shown_ = starts;
    track_asked_ = false;
    if (info_waits_for_track_) {
      show_info();
      return;
    }
    const MusicPlayer::PlayingTrack track = player_.playing_track();
    show_note(track_line(track.number, track.count, track.name));
    return;
  }
  if (!steering_.note_due(now)) return;
  info_waits_for_track_ = false;
  if (notes_to_come_.empty()) {
    terminal_.show_note("");
    return;
  }
  show_notes(notes_to_come_, notes_milliseconds_);
}

}  // namespace vexmorine
