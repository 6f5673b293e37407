#include "audio/music_sequence.h"

#include <algorithm>
#include <cmath>

namespace vexmorine {

bool MusicSequence::open(const std::vector<std::string>& tracks, std::string& reason) {
  close();
  tracks_ = tracks;
  noted_.assign(tracks_.size(), false);
  notes_.clear();
  for (current_ = 0; current_ < tracks_.size(); ++current_) {
    std::string failure;
    if (stream_.open(tracks_[current_], failure)) return true;
    if (reason.empty() || current_ == 0) reason = failure;
    noted_[current_] = true;
    notes_.push_back("skipped " + failure);
  }
  tracks_.clear();
  return false;
}

void MusicSequence::close() {
  stream_.close();
  tracks_.clear();
  lengths_.clear();
  current_ = 0;
  silent_tracks_ = 0;
  ended_ = false;
}

bool MusicSequence::open_next() {
  for (std::size_t tried = 0; tried < tracks_.size(); ++tried) {
    current_ = (current_ + 1) % tracks_.size();
    std::string failure;
    if (stream_.open(tracks_[current_], failure)) return true;
    if (!noted_[current_]) {
      noted_[current_] = true;
      notes_.push_back("skipped " + failure);
    }
  }
  return false;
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
  double position = std::fmod(std::max(0.0, seconds), total);
  std::size_t track = 0;
  while (track + 1 < lengths_.size() && !(position < lengths_[track])) position -= lengths_[track++];
  if (track != current_ || !stream_.is_open()) {
    std::string failure;
    current_ = track;
    // That track no longer opens: the list goes on with the next one.
    if (!stream_.open(tracks_[track], failure)) {
      if (!open_next()) ended_ = true;
      return false;
    }
  }
  if (!stream_.seek(position)) return false;
  silent_tracks_ = 0;
  ended_ = false;
  return true;
}

int MusicSequence::read(float* stereo, int frames) {
  int produced = 0;
  while (produced < frames && !ended_ && stream_.is_open()) {
    const int got = stream_.read(stereo + 2 * produced, frames - produced);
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
