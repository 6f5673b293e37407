#pragma once
// The seam of the terminal front end (the live show): the terminal the
// program runs in (terminal/terminal.h), the music player or a sound source
// listened to, and the millisecond clock (process/clock.h).
//
//   read_clock      the millisecond clock, less the time the show was held
//   read_show_time  waits for the frame's turn first (at most --max-fps
//                   frames a second, by default default_max_fps); while
//                   paused, waits 20 ms (the same picture, drawn again); then
//                   the show clock's time since the run's start, moved by the
//                   jumps and following the music heard; a run's first frame
//                   is at 0, the first run's at --start
//   read_spectrum   the player's, or the source's listened to
//
// Listening, the show rests on silence: once the spectrum
// has been zero for rest_after_milliseconds, at most
// resting_frames_per_second are drawn, and the sound is looked for every
// rest_look_milliseconds, so that the first frame after it comes back is
// drawn at once.
//   present_cells   the picture on the terminal (false there: output_closed);
//                   escape once a source listened to has faded out after it
//                   went away; a stop (Ctrl-Z) holds the show as a pause does
//                   while the terminal is given back
//   read_key        answers the keys that steer the show and the desktop's
//                   media keys, and gives the first other key waiting to the
//                   show, q (and the desktop's Stop) as Esc (see below)
//   set_title       the terminal's title
//
// Keys, all those waiting read each frame: q and Esc end the show whatever
// came before them; every other key that steers it acts once. The moves
// that cost (Right and Left, n and p) are summed over the frame and made
// once, so a flood of keys (a key held down, a paste) costs a frame
// nothing: ten Right presses in a frame jump ten segments at once; n and
// p pressed while a change of track is under way wait for it and are then
// made together. Space holds the show clock and the music together and
// resumes them (the title says "paused" meanwhile);
// Right and Left jump to the start of the next and the previous segment
// (show/timeline.h), the music moved there too, the show clock following it
// once it plays from there; Up and Down step the level knob of the
// music and of the source listened to; n and p move the music to the next
// and the previous track (MusicPlayer::skip_tracks), the picture going on
// where it is and following the music from there; 9 and 0 step the volume
// down and up by volume_step percent, m mutes and unmutes it (a volume key
// unmutes too); i shows the show time, the segment, the level and what
// plays (info_line, show_notes.h; asked before the music's first buffer
// has played, the line comes again with the track's name as it starts);
// ? and h show the keys, a line at a time.
// Each is answered for 2 s by a note beside the picture
// (Terminal::show_note); so is a track that starts, with its name, once
// the note of a key is gone (at once after n and p). While
// listening, the track and volume keys answer that they are the player's.
//
// The decisions are ShowSteering's, a pure value fed with readings of the
// millisecond clock; TerminalPlatform reads the clock and the keyboard and
// applies them to the terminal and the music.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bus/media_keys.h"
#include "process/clock.h"
#include "show/fitted_timeline.h"
#include "show/show_platform.h"
#include "terminal_codec/frame_pacer.h"
#include "terminal_codec/key_reader.h"
#include "terminal_show/live_show.h"

namespace vexmorine {

class AudioCapture;
class MusicPlayer;
class Terminal;

// How long the note that answers a key stays beside the picture.
inline constexpr std::uint32_t note_milliseconds = 2000;

// The show clock follows the music heard (MusicPlayer::heard_seconds): each
// frame it moves towards the show time the music stands for by half the
// difference, at most this much, and never back: behind, the picture waits
// for the sound; ahead, it catches up. A difference under the first bound
// is left alone (the reading's own jitter), one over the second too (the
// music could not go where the picture jumped).
inline constexpr double largest_clock_correction = 0.050;
inline constexpr double smallest_clock_correction = 0.002;
inline constexpr double clock_correction_given_up = 2.0;

// What becomes of a key read during a frame.
enum class KeyUse {
  steer,     // Space, an arrow or another key of the show's: the show acts on it
  end_show,  // q or Esc, whatever came before it
  to_show,   // any other key (or none, -1), for the Show
};

// The show clock, the level knob and the note's time, as the keys steer
// them. Every `now` is a reading of read_clock_milliseconds(); arithmetic is
// modulo 2^32, as that clock's is.
//
// A jump moves the show clock by an offset: the show time read for the next
// frame is the new segment's start plus the time since the jump. The Show
// picks the segment from the show time (show/show.h), so nothing else
// changes.
class ShowSteering {
 public:
  // `knob` from lowest_level_knob to highest_level_knob; `start_seconds`
  // (--start, 0 to below 471) is where the first run begins.
  ShowSteering(int knob, double start_seconds);

