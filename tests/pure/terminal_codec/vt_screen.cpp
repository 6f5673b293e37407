/*
 * Emulates a small VT terminal for tests. feed() runs each byte through a state machine of ground,
 * ESC, CSI, OSC string and string-escape states. print() places glyphs with a deferred auto-wrap,
 * and control_sequence() handles cursor moves, a full erase, SGR colours and a few private modes.
 * Bytes outside that subset, a scroll among them, are mostly appended to problems_ rather than
 * acted on, so tests can require an empty list. The cursor, pending wrap, colours, partial UTF-8,
 * title and synchronized flag persist across feed calls.
 */
#include "vt_screen.h"

#include <algorithm>
#include <charconv>

namespace vexmorine::testing {

VtScreen::VtScreen(int columns, int rows, bool wrap)
    : columns_(columns), rows_(rows), wrap_(wrap), cells_(static_cast<std::size_t>(columns * rows)) {}

void VtScreen::fill(char32_t glyph) {
  for (ScreenCell& cell : cells_) cell = {glyph, 3, 5};
}

// Encodes each cell's glyph as UTF-8 in one, two or three bytes, the forms feed decodes.
std::string VtScreen::row_text(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    const char32_t c = at(column, row).glyph;
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

void VtScreen::feed(std::string_view bytes) {
  for (const char byte_char : bytes) {
    const auto byte = static_cast<unsigned char>(byte_char);
    switch (state_) {
      case State::ground:
        // While a multi-byte character is in progress, a byte that is not a continuation byte
        // reports broken UTF-8 and is then handled afresh below as a new byte.
        if (utf8_remaining_ > 0) {
          if ((byte & 0xC0) != 0x80) {
            problems_.push_back("broken UTF-8");
            utf8_remaining_ = 0;
          } else {
            // For C3 A9: 0x03 << 6 | 0x29 gives 0xE9.
            utf8_code_ = utf8_code_ << 6 | (byte & 0x3F);
            if (--utf8_remaining_ == 0) print(utf8_code_);
            continue;
          }
        }
        if (byte == 0x1B) {
          state_ = State::escape;
        } else if (byte == '\r') {
          column_ = 0;
          pending_wrap_ = false;
        } else if (byte == '\n') {
          pending_wrap_ = false;
          // LF on the last row would scroll a real terminal; here it is recorded and the cursor
          // stays put.
          if (row_ == rows_ - 1) {
            problems_.push_back("scrolled");
          } else {
            ++row_;
          }
        } else if (byte == '\b') {
          pending_wrap_ = false;
          column_ = std::max(column_ - 1, 0);
        } else if (byte < 0x20 || byte == 0x7F) {
          problems_.push_back("control byte " + std::to_string(byte));
        } else if (byte < 0x80) {
          print(byte);
        } else if (byte >= 0xC2 && byte <= 0xDF) {
          utf8_code_ = byte & 0x1F;
          utf8_remaining_ = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
          utf8_code_ = byte & 0x0F;
          utf8_remaining_ = 2;
        } else {
          problems_.push_back("unexpected byte " + std::to_string(byte));
        }
        break;
      case State::escape:
        // Only the CSI and OSC introducers are accepted after ESC; any other byte is recorded and
        // dropped.
        if (byte == '[') {
          state_ = State::control;
          sequence_.clear();
        } else if (byte == ']') {
          state_ = State::string;
          string_.clear();
        } else {
          problems_.push_back(std::string("ESC ") + static_cast<char>(byte));
          state_ = State::ground;
        }
        break;
      case State::control:
        // A final byte from 0x40 to 0x7E ends the sequence; parameter and intermediate bytes from
        // 0x20 to 0x3F accumulate in sequence_.
        if (byte >= 0x40 && byte <= 0x7E) {
          control_sequence(static_cast<char>(byte));
          state_ = State::ground;
        } else if (byte >= 0x20 && byte <= 0x3F) {
          sequence_ += static_cast<char>(byte);
        } else {
          problems_.push_back("broken control sequence");
          state_ = State::ground;
        }
        break;
      case State::string:
        if (byte == 0x07) {
          // Only OSC 0 and 2 set the title, to everything after the "N;" prefix; other OSC strings
          // are dropped.
          if (string_.rfind("0;", 0) == 0 || string_.rfind("2;", 0) == 0) title_ = string_.substr(2);
          state_ = State::ground;
        } else if (byte == 0x1B) {
          state_ = State::string_escape;
        } else {
          string_ += static_cast<char>(byte);
        }
        break;
      case State::string_escape:
        // ESC inside a string ends it either way: the title is taken only when the next byte is a
        // backslash, and that byte is consumed in every case.
        if (byte == '\\' && (string_.rfind("0;", 0) == 0 || string_.rfind("2;", 0) == 0)) {
          title_ = string_.substr(2);
        }
        state_ = State::ground;
        break;
    }
  }
}

void VtScreen::print(char32_t glyph) {
  // Deferred wrap: after writing the last column the cursor stays, and the next glyph first moves
  // to the start of the next row; with wrap off, later glyphs overwrite the last column.
  if (pending_wrap_) {
    pending_wrap_ = false;
    column_ = 0;
    if (row_ == rows_ - 1) {
      problems_.push_back("scrolled by wrapping");
    } else {
      ++row_;
    }
  }
  cells_[static_cast<std::size_t>(row_ * columns_ + column_)] = {glyph, foreground_, background_};
  if (column_ == columns_ - 1) {
    pending_wrap_ = wrap_;
  } else {
    ++column_;
  }
}

// Skips index semicolons to reach the wanted field and parses a number at its start. A missing or
// empty field, or one that does not start with a number, gives fallback. For "1;5", index 1 gives
// 5 and index 2 gives fallback.
int VtScreen::parameter(std::size_t index, int fallback) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = sequence_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  int value = fallback;
  const char* end = sequence_.data() + sequence_.size();
  const auto result = std::from_chars(sequence_.data() + start, end, value);
  if (result.ptr == sequence_.data() + start) return fallback;
  return value;
}

void VtScreen::control_sequence(char final) {
  // Any control sequence clears a pending wrap, so a glyph printed after a cursor move lands where
  // the move put the cursor.
  pending_wrap_ = false;
  if (!sequence_.empty() && sequence_[0] == '?') {
    const std::string mode = sequence_.substr(1);
    if (mode == "2026" && (final == 'h' || final == 'l')) {
      synchronized_ = final == 'h';
    } else if (mode == "7" && (final == 'h' || final == 'l')) {
      wrap_ = final == 'h';
    } else if ((mode == "25" || mode == "1049") && (final == 'h' || final == 'l')) {
      // cursor visibility and screen switch leave the cells alone here
    } else {
      problems_.push_back("private mode ?" + mode + final);
    }
    return;
  }
  // Relative moves, CHA and VPA share this count; a zero or missing first parameter counts as 1.
  const int count = std::max(parameter(0, 1), 1);
  switch (final) {
    case 'H':
      // CUP parameters count from one and are clamped to the screen: ESC[26;41H puts the cursor on
      // row 25, column 40.
      row_ = std::clamp(parameter(0, 1), 1, rows_) - 1;
      column_ = std::clamp(parameter(1, 1), 1, columns_) - 1;
      break;
    case 'A': row_ = std::max(row_ - count, 0); break;
    case 'B': row_ = std::min(row_ + count, rows_ - 1); break;
    case 'C': column_ = std::min(column_ + count, columns_ - 1); break;
    case 'D': column_ = std::max(column_ - count, 0); break;
    case 'G': column_ = std::clamp(count, 1, columns_) - 1; break;
    case 'd': row_ = std::clamp(count, 1, rows_) - 1; break;
    case 'J':
      // Only erase-display 2, the whole screen, is supported; it blanks every cell with the
      // current background.
      if (parameter(0, 0) == 2) {
        for (ScreenCell& cell : cells_) cell = {U' ', default_colour, background_};
      } else {
        problems_.push_back("partial erase");
      }
      break;
    case 'm': select_graphic_rendition(); break;
    case 't': break;  // window operations
    default: problems_.push_back(std::string("CSI ") + sequence_ + final);
  }
}

void VtScreen::select_graphic_rendition() {
  // One code per semicolon-separated field; ESC[m has one empty field, which reads as 0, a reset.
  const std::size_t count = static_cast<std::size_t>(std::count(sequence_.begin(), sequence_.end(), ';')) + 1;
  for (std::size_t i = 0; i < count; ++i) {
    const int code = parameter(i, 0);
    if (code == 0) {
      foreground_ = background_ = default_colour;
    } else if (code >= 30 && code <= 37) {
      foreground_ = code - 30;
    } else if (code >= 90 && code <= 97) {
      foreground_ = code - 90 + 8;
    } else if (code >= 40 && code <= 47) {
      background_ = code - 40;
    } else if (code >= 100 && code <= 107) {
      background_ = code - 100 + 8;
    } else if (code == 39) {
      foreground_ = default_colour;
    } else if (code == 49) {
      background_ = default_colour;
    } else if ((code == 38 || code == 48) && parameter(i + 1, -1) == 2) {
      const int rgb = rgb_colour_flag | parameter(i + 2, 0) << 16 | parameter(i + 3, 0) << 8 | parameter(i + 4, 0);
      (code == 38 ? foreground_ : background_) = rgb;
      i += 4;
    } else {
      problems_.push_back("SGR " + std::to_string(code));
    }
  }
}

}  // namespace vexmorine::testing
