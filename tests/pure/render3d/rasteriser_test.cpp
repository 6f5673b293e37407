/*
 * A fresh Frame with a black canvas and every depth cell at empty_depth is the starting point;
 * triangles are drawn through draw_triangle with one fixed camera; a cell counts as written when
 * its depth is no longer empty_depth. Tests that draw more than once call SetUp again to clear the
 * frame between draws. The checks cover the coverage, lit colour and depth of a worked triangle;
 * how separate_coordinates pulls equal coordinates apart; the last column and row; redraws at
 * equal depth; perspective scaling; the faces of the cube mesh; and vertices that are not finite.
 */
#include "render3d/rasteriser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "display/frame_buffers.h"
#include "render3d/triangle_mesh.h"

namespace vexmorine {
namespace {

struct Cell {
  int x, y;
};

class RasteriserTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so frame_storage must come before the references
  // that alias it.
  std::unique_ptr<Frame> frame_storage = std::make_unique<Frame>();
  Frame& frame = *frame_storage;
  // Both arrays are indexed [column][row], as the loops below use them.
  Rgb (&canvas)[canvas_columns][canvas_rows] = frame.canvas;
  float (&depth_buffer)[canvas_columns][canvas_rows] = frame.depth_buffer;
  // Every expected cell and number in these tests depends on this camera.
  const Camera camera{{70, 70, 70}, 100};
  Triangle triangle{};

  void SetUp() override {
    for (int x = 0; x < canvas_columns; ++x) {
      for (int y = 0; y < canvas_rows; ++y) {
        canvas[x][y] = {0, 0, 0};
        depth_buffer[x][y] = empty_depth;
      }
    }
  }

  void set_slot(Vec3 a, Vec3 b, Vec3 c) { triangle = {{a, b, c}}; }
  void draw(float r, float g, float b) { draw_triangle(frame, camera, triangle, r, g, b); }

  // Coverage is read from depth rather than colour, so a cell drawn in black still counts.
  std::vector<Cell> written_cells() {
    std::vector<Cell> cells;
    for (int x = 0; x < canvas_columns; ++x) {
      for (int y = 0; y < canvas_rows; ++y) {
        if (depth_buffer[x][y] != empty_depth) cells.push_back({x, y});
      }
    }
    return cells;
  }
};

TEST_F(RasteriserTest, WorkedTriangleCoversItsCellsWithLitColourAndDepth) {
  set_slot({2.5f, -3.2f, 4.1f}, {17.3f, 5.6f, -2.2f}, {-6.4f, 12.7f, 8.8f});
  draw(1, 0.5f, 0.25f);

  const std::vector<Cell> cells = written_cells();
  // The triangle covers 165 cells, all inside columns 34 to 56 and rows 12 to 28.
  EXPECT_EQ(cells.size(), 165u);
  for (const Cell& cell : cells) {
    EXPECT_GE(cell.x, 34);
    EXPECT_LE(cell.x, 56);
    EXPECT_GE(cell.y, 12);
    EXPECT_LE(cell.y, 28);
  }
  // Each channel is scaled by the same factor, about 0.5583: 1 becomes 0.5583, 0.5 becomes 0.2791,
  // and 0.25 becomes 0.1396.
  EXPECT_NEAR(canvas[45][20].r, 0.5583f, 1e-4f);
  EXPECT_NEAR(canvas[45][20].g, 0.2791f, 1e-4f);
  EXPECT_NEAR(canvas[45][20].b, 0.1396f, 1e-4f);
  EXPECT_NEAR(depth_buffer[45][20], 3.1911f, 1e-4f);
  // No vertex had equal coordinates: nothing to separate.
  EXPECT_EQ(separate_coordinates(triangle).vertex[1].y, 5.6f);
}

TEST_F(RasteriserTest, EqualCoordinatesAreSeparated) {
  struct Case {
    Vec3 before, after;
  };
  const Case cases[] = {
      {{1, 1, 1}, {1, 1.001f, 1.002f}},
      {{5, 5, 5}, {5, 5.001f, 5.002f}},
      {{9, 1, 1}, {9, 1, 1}},  // y == z but neither equals x
      {{0, 0, 0}, {0, 0.001f, 0.002f}},
  };
  // The first three cases become the triangle's three vertices.
  set_slot(cases[0].before, cases[1].before, cases[2].before);
  const Triangle separated = separate_coordinates(triangle);
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(separated.vertex[v].x, cases[v].after.x);
    EXPECT_EQ(separated.vertex[v].y, cases[v].after.y);
    EXPECT_EQ(separated.vertex[v].z, cases[v].after.z);
  }

  SetUp();
  set_slot(cases[3].before, cases[3].before, cases[3].before);
  // Even after separation, three identical vertices stay identical, so the triangle has no area.
  EXPECT_EQ(separate_coordinates(triangle).vertex[2].y, 0.001f);
  EXPECT_EQ(separate_coordinates(triangle).vertex[2].z, 0.002f);
  draw(1, 1, 1);
  // That degenerate triangle must write no cell.
  EXPECT_TRUE(written_cells().empty());
}

