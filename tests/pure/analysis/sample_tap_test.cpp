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

// The gain stored with the sample at `position`: another exact ramp.
float gain_at(std::uint64_t position) { return 0.5f * ramp(position); }

std::vector<float> gain_block(std::uint64_t start, std::size_t count) {
  std::vector<float> block(count);
  for (std::size_t i = 0; i < count; ++i) block[i] = gain_at(start + i);
  return block;
}

// The gain read with the window that ends at `end`: that of its last sample.
float gain_ending_at(std::uint64_t end) { return end == 0 ? 0.0f : gain_at(end - 1); }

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
    tap->write(ramp_block(done, count), gain_block(done, count));
  }
  std::array<float, analysis_window> window{};
  float gain = -1.0f;
  EXPECT_EQ(tap->read_latest(window, gain), total);
  EXPECT_EQ(gain, gain_ending_at(total));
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
// whole run of consecutive samples with the gain of its last one. Run under ThreadSanitizer as well.
TEST(SampleTap, ReaderSeesWholeWindowsWhileTheWriterRuns) {
  auto tap = std::make_unique<SampleTap>();
  tap->reset();
  constexpr std::uint64_t total = 1 << 21;
  std::thread writer([&tap] {
    std::uint64_t done = 0;
    std::size_t block = 1;
    while (done < total) {
      tap->write(ramp_block(done, block), gain_block(done, block));
      done += block;
      block = block % 3000 + 97;
    }
  });
  std::array<float, analysis_window> window{};
  float gain = 0.0f;
  std::uint64_t last = 0;
  int reads = 0;
  while (last < total - 3000) {
    const std::uint64_t end = tap->read_latest(window, gain);
    ASSERT_GE(end, last);
    ASSERT_TRUE(holds_ramp_ending_at(window, end));
    ASSERT_EQ(gain, gain_ending_at(end)) << "end " << end;
    last = end;
    ++reads;
  }
  writer.join();
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace vexmorine
