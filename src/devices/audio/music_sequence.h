#pragma once
// A list of tracks played as one stream: each track decoded by a
// MusicStream (music_stream.h) to 44100 Hz stereo, the next one's first
// frame right after the last one's, and the first track again after the
// last, for as long as frames are asked for. Pure: no device code.
//
// A track that cannot be opened when its turn comes is skipped, and a note
// naming it and why is kept (once per track). When a whole round of the
// list gives no frame, the stream ends.
//
// A track shorter than one analysis block (analysis_window frames, 23 ms)
// is kept in memory once it has played through: its later turns play from
// there, so a list of a few samples played over and over costs no more than
// a long one, instead of a file opened hundreds of times a second. The frames are the same whatever
// the block sizes asked for, so the live player and the offline analyser,
// reading the same list, see the same samples.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/spectrum_analyser.h"
#include "audio/music_stream.h"

namespace vexmorine {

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
  // track and the moment in it that the time falls on, by the lengths the
  // tracks' containers state (a track that does not open counts as 0 s).
  // The lengths are read once, at the first seek. False when the list has
  // no length or the track cannot seek; reading then goes on as it was.
  bool seek(double seconds);

  // Notes on the tracks skipped so far, one line each.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  // Opens the track after the current one (wrapping); false when a whole
  // round found nothing to open.
  bool open_next();
  // Starts track `index` from its beginning: from memory when it is kept
  // there, else from its file. False with `failure`.
  bool start_track(std::size_t index, std::string& failure);
  // Up to `frames` frames of the current track; fewer at its end, where a
  // short track read from its start is kept.
  int read_track(float* stereo, int frames);

  std::vector<std::string> tracks_;
  std::vector<double> lengths_;  // seconds per track, read at the first seek
  std::vector<bool> noted_;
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
