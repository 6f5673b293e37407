#include "headless/headless_platform.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "show/show.h"

namespace vexmorine {
namespace {

// Fault 6: the headless clock reads any show_time without an overflowing
// conversion, wrapping as the live 32-bit millisecond clock does.
TEST(HeadlessClock, ReadsMillisecondsModulo32Bits) {
  struct Case {
    float show_time;
    std::uint32_t milliseconds;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 0u},
      {1.5f, 1500u},
      {4294967.0f, 4294967000u},
      {4295000.0f, 32704u},  // 4295000000 - 2^32
      {1e7f, 1410065408u},   // 1e10 mod 2^32
      {-5.0f, 0u},
      {nan, 0u},
      {infinity, 0u},
      {std::numeric_limits<float>::max(),
       static_cast<std::uint32_t>(std::fmod(std::floor(double{FLT_MAX} * 1000), 4294967296.0))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clock_reading(c.show_time), c.milliseconds) << c.show_time;
  }
}

// Frames all at time 0 and a counting sink.
class RepeatingFeed final : public FrameFeed {
 public:
  explicit RepeatingFeed(int frames) : left_(frames) {}
  bool has_next() override { return left_ > 0; }
  void next(FrameTime& time, Spectrum& spectrum) override {
    time = {};
    spectrum = {};
    --left_;
  }

 private:
  int left_;
};

class CountingSink final : public FrameSink {
 public:
  bool write_frame(const FrameTime&, const std::uint8_t*, const std::uint16_t*) override {
    ++frames;
    return true;
  }
  int frames = 0;
};

// Fault 3: a run stops at its frame limit and says so; a feed within the
// limit runs to its end.
TEST(HeadlessPlatform, StopsAtTheFrameLimit) {
  struct Case {
    int feed_frames;
    std::uint64_t limit;
    int written;
    bool limit_reached;
  };
  const Case cases[] = {{10, 3, 3, true}, {3, 3, 3, false}, {2, 3, 2, false}};
  for (const Case& c : cases) {
    RepeatingFeed feed(c.feed_frames);
    CountingSink sink;
    HeadlessPlatform platform(feed, sink, c.limit);
    Show show;
    show.run(platform);
    EXPECT_EQ(sink.frames, c.written) << c.feed_frames;
    EXPECT_EQ(platform.limit_reached(), c.limit_reached) << c.feed_frames;
  }
}

// A live feed gives frames at k / fps up to --to, reading the source for
// each; its timeline starts again after the frame at or past the lap while
// the time from the start goes on, and it ends early when told to stop.
TEST(LiveFeed, RepeatsTheTimelineAndStopsWhenTold) {
  struct Case {
    const char* name;
    double to;
    int stop_after;  // frames before stop() says true; -1: never
    std::vector<float> times;
  };
  const Case cases[] = {
      {"laps", 0.008, -1, {0.0f, 0.001f, 0.002f, 0.003f, 0.0f, 0.001f, 0.002f, 0.003f, 0.0f}},
      {"stopped", 0.008, 2, {0.0f, 0.001f}},
  };
  for (const Case& c : cases) {
    FixedSpectrum source;
    source.spectrum[5] = 0.5f;
    int frames = 0;
    LiveFeed feed(source, 1000, c.to, 0.003, [&] { return c.stop_after >= 0 && frames >= c.stop_after; });
    std::vector<FrameTime> times;
    while (feed.has_next()) {
      FrameTime time{-1, -1};
      Spectrum spectrum{};
      feed.next(time, spectrum);
      EXPECT_EQ(spectrum[5], 0.5f) << c.name;
      times.push_back(time);
      ++frames;
    }
    ASSERT_EQ(times.size(), c.times.size()) << c.name;
    for (std::size_t i = 0; i < times.size(); ++i) {
      EXPECT_NEAR(times[i].show, c.times[i], 1e-6) << c.name << " " << i;
      // The time from the start goes on across the laps.
      EXPECT_DOUBLE_EQ(times[i].elapsed, static_cast<double>(i) / 1000) << c.name << " " << i;
    }
  }
}

}  // namespace
}  // namespace vexmorine
