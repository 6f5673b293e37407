#pragma once
// The triangle rasteriser: linear perspective, barycentric coverage of cell
// centres, a depth test, and flat colour lit by one point light with two-sided
// shading (the squared cosine, so winding never matters).
//
// Screen frame: projected x = 0 is column 40, growing right; projected y = 0 is
// screen row 25, growing up; screen row k is canvas row 50 - k. Columns 0..80
// and canvas rows 0..50 are visited, bounds included.
#include "render3d/vector_math.h"

namespace vexmorine {

// Position of the point light; set by every 3D scene before it draws.
extern Vec3 light_position;
// Perspective: a vertex at depth z is scaled by (z + focal_length) / focal_length.
extern float focal_length;

// Draws triangle_table[slot] in colour (r, g, b). First separates equal
// coordinates of each vertex (y == x gets +0.001, z == x gets +0.002) and
// writes the vertices back into the slot.
void draw_triangle(int slot, float r, float g, float b);

}  // namespace vexmorine
