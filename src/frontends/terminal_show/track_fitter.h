#pragma once
// The live show's --fit: the first track's cuts are found before the show
// starts, each later track's on a thread of its own while the ones before
// it play, and handed to the show between frames. The player plays the
// tracks back to back, so a track starts where the one before it ends; a
// track that cannot be decoded is left out, as the player leaves it out.
//
// run_fitted() is the live show's frame loop under --fit: before each frame
// step it hands the show the tracks found so far (Show::fit_to), saying
// whether more are to come. The platform only answers the show's questions.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "show/fitted_timeline.h"
#include "show/show.h"
#include "show/show_platform.h"
#include "terminal_show/live_show.h"

namespace vexmorine {

class TrackFitter {
 public:
  // Finds the first track's cuts now; the others' on a thread.
  explicit TrackFitter(std::vector<std::string> tracks);
  // Stops the thread (the scan under way ends at once) and waits for it.
  ~TrackFitter();
  TrackFitter(const TrackFitter&) = delete;
  TrackFitter& operator=(const TrackFitter&) = delete;

  // The tracks found so far, back to back from 0; take_found() adds to it.
  const std::vector<FittedTrack>& tracks() const { return tracks_; }
  // Moves the tracks found since the last call into tracks(); true once
  // every track is in.
  bool take_found();
  // Notes on the tracks left out, one line each.
  std::vector<std::string> notes();

 private:
  struct Found {
    std::vector<double> cuts;  // empty: left out
    std::string note;
  };
  void add(const Found& found);
  void run(std::vector<std::string> tracks);

  std::vector<FittedTrack> tracks_;
  std::vector<std::string> notes_;
  std::size_t expected_ = 0, taken_ = 0;
  std::mutex mutex_;
  std::vector<Found> found_;  // under mutex_
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Where the live show and its music begin: --start's seconds, which count
// in the fitted show already (it spans the music from 0), or for s:N under
// --fit, the segment's fitted start in the first track (fitted_segment_start).
// `fitter` is nullptr without --fit.
double start_seconds(const LiveShowOptions& options, const TrackFitter* fitter);

// Show::run() fitted to `fitter`'s tracks: resets `show` on `platform`,
// then, before each frame step, hands it the tracks found so far, until the
// show ends; returns how.
ShowEnd run_fitted(Show& show, ShowPlatform& platform, TrackFitter& fitter);

}  // namespace vexmorine
