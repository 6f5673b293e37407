#pragma once
// A list of tracks played as one stream: each track decoded by a
// MusicStream (music_stream.h) to 44100 Hz stereo, the next one's first
// frame right after the last one's, and the first track again after the
// last, for as long as frames are asked for. Pure: no device code.
//
// A track that cannot be opened when its turn comes is skipped, and a note
// naming it and why is kept (once per track). When a whole round of the
// list gives no frame, the stream ends. The frames are the same whatever
// the block sizes asked for, so the live player and the offline analyser,
// reading the same list, see the same samples.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/music_stream.h"

namespace vexmorine {

class MusicSequence {
 public:
  // Opens the first track that plays. False with the reason of the first
  // failure when none does; `tracks` must not be empty.
  bool open(const std::vector<std::string>& tracks, std::string& reason);
  void close();
  bool is_open() const { return stream_.is_open(); }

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

  std::vector<std::string> tracks_;
  std::vector<double> lengths_;  // seconds per track, read at the first seek
  std::vector<bool> noted_;
  std::vector<std::string> notes_;
  std::size_t current_ = 0;
  // Tracks opened in a row that gave no frame: a whole round ends the stream.
  std::size_t silent_tracks_ = 0;
  bool ended_ = false;
  MusicStream stream_;
};

}  // namespace vexmorine
