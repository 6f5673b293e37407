#include "process/process_signals.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <iterator>

namespace vexmorine {
namespace {

// Every signal whose default action ends the process, but SIGKILL (which
// cannot be caught) and SIGPIPE (which the answer decides). Sent by other
// processes or by the kernel for a reason outside the program; the
// real-time signals SIGRTMIN..SIGRTMAX are added at run time.
constexpr int fixed_terminating_signals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGTERM,
                                             SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
// Faults of the program itself, or a request to dump it.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The cleanups the handlers run. A slot's action is complete before its
// flag is set, and the flag is cleared before the slot is reused.
constexpr int cleanup_slots = 16;
struct CleanupSlot {
  void (*run)(void*);
  void* context;
  volatile sig_atomic_t in_use;
};
CleanupSlot cleanups[cleanup_slots];

volatile sig_atomic_t caught_signal_number = 0;
// HoldTerminatingSignals: how many guards are alive, and the first signal
// that came meanwhile (0 for none). Lock-free atomics are safe in a handler.
std::atomic<int> holding_signals{0};
std::atomic<int> held_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t stop_asked = 0;

// What install_signal_handlers replaced, for remove_signal_handlers. The
// terminating signals handled are those not ignored at install, and SIGPIPE.
int handled_signals[most_signals + 1];
struct sigaction previous_terminating[most_signals + 1];
int handled_count = 0;
struct sigaction previous_crash[std::size(crash_signals)];
bool installed = false;
SignalAnswer installed_answer = SignalAnswer::end_at_once;
// end_orderly, as the handler reads it: the first terminating signal is
// recorded rather than ending the process.
volatile sig_atomic_t record_first_signal = 0;
// end_orderly only: whether SIGTSTP is the show's (it was not ignored at
// install).
bool stop_handled = false;
struct sigaction previous_stop;
struct sigaction previous_window_change;

sigset_t mask_before_block;

void run_cleanups() {
  for (CleanupSlot& slot : cleanups) {
    if (slot.in_use != 0) slot.run(slot.context);
  }
}

extern "C" void on_terminating_signal(int signal_number) {
  if (holding_signals.load() != 0) {
    int none = 0;
    held_signal.compare_exchange_strong(none, signal_number);
    // The last guard looks at the held signal after it stops holding: a
    // hold that ended meanwhile may have missed it, so this one acts.
    if (holding_signals.load() != 0) return;
  }
  if (record_first_signal != 0 && caught_signal_number == 0) {
    caught_signal_number = signal_number;
    return;
  }
  // At once, or the caller did not end after the first signal.
  run_cleanups();
  end_by_signal(signal_number);
}

extern "C" void on_crash_signal(int signal_number, siginfo_t* info, void*) {
  run_cleanups();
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

// Takes over `signal_number` unless it is ignored now; true when taken.
bool take_unless_ignored(int signal_number, const struct sigaction& action, struct sigaction& previous) {
  if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return false;
  return sigaction(signal_number, &action, nullptr) == 0;
}

}  // namespace

int terminating_signals(int* numbers, int capacity) {
  int count = 0;
  for (int signal_number : fixed_terminating_signals) {
    if (count < capacity) numbers[count++] = signal_number;
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX && count < capacity; ++signal_number) {
    numbers[count++] = signal_number;
  }
  return count;
}

int register_signal_cleanup(void (*run)(void*), void* context) {
  for (int i = 0; i < cleanup_slots; ++i) {
    if (cleanups[i].in_use == 0) {
      cleanups[i].run = run;
      cleanups[i].context = context;
      // The handler may only see the flag once the action is complete.
      std::atomic_signal_fence(std::memory_order_release);
      cleanups[i].in_use = 1;
      return i;
    }
  }
  return -1;
}

void release_signal_cleanup(int& slot) {
  if (slot >= 0) cleanups[slot].in_use = 0;
  slot = -1;
}

void install_signal_handlers(SignalAnswer answer) {
  caught_signal_number = 0;
  window_resized = 0;
  stop_asked = 0;
  installed_answer = answer;
  record_first_signal = answer == SignalAnswer::end_orderly ? 1 : 0;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a write blocked on a slow terminal returns, and the show
  // ends at once.
  action.sa_flags = 0;
  action.sa_handler = on_terminating_signal;
  int candidates[most_signals + 1];
  int candidate_count = terminating_signals(candidates, most_signals);
  // A render writing into a pipe that closed ends as any writer would; the
  // show ignores SIGPIPE below instead.
  if (answer == SignalAnswer::end_at_once) candidates[candidate_count++] = SIGPIPE;
  handled_count = 0;
  for (int i = 0; i < candidate_count; ++i) {
    if (take_unless_ignored(candidates[i], action, previous_terminating[handled_count])) {
      handled_signals[handled_count++] = candidates[i];
    }
  }
  struct sigaction crash_action {};
  sigemptyset(&crash_action.sa_mask);
  crash_action.sa_flags = SA_SIGINFO;
  crash_action.sa_sigaction = on_crash_signal;
  for (std::size_t i = 0; i < std::size(crash_signals); ++i) {
    sigaction(crash_signals[i], &crash_action, &previous_crash[i]);
  }
  if (answer == SignalAnswer::end_orderly) {
    action.sa_flags = SA_RESTART;
    action.sa_handler = on_window_change;
    sigaction(SIGWINCH, &action, &previous_window_change);
    // An ignored SIGTSTP stays ignored, as the terminating signals do:
    // whoever started the show does not want it stopped.
    action.sa_handler = on_stop_request;
    stop_handled = take_unless_ignored(SIGTSTP, action, previous_stop);
    // The ignored SIGPIPE goes back with the terminating signals' handlers.
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, &previous_terminating[handled_count]);
    handled_signals[handled_count++] = SIGPIPE;
  }
  installed = true;
}

void remove_signal_handlers() {
  if (!installed) return;
  installed = false;
  for (int i = 0; i < handled_count; ++i) sigaction(handled_signals[i], &previous_terminating[i], nullptr);
  handled_count = 0;
  for (std::size_t i = 0; i < std::size(crash_signals); ++i) {
    sigaction(crash_signals[i], &previous_crash[i], nullptr);
  }
  if (installed_answer == SignalAnswer::end_orderly) {
    sigaction(SIGWINCH, &previous_window_change, nullptr);
    if (stop_handled) sigaction(SIGTSTP, &previous_stop, nullptr);
  }
  stop_handled = false;
}

int caught_terminating_signal() { return caught_signal_number; }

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
  signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
}

HoldTerminatingSignals::HoldTerminatingSignals() { holding_signals.fetch_add(1); }

HoldTerminatingSignals::~HoldTerminatingSignals() {
  if (holding_signals.fetch_sub(1) != 1) return;
  if (const int held = held_signal.exchange(0); held != 0) on_terminating_signal(held);
}

BlockShowSignals::BlockShowSignals() {
  sigset_t block;
  sigemptyset(&block);
  int numbers[most_signals];
  const int count = terminating_signals(numbers, most_signals);
  for (int i = 0; i < count; ++i) sigaddset(&block, numbers[i]);
  sigaddset(&block, SIGWINCH);
  sigaddset(&block, SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &block, &mask_before_block);
  // SDL would otherwise turn SIGINT and SIGTERM into its own quit events.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
}

BlockShowSignals::~BlockShowSignals() { pthread_sigmask(SIG_SETMASK, &mask_before_block, nullptr); }

}  // namespace vexmorine
