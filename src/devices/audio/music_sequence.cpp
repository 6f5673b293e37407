/*
 * Plays a list of tracks one after another and then from the first again, through one MusicStream
 * at a time. open() and open_next() choose the track through start_track(). read() fills the
 * caller's buffer from read_track() and moves to the next track at each track's end. seek() maps a
 * time onto the list using the lengths that the tracks' containers state. A track that ends before
 * analysis_window frames, having been read from its start, is copied into kept_ and afterwards
 * plays from memory.
 */
#include "audio/music_sequence.h"

#include <algorithm>
#include <cmath>

namespace vexmorine {

bool MusicSequence::open(const std::vector<std::string>& tracks, std::string& reason) {
  // close() comes first because it clears tracks_ and kept_, which are then refilled for the new
  // list.
  close();
  tracks_ = tracks;
  noted_.assign(tracks_.size(), false);
  kept_.assign(tracks_.size(), {});
  // Reserved here: the audio thread reads the list and should not allocate.
  opening_.reserve(2 * static_cast<std::size_t>(analysis_window));
  notes_.clear();
  for (current_ = 0; current_ < tracks_.size(); ++current_) {
    std::string failure;
    if (start_track(current_, failure)) return true;
    // At index 0 the failure replaces whatever the caller passed in; later failures only fill a
    // reason that is still empty.
    if (reason.empty() || current_ == 0) reason = failure;
    noted_[current_] = true;
    notes_.push_back("skipped " + failure);
  }
  tracks_.clear();
  return false;
}

void MusicSequence::close() {
  stream_.close();
  from_memory_ = false;
  kept_.clear();
  tracks_.clear();
  lengths_.clear();
  current_ = 0;
  silent_tracks_ = 0;
  ended_ = false;
}

bool MusicSequence::open_next() {
  for (std::size_t tried = 0; tried < tracks_.size(); ++tried) {
    // The modulo wraps past the last track, so the last try of a round is the current track
    // itself.
    current_ = (current_ + 1) % tracks_.size();
    std::string failure;
    if (start_track(current_, failure)) return true;
    if (!noted_[current_]) {
      noted_[current_] = true;
      notes_.push_back("skipped " + failure);
    }
  }
  return false;
}

bool MusicSequence::start_track(std::size_t index, std::string& failure) {
  opening_.clear();
  track_frames_ = 0;
  from_start_ = true;
  memory_offset_ = 0;
  // A kept track never opens its file again, and the stream is closed, so is_open() depends on
  // from_memory_ alone.
  from_memory_ = !kept_[index].empty();
  if (from_memory_) {
    stream_.close();
    return true;
  }
  return stream_.open(tracks_[index], failure);
}

int MusicSequence::read_track(float* stereo, int frames) {
  if (from_memory_) {
    const std::vector<float>& kept = kept_[current_];
    const auto count =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(frames), kept.size() / 2 - memory_offset_));
    std::copy_n(kept.data() + 2 * memory_offset_, 2 * count, stereo);
    memory_offset_ += static_cast<std::size_t>(count);
    return count;
  }
  const int got = stream_.read(stereo, frames);
  if (from_start_ && track_frames_ < analysis_window) {
    // Only frames up to analysis_window are copied, so opening_ never grows past the size reserved
    // in open().
    const long taken = std::min<long>(got, analysis_window - track_frames_);
    opening_.insert(opening_.end(), stereo, stereo + 2 * taken);
  }
  track_frames_ += got;
  // The track ended (a stream gives fewer frames than asked only at its
  // end), and it was fewer frames than a block: it plays from memory from
  // now on.
  if (got < frames && from_start_ && track_frames_ > 0 && track_frames_ < analysis_window) {
    kept_[current_] = opening_;
  }
  return got;
}

bool MusicSequence::seek(double seconds) {
  if (tracks_.empty()) return false;
  if (lengths_.empty()) {
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
      MusicStream other;
      std::string failure;
      const bool opened = i == current_ && stream_.is_open();
      if (!opened && !other.open(tracks_[i], failure)) {
        lengths_.push_back(0.0);
        continue;
      }
      lengths_.push_back(opened ? stream_.duration_seconds() : other.duration_seconds());
    }
  }
  double total = 0.0;
  for (const double length : lengths_) total += length;
  if (!(total > 0.0)) return false;
  // Example: the lengths are {2, 3, 5} and the time is 17 s. 17 mod 10 is 7; that passes track 0
  // (5 s left) and track 1 (2 s left), so playback lands on track 2 at 2 s. The last track takes
  // any remainder.
  double position = std::fmod(std::max(0.0, seconds), total);
  std::size_t track = 0;
  while (track + 1 < lengths_.size() && !(position < lengths_[track])) position -= lengths_[track++];
  if (!kept_[track].empty()) {
    current_ = track;
    stream_.close();
    from_memory_ = true;
    from_start_ = false;
    memory_offset_ =
        std::min(kept_[track].size() / 2, static_cast<std::size_t>(std::llround(position * analysis_rate)));
    silent_tracks_ = 0;
    ended_ = false;
    return true;
  }
  if (track != current_ || !stream_.is_open()) {
    std::string failure;
    current_ = track;
    from_memory_ = false;
    // That track no longer opens: the list goes on with the next one.
    if (!stream_.open(tracks_[track], failure)) {
      if (!open_next()) ended_ = true;
      return false;
    }
  }
  if (!stream_.seek(position)) return false;
  // Read from elsewhere than its start, a track is not kept.
  from_start_ = false;
  silent_tracks_ = 0;
  ended_ = false;
  return true;
}

int MusicSequence::read(float* stereo, int frames) {
  int produced = 0;
  while (produced < frames && !ended_ && is_open()) {
    const int got = read_track(stereo + 2 * produced, frames - produced);
    produced += got;
    if (got > 0) silent_tracks_ = 0;
    if (produced == frames) break;
    // This track has ended: the next one follows without a gap.
    if (got == 0 && ++silent_tracks_ > tracks_.size()) {
      ended_ = true;
      break;
    }
    if (!open_next()) ended_ = true;
  }
  return produced;
}

}  // namespace vexmorine
