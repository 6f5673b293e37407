/*
 * Plays a list of tracks as one endless stereo stream and measures track lengths for jumps through
 * it. read pulls frames through read_track and moves on with open_next when a track ends, stopping
 * once a whole round of tracks gives nothing. A track read from its start that ends within
 * analysis_window frames is copied into kept_ and replays from memory on later turns. seek learns
 * lengths_ in order as far as it needs, then hands the place to take_place.
 */
#include "decoding/music_sequence.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace vexmorine {

double track_length_seconds(const std::string& path, const std::atomic<bool>* stop) {
  MusicStream stream;
  std::string failure;
  if (!stream.open(path, failure, stop)) return 0.0;
  // A stated length that counts the samples is taken as it is; otherwise the samples are decoded
  // and counted.
  if (stream.duration_counts_samples()) return stream.duration_seconds();
  // Counted at the stream's own rates: no resampling, and a chained stream
  // whose rate changes is counted piece by piece.
  std::vector<float> stereo(2 * 8192);
  double seconds = 0.0;
  int rate = 0;
  // Each block is divided by the rate it came at; a read of 0 frames ends the loop.
  while (const int frames = stream.read_unconverted(stereo.data(), 8192, rate)) {
    seconds += static_cast<double>(frames) / rate;
  }
  return stop != nullptr && stop->load() ? 0.0 : seconds;
}

double list_length_seconds(const std::vector<std::string>& tracks, double enough) {
  double seconds = 0.0;
  for (const std::string& track : tracks) {
    // Checked before adding, so the track that passes `enough` is still counted: with tracks of 6
    // s and enough at 10, two tracks are read and 12 is returned.
    if (seconds > enough) break;
    seconds += track_length_seconds(track);
  }
  return seconds;
}

bool MusicSequence::open(const std::vector<std::string>& tracks, std::string& reason) {
  close();
  tracks_ = tracks;
  noted_.assign(tracks_.size(), false);
  names_.clear();
  for (const std::string& track : tracks_) names_.push_back(track_name(std::nullopt, std::nullopt, track));
  artists_.assign(tracks_.size(), std::string());
  titles_.assign(tracks_.size(), std::string());
  kept_.assign(tracks_.size(), {});
  // Reserved here: the audio thread reads the list and should not allocate.
  opening_.reserve(2 * static_cast<std::size_t>(analysis_window));
  notes_.clear();
  for (current_ = 0; current_ < tracks_.size(); ++current_) {
    std::string failure;
    if (start_track(current_, failure)) return true;
    // Only the first failure becomes the reason; each failure is marked in noted_ so that
    // open_next does not note it a second time.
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
  names_.clear();
  lengths_.clear();
  current_ = 0;
  silent_tracks_ = 0;
  ended_ = false;
}

bool MusicSequence::open_next() {
  // Tries at most one round: with 3 tracks and current_ at 1, it tries 2, then 0, then 1 itself.
  for (std::size_t tried = 0; tried < tracks_.size(); ++tried) {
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
  from_memory_ = !kept_[index].empty();
  if (from_memory_) {
    stream_.close();
    count_start(index, stream_);
    return true;
  }
  if (!stream_.open(tracks_[index], failure)) return false;
  count_start(index, stream_);
  return true;
}

void MusicSequence::count_start(std::size_t index, const MusicStream& opened) {
  // Each start is counted, whether from memory or from a file, but tags are read only from an open
  // stream.
  ++track_starts_;
  if (!opened.is_open()) return;
  const std::optional<std::string> artist = opened.tag("artist"), title = opened.tag("title");
  names_[index] = track_name(artist, title, tracks_[index]);
  artists_[index] = artist.value_or("");
  titles_[index] = title.value_or("");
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
    // Only the first analysis_window frames are captured, so a longer track is never kept.
    const long taken = std::min<long>(got, analysis_window - track_frames_);
    opening_.insert(opening_.end(), stereo, stereo + 2 * taken);
  }
  track_frames_ += got;
  // The track ended (a stream gives fewer frames than asked only at its
  // end), and it was fewer frames than a block: it plays from memory from
  // now on.
  if (got < frames && from_start_ && track_frames_ > 0 && track_frames_ < analysis_window) {
    // A 300-frame track read in 1024-frame blocks gives 300 on its first read and is kept; a track
    // of exactly analysis_window frames is not.
    kept_[current_] = opening_;
  }
  return got;
}

bool MusicSequence::seek(double seconds) {
  if (tracks_.empty()) return false;
  std::optional<ListPlace> place;
  // place_in_list fails until the known lengths reach the time, so each missing length is measured
  // in list order, once.
  while (!(place = place_in_list(lengths_, tracks_.size(), seconds)) && lengths_.size() < tracks_.size()) {
    lengths_.push_back(track_length_seconds(tracks_[lengths_.size()]));
  }
  if (!place) return false;
  if (!kept_[place->track].empty() || (place->track == current_ && stream_.is_open())) {
    take_place(*place, std::move(stream_));
    return from_memory_ || stream_.seek(place->seconds);
  }
  MusicStream opened;
  std::string failure;
  // A track that will not open still goes to take_place, which skips it; a track that opens but
  // cannot seek leaves reading as it was.
  if (opened.open(tracks_[place->track], failure) && !opened.seek(place->seconds)) return false;
  take_place(*place, std::move(opened));
  return is_open() && current_ == place->track;
}

void MusicSequence::take_place(const ListPlace& place, MusicStream&& opened) {
  silent_tracks_ = 0;
  ended_ = false;
  if (place.track != current_ && (opened.is_open() || !kept_[place.track].empty())) {
    count_start(place.track, opened);
  }
  current_ = place.track;
  // Read from elsewhere than its start, a track is not kept.
  from_start_ = false;
  if (!kept_[place.track].empty()) {
    stream_.close();
    from_memory_ = true;
    memory_offset_ =
        std::min(kept_[place.track].size() / 2, static_cast<std::size_t>(std::llround(place.seconds * analysis_rate)));
    return;
  }
  from_memory_ = false;
  // seek passes stream_ itself, and this check avoids moving a stream onto itself.
  if (&opened != &stream_) stream_ = std::move(opened);
  // That track no longer opens: the list goes on with the next one.
  if (!stream_.is_open() && !open_next()) ended_ = true;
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
