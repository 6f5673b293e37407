// The live show's fit: the first track before the show, the others as they
// are found, back to back, a track that cannot be decoded left out.
#include "terminal_show/track_fitter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "composer/ogg_vorbis_encoder.h"
#include "eventually.h"

namespace vexmorine {
namespace {

namespace fs = std::filesystem;

fs::path write_tone(const std::string& name, double seconds, double hz) {
  const fs::path path = fs::path(::testing::TempDir()) / ("vexmorine_fitter_" + name);
  constexpr int rate = 22050;
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<float> samples(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    samples[2 * i] = samples[2 * i + 1] =
        static_cast<float>(0.3 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
  }
  std::string reason;
  EXPECT_TRUE(composer::write_ogg_vorbis_file(path.string(), rate, 2, samples, reason)) << reason;
  return path;
}

TEST(TrackFitter, TracksFollowEachOtherAsTheyAreFound) {
  const fs::path first = write_tone("first.ogg", 20, 220);
  const fs::path not_audio = fs::path(::testing::TempDir()) / "vexmorine_fitter_notes.txt";
  std::ofstream(not_audio) << "not music\n";
  const fs::path second = write_tone("second.ogg", 18, 330);

  TrackFitter fitter({first.string(), not_audio.string(), second.string()});
  // The first track is there before the show starts.
  ASSERT_GE(fitter.tracks().size(), 1u);
  EXPECT_EQ(fitter.tracks()[0].start, 0.0);
  EXPECT_NEAR(fitter.tracks()[0].length(), 20.0, 1e-6);

  ASSERT_TRUE(testing::eventually([&fitter] { return fitter.take_found(); }));
  ASSERT_EQ(fitter.tracks().size(), 2u);
  EXPECT_EQ(fitter.tracks()[1].start, fitter.tracks()[0].length());
  EXPECT_NEAR(fitter.tracks()[1].length(), 18.0, 1e-6);
  const std::vector<std::string> notes = fitter.notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("vexmorine_fitter_notes.txt"), std::string::npos) << notes[0];
}

// Ended while a scan is under way, the fitter stops it and returns: well
// within the 2 s that scanning 10 minutes takes even on an idle machine
// (the bound is generous; the stop ends the scan at its next block).
TEST(TrackFitter, EndsWhileAScanIsUnderWay) {
  const fs::path first = write_tone("short.ogg", 5, 220);
  const fs::path long_one = write_tone("long.ogg", 600, 330);
  const auto started = std::chrono::steady_clock::now();
  auto fitter = std::make_unique<TrackFitter>(std::vector<std::string>{first.string(), long_one.string()});
  const auto first_found = std::chrono::steady_clock::now();
  // The long scan has begun on the fitter's thread and cannot end soon.
  EXPECT_FALSE(fitter->take_found());
  fitter.reset();
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_LT(ended - first_found, std::chrono::seconds(1)) << "after " << (first_found - started).count() << " ns";
}

}  // namespace
}  // namespace vexmorine
