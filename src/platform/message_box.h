#pragma once
// The message box: a caption, a text and an OK button, closed by Enter, Space
// or Esc. Shown on the terminal the show uses when one is in use, otherwise on
// a temporary alternate screen; without a terminal on standard input and
// output, caption and text go to standard error and the call returns at once.
// A terminating signal closes the box; outside a show the signal then takes
// its default effect once the terminal is restored.
#include <string_view>

namespace vexmorine {

void show_message_box(std::string_view caption, std::string_view text);

}  // namespace vexmorine
