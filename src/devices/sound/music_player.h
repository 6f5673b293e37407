#pragma once
// Live music: plays a music file (any format music_stream.h opens) through the audio device on the audio
// library's own thread and analyses what is being sent to the device.
// start_music, read_spectrum and stop_music are the show's three operations.
// Nothing here prints; failures are returned as text.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/auto_level.h"
#include "sound/device_notes.h"
#include "spectrum/spectrum.h"

namespace vexmorine {

// How long a playing device may take no music before its server is taken
// as no longer answering (a frozen server; a loaded machine is late by far
// less).
inline constexpr std::chrono::milliseconds device_silence_limit{2000};

// What the listener should be told about the audio device since the player
// was made (DeviceNotes: device_notes(), device_left_open()): there was no
// sound device, or none answered, and the music played silently; the sound server went away or
// stopped answering during the show, and the music went on silently; the
// device did not close in time.
class MusicPlayer : public DeviceNotes {
 public:
  MusicPlayer();
  ~MusicPlayer();  // stops playback if still running
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Opens the file and starts playback. When no audio device can be opened,
  // or none answers within audio_open_deadline (audio_device.h), the stream
  // plays into a silent sink in real time. Returns false, with the
  // reason in `reason`, when the file cannot be opened or is not audio;
  // the show then runs silently and read_spectrum gives zeros.
  //
  // The device is asked for 44100 Hz float stereo in buffers of 1024 frames;
  // SDL converts to whatever the hardware takes. The SDL_AUDIODRIVER
  // environment variable chooses the driver as usual (tests use "disk" and
  // "dummy"). A music already playing is stopped first. `reason` is one line.
  bool start_music(const std::string& path, std::string& reason);
  // The same for a list of tracks played back to back and over again
  // (music_sequence.h), from `start_seconds` into the list
  // (MusicSequence::seek; from its beginning when it cannot seek there):
  // false when none of them plays. A list made of rounds of the same
  // tracks (shuffle_rounds) gives the tracks of a round as `round_tracks`:
  // tracks are then numbered within their round, and list_seconds() is a
  // round's length; 0 for a list of one round.
  bool start_music(const std::vector<std::string>& tracks, std::string& reason, double start_seconds = 0,
                   std::size_t round_tracks = 0);

  // Notes on the tracks skipped while playing, one line each; read after
  // stop_music().
  std::vector<std::string> skipped_tracks() const;

  // The spectrum of the sound being heard now; the reference stays valid until
  // the next call. Never blocks on the audio thread.
  //
  // Each call also watches the device: once its server went away
  // (AudioDevice::lost) or it took nothing for device_silence_limit while
  // playing, the music goes on in the silent sink, in real time, so the
  // picture goes on with it, and a note says so after the show.
  //
  // It is the spectrum (spectrum_analyser.h) of the latest 1024 mono samples
  // at 44100 Hz handed to the device, the same samples MusicAnalyser reads
  // for the same stream position; once no track of the list plays any more
  // it falls to zero. The device plays those samples within about one buffer (1024
  // frames, 23 ms) plus its own output latency. The transform runs again only
  // when new samples were sent since the previous call. Zeros before
  // start_music, after a failed start_music and after stop_music.
  const Spectrum& read_spectrum();

  // Where the automatic level of the spectrum (auto_level.h) starts and what
  // it aims for: normally the track's gain from find_track_level(path)
  // (track_level.h) and the user's knob, the same as MusicAnalyser is given
  // for the same file; until set, no level: gain 1. Takes effect at the
  // next start_music(); the level follows the samples sent to the device.
  void set_level(const LevelStart& start);

  // Aims the automatic level at another knob (auto_level.h) while playing,
  // from the next complete level block on. Safe while the audio thread runs.
  void set_level_knob(int knob);

  // Moves the music to `seconds` into the list played over and over
  // (place_in_list, music_sequence.h), and returns at once: neither the
  // caller nor the audio thread waits on a file. A thread of the player's,
  // the mover, learns the tracks' lengths (track_length_seconds) from the
  // start of the music on, ahead of need, and makes the jump as soon as the
  // lengths known settle where it goes: it opens that track and moves it
  // there, and the audio thread takes it up at its next buffer, the music
  // playing on meanwhile. A later jump replaces one not yet made; one that
  // cannot be made (a list without length) is dropped. False when not
  // playing.
  bool seek(double seconds);

  // Moves the music to the start of the track `step` tracks on from the
  // one heard now (track_start, music_sequence.h: -1 the previous, or the
  // start of this one when it has played for more than
  // previous_restarts_after; +1 the next, the first again after the last),
  // as seek() moves it, once the mover knows the lengths that settle it.
  // False when not playing or when where the music is heard is not known
  // (held, or a jump under way).
  bool skip_tracks(int step);

  // The length of one round of the list in seconds, once the mover has
  // learned every track's of the round; nullopt until then and when not
  // playing.
  std::optional<double> list_seconds() const;

  // How many times a track has started playing since start_music (the
  // first, each next one, each skip): a change says that a new one plays.
  // The start is counted when its first samples go to the device.
  std::uint64_t track_starts() const;
  // The track playing: its number in the list from 1 (0 for none), how
  // many the list has, and its name (track_name, music_sequence.h).
  // Its artist and title tags are given too ("" when it has none).
  struct PlayingTrack {
    std::size_t number = 0;
    std::size_t count = 0;
    std::string name;
    std::string artist, title;
  };
  PlayingTrack playing_track() const;

  // Where in its track the music heard is, and the track's length, in
  // seconds, once the mover knows the lengths that settle it; nullopt
  // otherwise, as heard_seconds() is.
  struct TrackPlace {
    double seconds = 0;
    double length = 0;
  };
  std::optional<TrackPlace> track_place() const;

  // The volume of what is sent to the device, from 0 to 100 percent
  // (default 100), and the mute that silences it without losing it. The
  // picture follows the music as it is, at any volume. The percent is
  // heard as a cubic law (gain = (percent / 100)^3), so that equal steps
  // sound like equal steps. Kept across start_music(); safe at any time.
  void set_volume(int percent);
  void set_muted(bool muted);

  // Where the music being heard now is: the seconds into the list played
  // over and over (as seek() takes them, not wrapped at the list's end)
  // from which the device plays at this moment, counted on from the start
  // (start_seconds) or the last jump over the frames handed to the device
  // since: the latest buffer plays on from when it was handed, as far as it
  // goes. So a device starved of time (a loaded machine) shows as music
  // falling behind. nullopt when not playing, held, once no track plays any
  // more, and from a jump asked until the mover has made it (or dropped
  // it). Never blocks on the audio thread.
  std::optional<double> heard_seconds() const;

  // Holds or resumes the music where it is: nothing more is sent to the
  // device (which plays silence) or consumed by the silent sink, and the
  // spectrum stays that of the last samples sent. Resuming continues with
  // the next sample. Kept across start_music(); no effect when not playing.
  void set_paused(bool paused);

  // Stops analysis and playback, closes the stream and the audio device.
  // Safe to call at any time, and more than once. Waits for the device at
  // most audio_close_deadline (audio_device.h).
  void stop_music();

 private:
  // The watch of read_spectrum().
  void watch_device();

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexmorine
