/*
 * Builds a 64 x 64 x 64 table that gives each grid colour its nearest and second-nearest console
 * colour and how close it lies to the nearest. It then turns a float colour into one cell.
 * quantize_cell scales each channel to a grid index, reads that entry's attributes and ratio, and
 * hands the ratio to choose_glyph. choose_glyph picks a byte from a ramp, from a linear code range
 * or, for the checkers, from one of four families by block position. The table has to be built
 * before the first quantize_cell call, and colour_table() builds it on its own first call.
 */
#include "display/colour_table.h"

#include <cmath>
#include <memory>

#include "display/frame_buffers.h"

namespace vexmorine {

// ramp_glyph indexes each string from the front, and ramp_lengths below must hold each string's
// byte count in the same order.
const char* const glyph_ramps[glyph_ramp_count] = {
    "\x20\xF9\xFA\xFB\xFB\xFD\xFE",                                                                  // dots
    "\x20\x2E\x82\x3A\x5E\x2B\x2A\x2F\x5B\x6F\x33\x74\x70\x6C\x65\x6B\x49\x41\x57\x4D\xB0",          // letters
    "\x20\x31\x32\x33\x34\x35\x36\x37\x38\x39\x30",                                                  // digits
    "\x20\xDC",                                                                                      // lower_half
    "\x20\x10\x11\x1E\x1F",                                                                          // triangles
    "\x20\xB0\xB1\xB2",                                                                              // shades
    "\xB3\xB4\xB9\xBA\xBB\xBC\xBF\xC0\xC1\xC2\xC3\xC4\xC5\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD9\xDA",  // box_lines
    "\x20\x63\x6C\x65\x61\x6E\x65\x72",                                                              // cleaner_letters
    "\x20\x41\x64\x69\x6E\x70\x73\x5A",                                                              // alphabet_sampler
};

void build_colour_table(ColourTable& table) {
  int entry = 0;
  for (int ri = 0; ri < colour_grid; ++ri) {
    for (int gi = 0; gi < colour_grid; ++gi) {
      // entry advances with the innermost index, so it equals ri * 4096 + gi * 64 + bi, the index
      // quantize_cell computes.
      for (int bi = 0; bi < colour_grid; ++bi, ++entry) {
        float distance[16];
        for (int n = 0; n < 16; ++n) {
          const int dr = ri - console_palette[n].r;
          const int dg = gi - console_palette[n].g;
          const int db = bi - console_palette[n].b;
          // Grid index and palette level share units, so they are compared directly; the largest
          // distance, under 111, stays below the 10000 starting value.
          distance[n] = static_cast<float>(std::sqrt(static_cast<double>(dr * dr + dg * dg + db * db)));
        }
        // ">=" on purpose: among equally near colours the highest index wins.
        float best = 10000;
        int nearest = 0;
        for (int n = 0; n < 16; ++n) {
          if (best >= distance[n]) {
            best = distance[n];
            nearest = n;
          }
        }
        // The second pass skips the nearest index and breaks ties the same way, towards the
        // highest index.
        float second = 10000;
        int second_index = 0;
        for (int n = 0; n < 16; ++n) {
          if (n != nearest && second >= distance[n]) {
            second = distance[n];
            second_index = n;
          }
        }
        // best <= second, so the ratio runs from 0.5 (equally near) to 1 (best is 0); no two
        // palette colours coincide, so the sum is never zero.
        table.ratio[entry] = static_cast<float>(double{second} / (double{best} + second));
        // Background in bits 4..7 and foreground in bits 0..3, so quantize_cell can OR the two
        // into one attribute.
        table.background_attribute[entry] = nearest * 16;
        table.foreground_attribute[entry] = second_index;
      }
    }
  }
}

const ColourTable& colour_table() {
  // Built on the heap (about 3 MB) inside a function-local static, which C++ initialises once even
  // when first calls run concurrently.
  static const std::unique_ptr<const ColourTable> table = [] {
    auto built = std::make_unique<ColourTable>();
    build_colour_table(*built);
    return std::unique_ptr<const ColourTable>(std::move(built));
  }();
  return *table;
}

namespace {

// Ramp byte at position N - N * ratio, truncated toward zero.
std::uint8_t ramp_glyph(const char* ramp, int length, float ratio) {
  // Letters ramp, length 21: ratio 1 gives 0, 0.75 gives 5.25 truncated to 5, and 0.5 gives 10.
  // Ratios of 0.5 to 1 keep the position in the first half of the ramp.
  const int position = static_cast<int>(length - length * double{ratio});
  return static_cast<std::uint8_t>(ramp[position]);
}

// The length of each ramp, known at compile time: the quantizer runs for
// every cell of every frame.
constexpr int ramp_lengths[glyph_ramp_count] = {7, 21, 11, 2, 5, 4, 23, 8, 8};

std::uint8_t ramp_glyph(int ramp_index, float ratio) {
  return ramp_glyph(glyph_ramps[ramp_index], ramp_lengths[ramp_index], ratio);
}

// Character code = base - 6 * ratio (or 165 - 36 * ratio), truncated.
std::uint8_t linear_glyph(double base, double slope, float ratio) {
  // At ratio 1 the accented letters give 129, faces 1 and arrows 23; at ratio 0.5 they give 147, 4
  // and 26.
  return static_cast<std::uint8_t>(static_cast<int>(base - slope * ratio));
}

// Declared ahead because block_glyph calls back into it for three of its four families.
std::uint8_t choose_glyph(int cell, float ratio, GlyphMode mode);

// The checkers index the letters' ramp as if it had 20 characters rather
// than its 21, so a ratio picks a slightly different character there than
// the letters mode itself.
constexpr int block_ramp_length = ramp_lengths[1] - 1;

// The checkers: four rules by block position.
std::uint8_t block_glyph(int cell, float ratio, int block) {
  // a marks an odd block column and b an odd block row; with block 2, columns 2 and 3 have a set,
  // columns 0, 1, 4 and 5 do not.
  const bool a = (cell % screen_columns / block) % 2 == 1;
  const bool b = (cell / screen_columns / block) % 2 == 1;
  if (!a && !b) {
    return choose_glyph(cell, ratio, GlyphMode::arrows);
  }
  if (a && !b) {
    // The length of 20 shifts some picks: ratio 0.52 gives position 9 here but 10 in letters mode.
    return ramp_glyph(glyph_ramps[1], block_ramp_length, ratio);
  }
  if (!a && b) {
    return choose_glyph(cell, ratio, GlyphMode::triangles);
  }
  return choose_glyph(cell, ratio, GlyphMode::shades);
}

std::uint8_t choose_glyph(int cell, float ratio, GlyphMode mode) {
  switch (mode) {
    case GlyphMode::letters: return ramp_glyph(1, ratio);
    case GlyphMode::digits: return ramp_glyph(2, ratio);
    case GlyphMode::lower_half: return ramp_glyph(3, ratio);
    case GlyphMode::triangles: return ramp_glyph(4, ratio);
    case GlyphMode::shades: return ramp_glyph(5, ratio);
    case GlyphMode::box_lines: return ramp_glyph(6, ratio);
    case GlyphMode::accented_letters: return linear_glyph(165, 36, ratio);
    case GlyphMode::faces_and_suits: return linear_glyph(7, 6, ratio);
    case GlyphMode::arrows: return linear_glyph(29, 6, ratio);
    case GlyphMode::small_checkers: return block_glyph(cell, ratio, 2);
    case GlyphMode::large_checkers: return block_glyph(cell, ratio, 10);
    case GlyphMode::cleaner_letters: return ramp_glyph(7, ratio);
    case GlyphMode::alphabet_sampler: return ramp_glyph(8, ratio);
    // dots, and any value outside the enum, fall through to the dots ramp.
    case GlyphMode::dots: break;
  }
  return ramp_glyph(0, ratio);
}

// NaN fails both comparisons, so it counts as not displayable.
bool displayable(float channel) { return channel >= 0.0f && channel <= 1.0f; }

}  // namespace

void quantize_cell(const ColourTable& table, Cells& cells, int cell, float r, float g, float b, GlyphMode mode) {
  // Out of range or NaN: the cell keeps what it showed.
  if (!displayable(r) || !displayable(g) || !displayable(b)) {
    return;
  }
  // Truncation maps 0..1 onto grid points 0..63: 1.0 gives 63 and 0.5 gives 31.
  const int ri = static_cast<int>(63 * double{r});
  const int gi = static_cast<int>(63 * double{g});
  const int bi = static_cast<int>(63 * double{b});
  const int entry = ri * 4096 + gi * 64 + bi;
  cells.attrs[cell] = static_cast<std::uint16_t>(table.background_attribute[entry] | table.foreground_attribute[entry]);
  cells.chars[cell] = choose_glyph(cell, table.ratio[entry], mode);
}

}  // namespace vexmorine
