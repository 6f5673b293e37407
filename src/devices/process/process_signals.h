#pragma once
// The program's one answer to signals: which ones end it, what is cleaned up
// before they do, and how it then ends.
//
// Signal sets, the same for every command:
//   - terminating: every signal whose default action ends the process and
//     that can be caught: SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
//     SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR
//     and the real-time signals SIGRTMIN..SIGRTMAX. SIGPIPE is one too,
//     unless the answer ignores it (below). A signal that was ignored when
//     the handlers were installed (nohup, a background job) stays ignored.
//   - crash: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS. The
//     cleanups run, then the previous handler (or the default action).
//
// Cleanups: register_signal_cleanup() adds an async-signal-safe action (the
// terminal's restore, the removal of temporary files). Every way out by a
// signal runs every registered cleanup, then ends the process by that signal
// with its default action (end_by_signal), so a shell sees 128 + N.
//
// Answers (install_signal_handlers):
//   end_at_once    a terminating signal runs the cleanups and ends the
//                  process. SIGPIPE is terminating. For commands that write
//                  files and hold no terminal.
//   end_orderly    the first terminating signal is only recorded
//                  (caught_terminating_signal()): the caller sees it, ends,
//                  undoes what it did and calls end_by_signal itself. A
//                  second one runs the cleanups and ends the process at once.
//                  SIGTSTP (Ctrl-Z, kill -TSTP) is recorded for
//                  take_stop_request() unless it was ignored; SIGWINCH for
//                  take_window_change(); SIGPIPE is ignored, so a closed
//                  terminal shows as a failed write. For the live show.
//
// The handlers and the cleanups are process-wide because a signal handler
// must reach them; this is the one such state of the program. One set of
// handlers at a time.

namespace vexmorine {

// The terminating signals (above, SIGPIPE left out), ignored ones included;
// writes at most `capacity` and returns how many there are.
int terminating_signals(int* numbers, int capacity);
// Room enough for terminating_signals: every signal number Linux has.
inline constexpr int most_signals = 65;

// Adds `run(context)` to the cleanups; it must be async-signal-safe and may
// run on any thread. Returns a slot for release_signal_cleanup, or -1 when
// all 16 are taken.
int register_signal_cleanup(void (*run)(void*), void* context);
// Forgets the cleanup of `slot` and sets it to -1; nothing for -1. Once this
// returns, the cleanup is not started again (one running in a handler on
// another thread may still finish).
void release_signal_cleanup(int& slot);

enum class SignalAnswer { end_at_once, end_orderly };

// Installs the handlers for `answer` and clears the recorded signal, stop
// request and window change; remove_signal_handlers() puts the previous
// ones back.
void install_signal_handlers(SignalAnswer answer);
void remove_signal_handlers();

// While alive, the handlers of `answer` are installed.
class SignalHandlers {
 public:
  explicit SignalHandlers(SignalAnswer answer) { install_signal_handlers(answer); }
  ~SignalHandlers() { remove_signal_handlers(); }
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;
};

// end_orderly: the terminating signal received since install, or 0.
int caught_terminating_signal();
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
// process survives it. Async-signal-safe.
void end_by_signal(int signal_number);

// While alive, a terminating signal (to any thread) does not act: the first
// one is held, and acts as it would have the moment the last guard ends
// (with end_at_once, the cleanups run then and the process ends by it).
// For a step that must not be cut in two, such as the renames that put a
// render's outputs in place: a signal never leaves old and new outputs
// mixed. Crash signals are not held. Nests; any thread.
class HoldTerminatingSignals {
 public:
  HoldTerminatingSignals();
  ~HoldTerminatingSignals();
  HoldTerminatingSignals(const HoldTerminatingSignals&) = delete;
  HoldTerminatingSignals& operator=(const HoldTerminatingSignals&) = delete;
};

// Blocks, on this thread, the terminating signals, SIGTSTP and SIGWINCH;
// threads created while it lives inherit the block, so those signals always
// reach this thread. Also tells the audio library not to install signal
// handlers. Not nested.
class BlockShowSignals {
 public:
  BlockShowSignals();
  ~BlockShowSignals();
  BlockShowSignals(const BlockShowSignals&) = delete;
  BlockShowSignals& operator=(const BlockShowSignals&) = delete;
};

}  // namespace vexmorine
