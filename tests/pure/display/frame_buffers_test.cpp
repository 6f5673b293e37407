/*
 * Tests clear_frame_buffers and resolve_frame. Frame holds the canvas and depth buffer drawn each
 * frame; DisplayState carries the afterglow and the character cells from frame to frame.
 * resolve_frame blends three quarters of the canvas with a quarter of the previous afterglow and
 * quantizes the result into cells. It then clears only the 80 x 50 shown part of the frame, so the
 * extra column 80 and row 50 keep whatever was drawn there. Both buffers live on the heap through
 * unique_ptr.
 */
#include "display/frame_buffers.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/colour_table.h"

namespace vexmorine {
namespace {

class FrameBuffersTest : public ::testing::Test {
 protected:
  std::unique_ptr<Frame> frame_storage = std::make_unique<Frame>();
  std::unique_ptr<DisplayState> display = std::make_unique<DisplayState>();
  Frame& frame = *frame_storage;
  Rgb (&canvas)[canvas_columns][canvas_rows] = frame.canvas;
  float (&depth_buffer)[canvas_columns][canvas_rows] = frame.depth_buffer;
  Rgb (&previous_frame)[canvas_columns][canvas_rows] = display->previous_frame;
  std::uint8_t (&cell_chars)[screen_cells] = display->cells.chars;
  std::uint16_t (&cell_attrs)[screen_cells] = display->cells.attrs;

  // Each test starts from a cleared frame.
  void SetUp() override { clear_frame_buffers(frame); }
  void resolve_frame(GlyphMode mode) { vexmorine::resolve_frame(frame, *display, colour_table(), mode); }
};

TEST_F(FrameBuffersTest, ClearSetsTheShownCellsAndLeavesTheBorderDepth) {
  // Column 80 and row 50 lie past the shown cells, so clearing must leave these zero depths in
  // place.
  depth_buffer[80][10] = 0;
  depth_buffer[10][50] = 0;
  canvas[3][4] = {1, 1, 1};
  depth_buffer[3][4] = 5;
  clear_frame_buffers(frame);
  EXPECT_EQ(canvas[3][4].r, 0.0f);
  EXPECT_EQ(depth_buffer[3][4], empty_depth);
  EXPECT_EQ(depth_buffer[79][49], empty_depth);
  EXPECT_EQ(depth_buffer[80][10], 0.0f);
  EXPECT_EQ(depth_buffer[10][50], 0.0f);
}

TEST_F(FrameBuffersTest, ResolveMixesAfterglowAndRestoresTheFrameStart) {
  canvas[10][20] = {1, 0, 0};
  depth_buffer[10][20] = 3;
  canvas[80][20] = {1, 1, 1};  // never shown, never cleared
  depth_buffer[80][20] = 7;
  resolve_frame(GlyphMode::dots);
  // The blend is 0.75 * canvas + 0.25 * previous, so 0.75 * 1 + 0.25 * 0 = 0.75.
  EXPECT_FLOAT_EQ(previous_frame[10][20].r, 0.75f);
  EXPECT_EQ(canvas[10][20].r, 0.0f);
  EXPECT_EQ(depth_buffer[10][20], empty_depth);
  // The border is never blended and never cleared, so its afterglow stays 0.
  EXPECT_EQ(canvas[80][20].r, 1.0f);
  EXPECT_EQ(depth_buffer[80][20], 7.0f);
  EXPECT_EQ(previous_frame[80][20].r, 0.0f);

  // Untouched afterwards: a quarter of the previous colour per frame.
  resolve_frame(GlyphMode::dots);
  // With the canvas cleared, only 0.25 * 0.75 = 0.1875 remains, then 0.25 * 0.1875 = 0.046875.
  EXPECT_FLOAT_EQ(previous_frame[10][20].r, 0.1875f);
  resolve_frame(GlyphMode::dots);
  EXPECT_FLOAT_EQ(previous_frame[10][20].r, 0.046875f);
}

TEST_F(FrameBuffersTest, OverbrightCellKeepsItsGlyphUntilItFadesIntoRange) {
  // The cell index is x + 80 * y.
  const int cell = 5 + 80 * 6;
  // A canvas of 1/3 red blends to 0.75 * 1/3 = 0.25 red, the quarter red whose cell is 0x04 with
  // glyph 0xFB.
  canvas[5][6] = {0.25f / 0.75f, 0, 0};
  resolve_frame(GlyphMode::dots);  // 0.25 red
  EXPECT_EQ(cell_attrs[cell], 0x04);
  EXPECT_EQ(cell_chars[cell], 0xFB);

  canvas[5][6] = {2, 2, 2};
  // 0.75 * 2 + 0.25 * 0.25 = 1.5625 is over 1, so quantize_cell leaves the cell as it was while
  // the afterglow still holds the value.
  resolve_frame(GlyphMode::dots);  // 1.5625: out of range, the cell stays
  EXPECT_EQ(cell_attrs[cell], 0x04);
  EXPECT_EQ(cell_chars[cell], 0xFB);
  EXPECT_FLOAT_EQ(previous_frame[5][6].r, 1.5625f);

  // 0.25 * 1.5625 = 0.390625 in each channel is displayable again, so the cell is rewritten.
  resolve_frame(GlyphMode::dots);  // 0.390625 grey
  EXPECT_NE(cell_attrs[cell], 0x04);
}

}  // namespace
}  // namespace vexmorine
