#include "effects/cube_overlay.h"

#include <ostream>
#include <string>

#include "effects/scenes.h"
#include "effects_fixture.h"
#include "render3d/rasteriser.h"
#include "render3d/triangle_mesh.h"

namespace vexmorine::testing {
namespace {

// The first triangle drawn comes from cube slot 1: (1,1,1), (1,-1,1), (-1,1,1).
constexpr Vec3 first_slot[3] = {{1, 1, 1}, {1, -1, 1}, {-1, 1, 1}};

struct OverlayMoment {
  float beat;
  float bin3;
  Vec3 expected[3];
};

void PrintTo(const OverlayMoment& moment, std::ostream* out) {
  *out << "beat " << moment.beat << " bin 3 " << moment.bin3;
}

std::string overlay_case_name(const ::testing::TestParamInfo<OverlayMoment>& info) {
  return info.param.beat == 0.0f ? "quiet" : "beat_and_bin3";
}

class CubeOverlayFirstTriangle : public EffectTest, public ::testing::WithParamInterface<OverlayMoment> {};

TEST_P(CubeOverlayFirstTriangle, AtTimeZero) {
  const OverlayMoment& moment = GetParam();
  source.spectrum[3] = moment.bin3;
  const CubeTurns turns = cube_overlay_turns(0.0f, moment.beat, source.spectrum);
  for (int corner = 0; corner < 3; ++corner) {
    SCOPED_TRACE(::testing::Message() << "vertex " << corner);
    expect_vertex_near(turned_cube_vertex(turns, first_slot[corner]), moment.expected[corner], four_places);
  }
}

const OverlayMoment overlay_moments[] = {
    {0.0f, 0.0f, {{10, -10.9373f, 5.4198f}, {-10, -10.9373f, 5.4198f}, {10, 6.6143f, 15.0084f}}},
    {0.5f, 0.25f, {{10.1795f, -17.3397f, -11.6949f}, {-16.2309f, -17.6247f, 2.5322f}, {22.8016f, -3.9590f, 12.0041f}}},
};
INSTANTIATE_TEST_SUITE_P(WorkedValues, CubeOverlayFirstTriangle, ::testing::ValuesIn(overlay_moments),
                         overlay_case_name);

using CubeOverlay = EffectTest;

// At 12.5 s with beat level 0.2, bin 3 at 0.5 and bin 4 at 0.3: the cube
// covers 833 cells in (0.5, 1, 1) scaled by the light, and nothing else.
TEST_F(CubeOverlay, WorkedCellsAtTwelveAndAHalfSeconds) {
  source.spectrum[3] = 0.5f;
  source.spectrum[4] = 0.3f;
  beat_level = 0.2f;
  cube_overlay(frame, at(12.5f));
  expect_worked_frame(frame, {833, {233.0578f, 466.1155f, 466.1155f}},
                      {
                          {44, 24, {0.3239f, 0.6477f, 0.6477f}, 12.6457f},
                          {41, 26, {0.3201f, 0.6403f, 0.6403f}, 13.7298f},
                          {48, 21, {0.3293f, 0.6587f, 0.6587f}, 11.0539f},
                          {29, 24, {0.0f, 0.0f, 0.0f}, empty_depth},
                      });
}

// One read of the spectrum per call: a source that changes between reads
// would otherwise mix two spectra in one cube.
TEST_F(CubeOverlay, ReadsTheSpectrumOnce) {
  struct CountingSource final : SpectrumSource {
    Spectrum spectrum{};
    int reads = 0;
    const Spectrum& read_spectrum() override {
      ++reads;
      return spectrum;
    }
  } counting;
  cube_overlay(frame, Moment{1.0f, 0.0f, counting});
  EXPECT_EQ(counting.reads, 1);
}

// The cube is drawn in (bin 3, 1, 1), scaled per cell by its lighting.
TEST_F(CubeOverlay, ColourFollowsBinThree) {
  source.spectrum[3] = 0.25f;
  cube_overlay(frame, at(0.0f));
  int drawn = 0;
  for (int x = 0; x < canvas_columns; ++x) {
    for (int y = 0; y < canvas_rows; ++y) {
      if (depth_buffer[x][y] == empty_depth) continue;
      ++drawn;
      const Rgb c = canvas[x][y];
      EXPECT_EQ(c.g, c.b);
      EXPECT_NEAR(c.r, 0.25 * c.g, 1e-6);
    }
  }
  EXPECT_GT(drawn, 100);
}

// Nothing of the background is touched: cells outside the cube keep theirs.
TEST_F(CubeOverlay, DrawsOverWhatIsThere) {
  const Rgb marker{0.1f, 0.2f, 0.3f};
  canvas[0][0] = marker;
  depth_buffer[0][0] = background_depth;
  cube_overlay(frame, at(0.0f));
  expect_colour_near(canvas[0][0], marker, 0.0);
  EXPECT_EQ(depth_buffer[0][0], background_depth);
  EXPECT_GT(depth_buffer[40][25], background_depth);
}

}  // namespace
}  // namespace vexmorine::testing
