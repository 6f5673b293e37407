#include "platform/terminal_signals.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vexmorine {
namespace {

// Every signal whose default action ends the process, but SIGKILL (which
// cannot be caught) and SIGPIPE (ignored: a closed terminal shows as a failed
// write). Sent by other processes or by the kernel for a reason outside the
// program; the real-time signals SIGRTMIN..SIGRTMAX are added at run time.
constexpr int fixed_terminating_signals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGTERM,
                                             SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
// Faults of the program itself, or a request to dump it.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int most_signals = 65;

// What the signal handlers need, set before they are installed and read by
// them: only plain data and async-signal-safe calls. Process-wide because
// the handlers must reach it.
struct EmergencyState {
  volatile sig_atomic_t screen_taken = 0;    // restore_bytes must be written
  volatile sig_atomic_t keyboard_taken = 0;  // saved_termios must be put back
  volatile sig_atomic_t saved_stderr = -1;   // fd 2 must be put back from this
  termios saved_termios{};
  char restore_bytes[96] = {};
  std::size_t restore_length = 0;
};
EmergencyState emergency;

volatile sig_atomic_t caught_signal_number = 0;
volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t stop_asked = 0;

// The terminating signals this run handles; the ones ignored when the show
// started (nohup, a background job) stay ignored and are not in the list.
int terminating_signals[most_signals];
int terminating_count = 0;
struct sigaction previous_terminating[most_signals];
struct sigaction previous_crash[std::size(crash_signals)];
struct sigaction previous_window_change;
// Whether SIGTSTP is the show's (it was not ignored at install).
bool stop_handled = false;
struct sigaction previous_stop;
struct sigaction previous_pipe;

sigset_t mask_before_block;

void emergency_restore() {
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

extern "C" void on_terminating_signal(int signal_number) {
  if (caught_signal_number == 0) {
    caught_signal_number = signal_number;
    return;
  }
  // The show did not end after the first signal: restore and die by this one.
  emergency_restore();
  end_by_signal(signal_number);
}

extern "C" void on_crash_signal(int signal_number, siginfo_t* info, void*) {
  emergency_restore();
  // The previous handler (or the default action) takes over: a fault happens
  // again when this handler returns; a signal sent by a process (abort()
  // included) is sent again, and arrives once this handler returns.
  for (std::size_t i = 0; i < std::size(crash_signals); ++i) {
    if (crash_signals[i] == signal_number) sigaction(signal_number, &previous_crash[i], nullptr);
  }
  if (info == nullptr || info->si_code <= 0) raise(signal_number);
}

extern "C" void on_window_change(int) { window_resized = 1; }

extern "C" void on_stop_request(int) { stop_asked = 1; }

}  // namespace

void arm_screen_restore(std::string_view bytes) {
  emergency.screen_taken = 0;
  emergency.restore_length = std::min(bytes.size(), sizeof emergency.restore_bytes);
  std::memcpy(emergency.restore_bytes, bytes.data(), emergency.restore_length);
  emergency.screen_taken = 1;
}

void disarm_screen_restore() { emergency.screen_taken = 0; }

std::string_view screen_restore_bytes() { return {emergency.restore_bytes, emergency.restore_length}; }

void arm_keyboard_restore(const termios& saved) {
  emergency.saved_termios = saved;
  emergency.keyboard_taken = 1;
}

void restore_keyboard() {
  if (emergency.keyboard_taken != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved_termios);
    emergency.keyboard_taken = 0;
  }
}

void arm_stderr_restore(int saved_descriptor) { emergency.saved_stderr = saved_descriptor; }

int disarm_stderr_restore() {
  const int saved = emergency.saved_stderr;
  emergency.saved_stderr = -1;
  return saved;
}

// Every terminating signal, ignored ones included.
int all_terminating_signals(int (&numbers)[most_signals]) {
  int count = 0;
  for (int signal_number : fixed_terminating_signals) numbers[count++] = signal_number;
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX && count < most_signals; ++signal_number) {
    numbers[count++] = signal_number;
  }
  return count;
}

