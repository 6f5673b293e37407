/*
 * Finds each track's cuts and lays the tracks end to end for the show. The constructor scans the
 * first track on the calling thread and hands the rest to one worker, which queues each result in
 * found_ under mutex_. take_found() drains that queue on the caller's side and add() appends each
 * track at the end of those already fitted. tracks_ and notes_ are touched only there, never by
 * the worker.
 */
#include "terminal_show/track_fitter.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "decoding/track_form_scan.h"

namespace vexmorine {
namespace {

std::optional<std::vector<double>> cuts_of(const std::string& track, std::string& reason,
                                           const std::atomic<bool>* stop) {
  const std::array<double, segment_count> ends = designed_ends();
  return find_track_cuts(track, ends, reason, stop);
}

}  // namespace

// expected_ counts every track, failed ones too, so completion waits for a result from each.
TrackFitter::TrackFitter(std::vector<std::string> tracks) : expected_(tracks.size()) {
  if (tracks.empty()) return;
  Found first;
  std::string reason;
  if (const std::optional<std::vector<double>> cuts = cuts_of(tracks.front(), reason, nullptr)) {
    first.cuts = *cuts;
  } else {
    first.note = "left out of the fit: " + reason;
  }
  add(first);
  taken_ = 1;
  tracks.erase(tracks.begin());
  if (!tracks.empty()) thread_ = std::thread(&TrackFitter::run, this, std::move(tracks));
}

TrackFitter::~TrackFitter() {
  // stop_ also reaches the running scan through cuts_of; without it, join would wait for every
  // remaining track.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void TrackFitter::run(std::vector<std::string> tracks) {
  for (const std::string& track : tracks) {
    if (stop_) return;
    Found found;
    std::string reason;
    if (const std::optional<std::vector<double>> cuts = cuts_of(track, reason, &stop_)) {
      found.cuts = *cuts;
    } else {
      found.note = "left out of the fit: " + reason;
    }
    // The lock is taken only after the scan, so take_found is never blocked by a long scan.
    const std::lock_guard<std::mutex> lock(mutex_);
    found_.push_back(std::move(found));
  }
}

void TrackFitter::add(const Found& found) {
  // A track left out yields no cuts, so only its note is kept.
  if (found.cuts.size() != static_cast<std::size_t>(segment_count + 1)) {
    notes_.push_back(found.note);
    return;
  }
  const double start = fitted_length(tracks_);
  tracks_.push_back(fitted_track(start, found.cuts));
  if (finale_alone(tracks_.back()))
    notes_.push_back("track " + std::to_string(tracks_.size()) + ": " + finale_alone_note(tracks_.back()));
}

bool TrackFitter::take_found() {
  if (taken_ < expected_) {
    std::vector<Found> found;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Swapping under the lock and fitting outside it keeps the worker free to push meanwhile.
      found.swap(found_);
    }
    for (const Found& one : found) add(one);
    taken_ += found.size();
  }
  return taken_ >= expected_;
}

std::vector<std::string> TrackFitter::notes() {
  take_found();
  return notes_;
}

double start_seconds(const LiveShowOptions& options, const TrackFitter* fitter) {
  // A first track that was left out leaves tracks() empty, so start falls back to options.start.
  if (fitter == nullptr || !options.start_segment || fitter->tracks().empty()) return options.start;
  return fitted_segment_start(fitter->tracks(), *options.start_segment);
}

ShowEnd run_fitted(Show& show, ShowPlatform& platform, TrackFitter& fitter) {
  show.reset(platform);
  bool complete = false;
  for (;;) {
    // Once every track is in, fit_to is no longer called; frames go on until the show ends.
    if (!complete) {
      complete = fitter.take_found();
      show.fit_to(&fitter.tracks(), complete);
    }
    if (const std::optional<ShowEnd> end = show.draw_next_frame(platform)) return *end;
  }
}

}  // namespace vexmorine
