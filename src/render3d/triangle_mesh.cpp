#include "render3d/triangle_mesh.h"

namespace vexmorine {

Triangle triangle_table[triangle_table_size];

namespace {

// Two triangles per face; the winding is mixed, which the two-sided shading
// of the rasteriser makes harmless.
constexpr Triangle cube_triangles[12] = {
    {{{1, 1, 1}, {1, -1, 1}, {-1, 1, 1}}},        // z = +1
    {{{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}}},      // z = +1
    {{{1, 1, -1}, {1, -1, -1}, {-1, 1, -1}}},     // z = -1
    {{{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}}},   // z = -1
    {{{1, 1, 1}, {1, -1, -1}, {1, 1, -1}}},       // x = +1
    {{{1, 1, 1}, {1, -1, -1}, {1, -1, 1}}},       // x = +1
    {{{-1, 1, 1}, {-1, -1, -1}, {-1, 1, -1}}},    // x = -1
    {{{-1, 1, 1}, {-1, -1, -1}, {-1, -1, 1}}},    // x = -1
    {{{1, 1, 1}, {-1, 1, -1}, {1, 1, -1}}},       // y = +1
    {{{1, 1, 1}, {-1, 1, -1}, {-1, 1, 1}}},       // y = +1
    {{{1, -1, 1}, {-1, -1, -1}, {1, -1, -1}}},    // y = -1
    {{{1, -1, 1}, {-1, -1, -1}, {-1, -1, 1}}},    // y = -1
};

}  // namespace

void build_cube_mesh() {
  for (int i = 0; i < 12; ++i) {
    triangle_table[cube_first_slot + i] = cube_triangles[i];
  }
}

}  // namespace vexmorine
