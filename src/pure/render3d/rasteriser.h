#pragma once
// The triangle rasteriser: linear perspective, barycentric coverage of cell
// centres, a depth test, and flat colour lit by one point light with two-sided
// shading (the squared cosine, so winding never matters).
//
// Screen frame: projected x = 0 is column 40, growing right; projected y = 0 is
// screen row 25, growing up; screen row k is canvas row 50 - k. Columns 0..80
// and canvas rows 0..50 are visited, bounds included.
#include "display/frame_buffers.h"
#include "render3d/triangle_mesh.h"
#include "render3d/vector_math.h"

namespace vexmorine {

// Where the picture is seen from and lit from; every 3D scene picks its own.
struct Camera {
  Vec3 light_position;
  // Perspective: a vertex at depth z is scaled by (z + focal_length) / focal_length.
  float focal_length;
};

// The light of every 3D scene of the show.
inline constexpr Vec3 scene_light = {200.0f, 200.0f, 200.0f};

// Projected (0, 0) lands on column 40 and screen row 25; the cells visited
// run from 0 to 80 and 0 to 50.
inline constexpr int raster_centre_column = 40;
inline constexpr int raster_centre_row = 25;
inline constexpr int raster_last_column = canvas_columns - 1;
inline constexpr int raster_last_row = canvas_rows - 1;

// Nudges coordinates equal to x so that no vertex has y == x (+0.001) or
// z == x (+0.002); draw_triangle draws the nudged triangle.
Triangle separate_coordinates(Triangle triangle);

// Draws `triangle` in colour (r, g, b) into the frame's canvas and depth.
void draw_triangle(Frame& frame, const Camera& camera, const Triangle& triangle, float r, float g, float b);

}  // namespace vexmorine
