#pragma once
// The live show's --fit: the first track's cuts are found before the show
// starts, each later track's on a thread of its own while the ones before
// it play, and handed to the show between frames. The player plays the
// tracks back to back, so a track starts where the one before it ends; a
// track that cannot be decoded is left out, as the player leaves it out.
//
// FittingPlatform wraps the live show's platform: before each frame it
// gives the show the tracks found so far (Show::fit_to), saying whether
// more are to come, and passes everything else on.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "show/fitted_timeline.h"
#include "show/show.h"
#include "show/show_platform.h"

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

class FittingPlatform final : public ShowPlatform {
 public:
  FittingPlatform(ShowPlatform& platform, Show& show, TrackFitter& fitter)
      : platform_(platform), show_(show), fitter_(fitter) {}

  std::uint32_t read_clock() override { return platform_.read_clock(); }
  float read_show_time(float start) override;
  const Spectrum& read_spectrum() override { return platform_.read_spectrum(); }
  PresentResult present_cells(const std::uint8_t* chars, const std::uint16_t* attrs) override {
    return platform_.present_cells(chars, attrs);
  }
  int read_key() override { return platform_.read_key(); }
  void set_title(const char* title) override { platform_.set_title(title); }

 private:
  ShowPlatform& platform_;
  Show& show_;
  TrackFitter& fitter_;
  bool complete_ = false;
};

}  // namespace vexmorine
