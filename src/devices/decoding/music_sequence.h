#pragma once
// A list of tracks played as one stream: each track decoded by a
// MusicStream (music_stream.h) to 44100 Hz stereo, the next one's first
// frame right after the last one's, and the first track again after the
// last, for as long as frames are asked for.
//
// A track that cannot be opened when its turn comes is skipped, and a note
// naming it and why is kept (once per track). When a whole round of the
// list gives no frame, the stream ends.
//
// A track shorter than one analysis block (analysis_window frames, 23 ms)
// is kept in memory once it has played through: its later turns play from
// there, so a list of a few samples played over and over costs no more than
// a long one, instead of a file opened hundreds of times a second.
//
// The frames are the same whatever the block sizes asked for, so the live
// player and the offline analyser, reading the same list, see the same
// samples.
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/spectrum_analyser.h"
#include "decoding/music_stream.h"
#include "music/list_order.h"

namespace vexmorine {

// The length of the track at `path` in seconds, as a jump through a list
// counts it, so that it lands where playing on would have come: the length
// its container states where that counts the samples
// (MusicStream::duration_counts_samples: WAV, FLAC, Ogg), else the length
// of its decoded samples, read to the end (an MP3 or an AAC stream, whose
// header's length is off by its padding, or by seconds when it only comes
// from the bit rate). 0 when the track does not open, or when `stop` is set
// meanwhile.
double track_length_seconds(const std::string& path, const std::atomic<bool>* stop = nullptr);

// The length of `tracks` played once, each counted as track_length_seconds
// counts it. The count stops with the track that takes it past `enough`:
// what lies beyond is not read.
double list_length_seconds(const std::vector<std::string>& tracks,
                           double enough = std::numeric_limits<double>::infinity());

class MusicSequence {
 public:
  // Opens the first track that plays. False with the reason of the first
  // failure when none does; `tracks` must not be empty.
  bool open(const std::vector<std::string>& tracks, std::string& reason);
  void close();
  bool is_open() const { return from_memory_ || stream_.is_open(); }

  // As MusicStream::read: up to `frames` stereo frames at 44100 Hz; fewer
  // only when no track of the list plays any more.
  int read(float* stereo, int frames);

  // Moves reading to `seconds` into the list played over and over: the
  // track and the moment in it that the time falls on (place_in_list), by
  // the tracks' lengths (track_length_seconds; a track that does not open
  // counts as 0 s). The lengths are learned as far as the time needs, once.
  // False when the list has no length or the track cannot seek; reading
  // then goes on as it was.
  bool seek(double seconds);

  // Moves reading to `place`, with `opened`: the place's track, opened (by
  // anyone, anywhere) and already moved to the place, or closed when it
  // would not open. A track kept in memory plays from there instead; one
  // that did not open is skipped as when its turn comes.
  void take_place(const ListPlace& place, MusicStream&& opened);

  const std::vector<std::string>& tracks() const { return tracks_; }

  // The track being read (from 0), and how many times a track has started
  // so far: the first, each next one, and each place taken in another
  // track.
  std::size_t current_track() const { return current_; }
  std::uint64_t track_starts() const { return track_starts_; }
  // The current track's name (track_name), and its artist and title tags
  // ("" when it has none), read when it opened.
  // "" when closed.
  std::string current_name() const { return current_ < names_.size() ? names_[current_] : std::string(); }
  std::string current_artist() const { return current_ < artists_.size() ? artists_[current_] : std::string(); }
  std::string current_title() const { return current_ < titles_.size() ? titles_[current_] : std::string(); }

  // Notes on the tracks skipped so far, one line each.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  // Opens the track after the current one (wrapping); false when a whole
  // round found nothing to open.
  bool open_next();
  // Starts track `index` from its beginning: from memory when it is kept
  // there, else from its file. False with `failure`.
  bool start_track(std::size_t index, std::string& failure);
  // Track `index` has started from `opened` (its name read from its tags
  // when it is open).
  void count_start(std::size_t index, const MusicStream& opened);
  // Up to `frames` frames of the current track; fewer at its end, where a
  // short track read from its start is kept.
  int read_track(float* stereo, int frames);

  std::vector<std::string> tracks_;
  std::vector<double> lengths_;  // seconds per track, learned in order by seek
  std::vector<bool> noted_;
  std::vector<std::string> names_;             // per track: its file name until its tags are read
  std::vector<std::string> artists_, titles_;  // per track: its tags, once read
  std::uint64_t track_starts_ = 0;
  std::vector<std::string> notes_;
  std::size_t current_ = 0;
  // Tracks opened in a row that gave no frame: a whole round ends the stream.
  std::size_t silent_tracks_ = 0;
  bool ended_ = false;
  MusicStream stream_;
  // Per track: all its frames when it is shorter than one analysis block,
  // else empty.
  std::vector<std::vector<float>> kept_;
  // The current track's frames so far while they are fewer than a block,
  // and how many it gave; counted only when it was read from its start.
  std::vector<float> opening_;
  long track_frames_ = 0;
  bool from_start_ = false;
  // Playing a kept track: where in it, in frames.
  bool from_memory_ = false;
  std::size_t memory_offset_ = 0;
};

}  // namespace vexmorine