  // The millisecond clock less the time held (ShowPlatform::read_clock).
  std::uint32_t clock(std::uint32_t now) const { return clock_.read(now); }

  // The show time of the frame about to start in the run whose start time
  // (Show's reading of clock()) is `start`. A start not seen before begins
  // a new run (--loop): its show time starts at 0, the first run's at
  // start_seconds. `heard`, when known, is where the music heard now is, in
  // seconds into the list (MusicPlayer::heard_seconds): the show clock
  // follows it as largest_clock_correction says. The music started at
  // start_seconds, and jumps move it with the show (jump_to); a new run
  // goes on with the music where it is.
  float show_time(float start, std::uint32_t now, std::optional<double> heard = std::nullopt);

  bool paused() const { return clock_.paused(); }
  // The show time of the frame whose show_time() was read last.
  float last_show_time() const { return last_show_time_; }
  void set_paused(bool paused, std::uint32_t now) { clock_.set_paused(paused, now); }

  // The segment that `step` segments on (+1 Right, -1 Left) from the one the
  // show is in goes to: never before the first; segment_count past the last
  // (no jump); nothing before the first frame of a run.
  std::optional<int> jump_target(int step) const;
  // The show clock reads the start of `segment` (0 to 16, rounded to the
  // millisecond) at `now`, and counts on from there.
  void jump_to(int segment, std::uint32_t now);
  // The same to `seconds` of show time (a cut of the fitted show).
  void jump_to_time(double seconds, std::uint32_t now);

  // The knob `step` steps on, within lowest_level_knob..highest_level_knob.
  int step_knob(int step);
  int knob() const { return knob_; }

  // Where in the music (its seconds into the list, as show_time's `heard`)
  // the show time `seconds` of this run lies: the music that a jump of the
  // picture to `seconds` goes with.
  double music_seconds_at(double seconds) const { return music_ahead_ + seconds; }

  // Fitted (--fit), each run of the show is one round of the music,
  // `seconds` long (fitted_length): a new run's 0 lies that far on in the
  // music from the last run's, and the run starts where the music is, so
  // that --loop stays in step with the music round after round. 0: a run
  // lasts as long as the show time it reached.
  void set_round_seconds(double seconds) { round_seconds_ = seconds; }

  // The music was moved without the picture (another track): the picture
  // goes on where it is, and follows the music from where it is heard next.
  void follow_music_anew() { follow_anew_ = true; }

  // What becomes of `key` (a key of key_reader.h, or -1).
  static KeyUse use_key(int key);

  // A note was shown at `now`; note_due says once, note_milliseconds later,
  // that it is time to take it away.
  void note_shown(std::uint32_t now, std::uint32_t milliseconds = note_milliseconds) {
    note_until_ = now + milliseconds;
  }
  bool note_due(std::uint32_t now);
  bool note_up() const { return note_until_.has_value(); }

 private:
  void move_show_clock(double seconds, std::uint32_t now);

  PausableClock clock_;
  int knob_;
  // The start time of the run under way, and what jumps add to the clock
  // for it.
  std::optional<float> run_start_;
  std::uint32_t offset_ = 0;
  std::optional<double> pending_start_;
  float last_show_time_ = 0;
  // The music's seconds into the list less the show time they go with: 0
  // from the start and after each jump, more by a run's length at each run.
  double music_ahead_ = 0;
  double round_seconds_ = 0;
  std::optional<std::uint32_t> note_until_;
  bool follow_anew_ = false;
};

inline constexpr std::uint32_t rest_after_milliseconds = 2000;
inline constexpr int resting_frames_per_second = 4;
inline constexpr std::uint32_t rest_look_milliseconds = 25;
inline constexpr std::uint32_t bus_look_milliseconds = 10;
// Listening, how often the bus is asked which other player plays what.
inline constexpr std::uint32_t players_look_milliseconds = 2000;

// Whether a show that listens may rest: fed with each spectrum read and
// the millisecond clock (modulo 2^32) when it was read.
class RestWatch {
 public:
  void hear(std::uint32_t now, bool silent) {
    if (!silent) {
      silent_since_.reset();
    } else if (!silent_since_) {
      silent_since_ = now;
    }
  }
  bool resting(std::uint32_t now) const { return silent_since_ && now - *silent_since_ >= rest_after_milliseconds; }

 private:
  std::optional<std::uint32_t> silent_since_;
};

// Whether every bin of `spectrum` is zero: the source listened to is silent.
bool spectrum_is_silent(const Spectrum& spectrum);

class TerminalPlatform final : public ShowPlatform {
 public:
  // The spectrum comes from `spectrum`: the player, or a source listened to
  // (`listening`), whose loss ends the show once the picture has faded.
  // Reads options.level, options.max_fps and options.start. With
  // `music_plays_through`, music longer than the show ends the show where
  // it ends (music_goes_on).
  TerminalPlatform(Terminal& terminal, MusicPlayer& player, SpectrumSource& spectrum, AudioCapture* listening,
                   const LiveShowOptions& options, bool music_plays_through = false);

  // Whether the music, longer than the show, has more to play than the
  // show time reached: then the show starts again, the music going on.
  // True while the list's length is not known yet.
  bool music_goes_on() const;

  std::uint32_t read_clock() override { return steering_.clock(read_clock_milliseconds()); }
  float read_show_time(float start) override;
  const Spectrum& read_spectrum() override;
  PresentResult present_cells(const std::uint8_t* chars, const std::uint16_t* attrs) override;
  int read_key() override;
  void set_title(const char* title) override;

  // Holds or resumes the show clock and the music together, so that the
  // picture and the music go on from the same moment.
  void set_paused(bool paused);

  // Fitted (show/fitted_timeline.h), Right and Left move between the cuts
  // of `tracks`, and the note names the cut; nullptr: the designed segments.
  void fit_to(const std::vector<FittedTrack>* tracks) { fitted_ = tracks; }

 private:
  // Listening on silence: waits until the next resting frame is due or
  // the sound comes back (or the desktop asks something).
  void rest();
  // The desktop's media keys (media_keys.h), looked at every
  // bus_look_milliseconds at most: what they asked done (Stop:
  // desktop_ended_), and what the show is told.
  void answer_desktop();
  void tell_desktop();
  // The frame cap: waits for the frame's turn.
  void wait_for_frame(std::int64_t frame_start);
  // The keys' moves summed over the frame, made once: the segments, and
  // the tracks (kept while a change of track is under way).
  void make_moves();
  void jump(int step);
  void jump_fitted(int step);
  void step_level(int step);
  void skip_tracks(int step);
  void step_volume(int step);
  void toggle_mute();
  void show_info();
  // Shows `lines` one after the other, each for `milliseconds`.
  void show_notes(std::span<const std::string_view> lines, std::uint32_t milliseconds);
  void show_note(std::string_view text);
  // Once a frame: the name of a track that started; the next line of a
  // series of notes.
  void watch_notes(std::uint32_t now);

  Terminal& terminal_;
  MusicPlayer& player_;
  SpectrumSource& spectrum_;
  AudioCapture* listening_;
  ShowSteering steering_;
  std::optional<FramePacer> pacer_;
  const std::vector<FittedTrack>* fitted_ = nullptr;
  RestWatch rest_watch_;
  MediaKeys media_keys_;
  bool on_bus_ = false;
  bool desktop_ended_ = false;
  std::uint32_t bus_looked_at_ = 0;
  std::optional<std::uint32_t> players_looked_at_;
  std::uint64_t track_told_ = ~std::uint64_t{0};
  bool seek_untold_ = false;  // a jump the desktop has not been told of (Seeked)
  MediaState told_;
  std::int64_t frame_started_ = 0;  // monotonic nanoseconds
  bool music_plays_through_ = false;
  std::optional<double> heard_;  // the music heard at the latest frame
  std::uint64_t track_starts_shown_ = 0;
  bool track_asked_ = false;           // n or p: the next track that starts is shown at once
  bool info_waits_for_track_ = false;  // i before the first track started: shown again then
  int segments_asked_ = 0;             // Right and Left of this frame, summed
  int tracks_asked_ = 0;               // n and p not yet made, summed
  std::string title_;                  // the last title the Show gave
  int volume_ = 100;
  bool muted_ = false;
  // The notes still to come after the one shown, and for how long each.
  std::span<const std::string_view> notes_to_come_;
  std::uint32_t notes_milliseconds_ = note_milliseconds;
};

}  // namespace vexmorine
