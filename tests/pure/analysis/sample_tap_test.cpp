#include "analysis/sample_tap.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace vexmorine {
namespace {

// Sample value at a position: exact in a float below 2^24.
float ramp(std::uint64_t position) { return static_cast<float>(position % 16777216u); }

std::vector<float> ramp_block(std::uint64_t start, std::size_t count) {
  std::vector<float> block(count);
  for (std::size_t i = 0; i < count; ++i) block[i] = ramp(start + i);
  return block;
}

// The gains stored with the sample at `position`: more exact ramps, a
// different one for each bin.
LevelGains gains_at(std::uint64_t position) {
  LevelGains gains;
  gains.others = 0.5f * ramp(position);
  for (std::size_t k = 0; k < gains.bins.size(); ++k) gains.bins[k] = gains.others + static_cast<float>(k + 1);
  // Every field, so that the comparison sees one the tap would not carry.
  gains.hold_hits = position % 2 == 1;
  gains.borrow = static_cast<float>(position % 5) / 4.0f;
  return gains;
}

std::vector<LevelGains> gains_block(std::uint64_t start, std::size_t count) {
  std::vector<LevelGains> block(count);
  for (std::size_t i = 0; i < count; ++i) block[i] = gains_at(start + i);
  return block;
}

// The gains read with the window that ends at `end`: those of its last
// sample.
LevelGains gains_ending_at(std::uint64_t end) { return end == 0 ? LevelGains{} : gains_at(end - 1); }

// Window holds the samples that end at `end`, silence before position 0.
::testing::AssertionResult holds_ramp_ending_at(const std::array<float, analysis_window>& window, std::uint64_t end) {
  for (std::size_t i = 0; i < window.size(); ++i) {
    const bool before_start = end + i < window.size();
    const float expected = before_start ? 0.0f : ramp(end + i - window.size());
    if (window[i] != expected) {
      return ::testing::AssertionFailure()
             << "window[" << i << "] = " << window[i] << ", expected " << expected << " (end " << end << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

struct WriteCase {
  std::size_t total;
  std::size_t block;
};

class SampleTapWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SampleTapWrites, LatestWindowIsTheLastSamplesWritten) {
  const auto [total, block] = GetParam();
  auto tap = std::make_unique<SampleTap>();
  tap->reset();
  for (std::size_t done = 0; done < total; done += block) {
    const std::size_t count = std::min(block, total - done);
    tap->write(ramp_block(done, count), gains_block(done, count));
  }
  std::array<float, analysis_window> window{};
  LevelGains gains;
  gains.others = -1.0f;
  EXPECT_EQ(tap->read_latest(window, gains), total);
  EXPECT_TRUE(gains == gains_ending_at(total));
  EXPECT_EQ(tap->position(), total);
  EXPECT_TRUE(holds_ramp_ending_at(window, total));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SampleTapWrites,
                         ::testing::Values(WriteCase{0, 1}, WriteCase{100, 100}, WriteCase{1024, 1024},
                                           WriteCase{5000, 7}, WriteCase{40000, 1024}, WriteCase{40000, 40000}),
                         [](const ::testing::TestParamInfo<WriteCase>& param_info) {
                           return std::to_string(param_info.param.total) + "_by_" +
                                  std::to_string(param_info.param.block);
                         });

// The audio thread writes while the frame loop reads: every window read is a
// whole run of consecutive samples with the gains of its last one. Run under ThreadSanitizer as well.
TEST(SampleTap, ReaderSeesWholeWindowsWhileTheWriterRuns) {
  auto tap = std::make_unique<SampleTap>();
  tap->reset();
  constexpr std::uint64_t total = 1 << 21;
  std::thread writer([&tap] {
    std::uint64_t done = 0;
    std::size_t block = 1;
    while (done < total) {
      tap->write(ramp_block(done, block), gains_block(done, block));
      done += block;
      block = block % 3000 + 97;
    }
  });
  std::array<float, analysis_window> window{};
  LevelGains gains;
  std::uint64_t last = 0;
  int reads = 0;
  while (last < total - 3000) {
    const std::uint64_t end = tap->read_latest(window, gains);
    ASSERT_GE(end, last);
    ASSERT_TRUE(holds_ramp_ending_at(window, end));
    ASSERT_TRUE(gains == gains_ending_at(end)) << "end " << end;
    last = end;
    ++reads;
  }
  writer.join();
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace vexmorine
