#pragma once
// The look of the message box: a framed box with a caption bar, the text and
// an OK button, centred on the terminal.
//
//   ┌──────────────────────────────────┐
//   │ Incorrect fmod.DLL               │   caption: bright white on blue
//   ├──────────────────────────────────┤
//   │ Impossible d'ouvrir la musique   │   text: black on light grey
//   │ (one row per line of the text)   │
//   │                                  │
//   │              [ OK ]              │
//   └──────────────────────────────────┘
//
// Caption and text are UTF-8; lines of the text are separated by '\n', and a
// line too long for the terminal is broken at its width. Every character is
// taken to be one cell wide. Without UTF-8 the frame is drawn with + - | and
// characters outside ASCII become '?'. On a terminal too small for the whole
// box, the rows of text that do not fit are left out.
//
// Pure: builds bytes, writes nothing.
#include <string>
#include <string_view>

namespace vexmorine {

// The bytes that draw the box with absolute cursor positions on a terminal of
// `columns` x `rows` cells, wrapped in synchronized update, ending with the
// default colours.
std::string compose_message_box(std::string_view caption, std::string_view text, int columns, int rows, bool utf8);

}  // namespace vexmorine
