/*
 * Shows the message box on the terminal already in use, else prints caption and text to standard
 * error when input or output is no terminal, else opens a temporary Terminal whose UTF-8 mode
 * follows the locale variables, in the same LC_ALL, LC_CTYPE, LANG order the C library uses.
 */
#include "platform/message_box.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/code_page_850.h"
#include "platform/terminal.h"

namespace vexmorine {

void show_message_box(std::string_view caption, std::string_view text) {
  if (Terminal* terminal = Terminal::active()) {
    terminal->show_message_box(caption, text);
    return;
  }
  if (!input_is_terminal() || !output_is_terminal()) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    return;
  }
  auto environment = [](const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, so locale_is_utf8 moves on to the next one.
    return std::string_view(value != nullptr ? value : "");
  };
  int signal_number = 0;
  {
    TerminalSetup setup;
    setup.utf8 = locale_is_utf8(environment("LC_ALL"), environment("LC_CTYPE"), environment("LANG"));
    Terminal terminal(setup);
    terminal.show_message_box(caption, text);
    signal_number = terminal.caught_signal();
  }
  // Raised only after the scope above ends, so the Terminal is gone and the screen restored before
  // the signal takes effect.
  if (signal_number != 0) std::raise(signal_number);
}

}  // namespace vexmorine