void install_show_signal_handlers() {
  caught_signal_number = 0;
  window_resized = 0;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a write blocked on a slow terminal returns, and the show
  // ends at once.
  action.sa_flags = 0;
  action.sa_handler = on_terminating_signal;
  int candidates[most_signals];
  const int candidate_count = all_terminating_signals(candidates);
  terminating_count = 0;
  for (int i = 0; i < candidate_count; ++i) {
    struct sigaction previous {};
    if (sigaction(candidates[i], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    terminating_signals[terminating_count] = candidates[i];
    sigaction(candidates[i], &action, &previous_terminating[terminating_count]);
    ++terminating_count;
  }
  struct sigaction crash_action {};
  sigemptyset(&crash_action.sa_mask);
  crash_action.sa_flags = SA_SIGINFO;
  crash_action.sa_sigaction = on_crash_signal;
  for (std::size_t i = 0; i < std::size(crash_signals); ++i) {
    sigaction(crash_signals[i], &crash_action, &previous_crash[i]);
  }
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_window_change;
  sigaction(SIGWINCH, &action, &previous_window_change);
  // An ignored SIGTSTP stays ignored, as the terminating signals do: whoever
  // started the show does not want it stopped.
  stop_asked = 0;
  struct sigaction previous_stop_now {};
  stop_handled = sigaction(SIGTSTP, nullptr, &previous_stop_now) == 0 && previous_stop_now.sa_handler != SIG_IGN;
  if (stop_handled) {
    action.sa_handler = on_stop_request;
    sigaction(SIGTSTP, &action, &previous_stop);
  }
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, &previous_pipe);
}

void remove_show_signal_handlers() {
  for (int i = 0; i < terminating_count; ++i) sigaction(terminating_signals[i], &previous_terminating[i], nullptr);
  terminating_count = 0;
  for (std::size_t i = 0; i < std::size(crash_signals); ++i) {
    sigaction(crash_signals[i], &previous_crash[i], nullptr);
  }
  sigaction(SIGWINCH, &previous_window_change, nullptr);
  sigaction(SIGPIPE, &previous_pipe, nullptr);
  if (stop_handled) sigaction(SIGTSTP, &previous_stop, nullptr);
  stop_handled = false;
}

int caught_show_signal() { return caught_signal_number; }

bool take_window_change() {
  const bool changed = window_resized != 0;
  window_resized = 0;
  return changed;
}

bool window_change_waiting() { return window_resized != 0; }

bool take_stop_request() {
  const bool asked = stop_asked != 0;
  stop_asked = 0;
  return asked;
}

bool stop_request_waiting() { return stop_asked != 0; }

void stop_this_process() {
  // SIGTSTP's own default action stops the process the way the shell
  // expects (and not at all in an orphaned process group). The show's
  // handler is back before the show takes the terminal again.
  struct sigaction default_action {};
  sigemptyset(&default_action.sa_mask);
  default_action.sa_handler = SIG_DFL;
  struct sigaction show_action {};
  sigaction(SIGTSTP, &default_action, &show_action);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigset_t before;
  pthread_sigmask(SIG_UNBLOCK, &only, &before);
  raise(SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (stop_handled) sigaction(SIGTSTP, &show_action, nullptr);
  stop_asked = 0;
}

void end_by_signal(int signal_number) {
  // Async-signal-safe: also used by the handler above.
  signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
}

BlockShowSignals::BlockShowSignals() {
  sigset_t block;
  sigemptyset(&block);
  int numbers[most_signals];
  const int count = all_terminating_signals(numbers);
  for (int i = 0; i < count; ++i) sigaddset(&block, numbers[i]);
  sigaddset(&block, SIGWINCH);
  sigaddset(&block, SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &block, &mask_before_block);
  // SDL would otherwise turn SIGINT and SIGTERM into its own quit events.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
}

BlockShowSignals::~BlockShowSignals() { pthread_sigmask(SIG_SETMASK, &mask_before_block, nullptr); }

}  // namespace vexmorine