TEST_F(RasteriserTest, TrianglesReachTheHiddenColumnAndRow) {
  // Screen x 40 is column 80; screen y -25 is canvas row 50.
  set_slot({30, -30, 0.5f}, {45, -30, 0.5f}, {45, -15, 0.5f});
  draw(1, 1, 1);
  EXPECT_NE(depth_buffer[80][50], empty_depth);
  // Column 78 is checked too, so the run reaching column 80 is not a single stray cell.
  EXPECT_NE(depth_buffer[78][50], empty_depth);
}

TEST_F(RasteriserTest, EqualDepthRedrawsAndTheLaterColourWins) {
  const Vec3 a = {-8, -6, 3.5f}, b = {9, -4, 3.5f}, c = {1, 9, 3.5f};
  set_slot(a, b, c);
  draw(1, 0, 0);
  const size_t first = written_cells().size();
  ASSERT_GT(first, 0u);
  set_slot(a, b, c);
  // The same triangle drawn again passes the depth test on equality, so it covers the same cells
  // and its colour replaces the first.
  draw(0, 1, 0);
  EXPECT_EQ(written_cells().size(), first);
  EXPECT_EQ(canvas[40][25].r, 0.0f);
  EXPECT_GT(canvas[40][25].g, 0.0f);
}

TEST_F(RasteriserTest, DepthScalesTheProjectionAboutTheCentre) {
  // The same right triangle at z = 0.25 and at z = 50.25, measured along the
  // screen's middle row: about 1.5 times as wide.
  auto width_at = [&](float z) {
    // SetUp clears the frame, so each width is measured on a fresh frame.
    SetUp();
    set_slot({0.5f, -0.25f, z}, {10.5f, -0.25f, z}, {0.5f, 9.75f, z});
    draw(1, 1, 1);
    int columns = 0;
    for (int x = 0; x < canvas_columns; ++x) columns += depth_buffer[x][25] != empty_depth;
    return columns;
  };
  // The far triangle spans 15 columns against the near one's 10, which is 1.5 times as wide.
  EXPECT_EQ(width_at(0.25f), 10);
  EXPECT_EQ(width_at(50.25f), 15);
}

TEST(CubeMesh, HasTwoTrianglesOnEachFace) {
  const Triangle& first = unit_cube.front();
  const Triangle& last = unit_cube.back();
  const float first_expected[9] = {1, 1, 1, 1, -1, 1, -1, 1, 1};
  const float last_expected[9] = {1, -1, 1, -1, -1, -1, -1, -1, 1};
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(first.vertex[v].x, first_expected[3 * v]);
    EXPECT_EQ(first.vertex[v].y, first_expected[3 * v + 1]);
    EXPECT_EQ(first.vertex[v].z, first_expected[3 * v + 2]);
    EXPECT_EQ(last.vertex[v].x, last_expected[3 * v]);
    EXPECT_EQ(last.vertex[v].y, last_expected[3 * v + 1]);
    EXPECT_EQ(last.vertex[v].z, last_expected[3 * v + 2]);
  }

  // Every face (a coordinate fixed at +-1 across a triangle) has two triangles.
  int faces[3][2] = {};
  for (const Triangle& t : unit_cube) {
    const float v[3][3] = {{t.vertex[0].x, t.vertex[0].y, t.vertex[0].z},
                           {t.vertex[1].x, t.vertex[1].y, t.vertex[1].z},
                           {t.vertex[2].x, t.vertex[2].y, t.vertex[2].z}};
    for (int axis = 0; axis < 3; ++axis) {
      if (v[0][axis] == v[1][axis] && v[1][axis] == v[2][axis]) {
        // A face fixed at -1 counts in slot 0 and one fixed at +1 in slot 1.
        ++faces[axis][v[0][axis] > 0];
      }
    }
  }
  for (const auto& axis : faces) {
    EXPECT_EQ(axis[0], 2);
    EXPECT_EQ(axis[1], 2);
  }
}

// A vertex that a non-finite transform produced: its cell bounds are NaN,
// which must not reach a conversion to int (the sanitizer pass checks it).
TEST_F(RasteriserTest, NonFiniteVerticesKeepTheDepthBufferFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float huge = std::numeric_limits<float>::max();
  // The huge case mixes signs at float max, so later arithmetic can overflow to infinity.
  const Vec3 cases[] = {{nan, 0, 0}, {0, nan, 0}, {0, 0, nan}, {nan, nan, nan}, {huge, -huge, huge}};
  for (const Vec3& odd : cases) {
    SetUp();
    set_slot(odd, {10, 0, 1}, {0, 10, 1});
    draw(1, 1, 1);
    // Only written cells are checked, so a draw that writes nothing also passes.
    for (const Cell& cell : written_cells()) {
      EXPECT_TRUE(std::isfinite(depth_buffer[cell.x][cell.y])) << cell.x << "," << cell.y;
    }
  }
}

}  // namespace
}  // namespace vexmorine
