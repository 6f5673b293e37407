#include "terminal/terminal_restore.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "process/process_signals.h"

namespace vexmorine {
namespace {

// What the emergency restore needs, set before it is armed and read by it:
// only plain data and async-signal-safe calls.
struct EmergencyState {
  volatile sig_atomic_t screen_taken = 0;    // restore_bytes must be written
  volatile sig_atomic_t keyboard_taken = 0;  // saved_termios must be put back
  volatile sig_atomic_t saved_stderr = -1;   // fd 2 must be put back from this
  termios saved_termios{};
  char restore_bytes[96] = {};
  std::size_t restore_length = 0;
};
EmergencyState emergency;

void emergency_restore(void*) {
  // From the background too: the terminal must not stop the process here.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &only, nullptr);
  if (emergency.screen_taken != 0) {
    ssize_t ignored = write(STDOUT_FILENO, emergency.restore_bytes, emergency.restore_length);
    (void)ignored;
    emergency.screen_taken = 0;
  }
  if (emergency.keyboard_taken != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved_termios);
    emergency.keyboard_taken = 0;
  }
  if (emergency.saved_stderr >= 0) dup2(emergency.saved_stderr, STDERR_FILENO);
}

// Registered once, before the first thing is armed; it stays registered,
// doing nothing while nothing is armed.
void register_emergency_restore() {
  static const int slot = register_signal_cleanup(emergency_restore, nullptr);
  (void)slot;
}

}  // namespace

void arm_screen_restore(std::string_view bytes) {
  register_emergency_restore();
  emergency.screen_taken = 0;
  emergency.restore_length = std::min(bytes.size(), sizeof emergency.restore_bytes);
  std::memcpy(emergency.restore_bytes, bytes.data(), emergency.restore_length);
  emergency.screen_taken = 1;
}

void disarm_screen_restore() { emergency.screen_taken = 0; }

std::string_view screen_restore_bytes() { return {emergency.restore_bytes, emergency.restore_length}; }

void arm_keyboard_restore(const termios& saved) {
  register_emergency_restore();
  emergency.saved_termios = saved;
  emergency.keyboard_taken = 1;
}

void restore_keyboard() {
  if (emergency.keyboard_taken != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved_termios);
    emergency.keyboard_taken = 0;
  }
}

void arm_stderr_restore(int saved_descriptor) {
  register_emergency_restore();
  emergency.saved_stderr = saved_descriptor;
}

int disarm_stderr_restore() {
  const int saved = emergency.saved_stderr;
  emergency.saved_stderr = -1;
  return saved;
}

}  // namespace vexmorine
