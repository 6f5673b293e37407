#pragma once
// The signals of a live show, and what puts the terminal back when the show
// cannot do it itself.
//
// While a Terminal holds the screen it arms the emergency restore: the bytes
// that give the screen back, and the keyboard modes to put back. A
// StderrCapture arms the descriptor that standard error goes back to. The
// handlers installed by install_show_signal_handlers() use them:
//   - A terminating signal (any whose default action ends the process and
//     that a process may send: SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
//     SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
//     SIGIO, SIGPWR and the real-time signals): the first one is only
//     recorded (caught_show_signal()); the show sees it, ends and restores
//     the terminal, and then ends the process by the same signal
//     (end_by_signal), so a shell sees 128 + N. A second one restores the
//     terminal from the handler and ends the process by it. A signal that was
//     ignored when the handlers were installed (nohup) stays ignored.
//   - A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS):
//     the handler restores the terminal, then the previous handler runs.
//   - SIGTSTP (Ctrl-Z, kill -TSTP) is recorded for take_stop_request(): the
//     show gives the terminal back, then stops the process itself
//     (stop_this_process), and takes the terminal again once continued.
//   - SIGWINCH is recorded for take_window_change(); SIGPIPE is ignored, so a
//     closed terminal shows as a failed write.
//
// This state is process-wide because a signal handler must reach it; it is
// the one such state of the program. One Terminal at a time.
#include <termios.h>

#include <string_view>

namespace vexmorine {

// Bytes that give the screen back (at most 96 are kept), written by the
// emergency restore until disarmed.
void arm_screen_restore(std::string_view bytes);
void disarm_screen_restore();
// The bytes last armed, for the orderly restore.
std::string_view screen_restore_bytes();

// Keyboard modes to put back: arm with the modes before the show;
// restore_keyboard() puts them back (once) and disarms.
void arm_keyboard_restore(const termios& saved);
void restore_keyboard();

// A descriptor that standard error is put back from (dup2), or -1.
void arm_stderr_restore(int saved_descriptor);
// Disarms and returns the armed descriptor (-1 when none).
int disarm_stderr_restore();

// Installs the handlers above and clears the recorded signal and window
// change; remove_show_signal_handlers() puts the previous ones back.
void install_show_signal_handlers();
void remove_show_signal_handlers();

// The terminating signal received since install, or 0.
int caught_show_signal();
// Whether the window size changed since the last call (or since install).
bool take_window_change();
// Whether a window change is waiting, without taking it.
bool window_change_waiting();
// Whether a stop (SIGTSTP) was asked for since the last call.
bool take_stop_request();
bool stop_request_waiting();

// Stops the process as SIGTSTP's default action does, so that a shell sees a
// stopped job, and returns once it is continued (SIGCONT). A terminating
// signal that came while stopped is recorded as usual. In an orphaned
// process group, where no one could continue it, the process does not stop
// and this returns at once.
void stop_this_process();

// Ends the process by this signal with its default action (a core dump
// where that is the default), unblocking it first. Returns only if the
// process survives it.
void end_by_signal(int signal_number);

// Blocks, on this thread, the signals the show handles; threads created
// while it lives inherit the block, so those signals always reach this
// thread. Also tells the audio library not to install signal handlers.
// Not nested.
class BlockShowSignals {
 public:
  BlockShowSignals();
  ~BlockShowSignals();
  BlockShowSignals(const BlockShowSignals&) = delete;
  BlockShowSignals& operator=(const BlockShowSignals&) = delete;
};

}  // namespace vexmorine
