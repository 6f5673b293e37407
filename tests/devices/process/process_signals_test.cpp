// The signal answers on a forked child: what ends it, what only gets
// recorded, and whether the registered cleanup ran first.
#include "process/process_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vexmorine {
namespace {

struct SignalCase {
  const char* name;
  SignalAnswer answer;
  int ignored_before;       // a signal the child ignores before install, or 0
  bool cleanup_released;    // the cleanup is released before the signals
  std::vector<int> raised;  // raised one after another by the child
  int ending_signal;        // the signal that ends the child, or 0
  int recorded;             // caught_terminating_signal() when it survives
  bool cleanup_runs;
};

// The child's pipe end, for the cleanup to write to.
int cleanup_pipe = -1;

void write_cleaned(void*) {
  const char mark = 'c';
  const ssize_t ignored = ::write(cleanup_pipe, &mark, 1);
  (void)ignored;
}

class ProcessSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ProcessSignals, EndRecordOrIgnore) {
  const SignalCase& c = GetParam();
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ends[0]);
    cleanup_pipe = ends[1];
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (c.ignored_before != 0) ::signal(c.ignored_before, SIG_IGN);
    install_signal_handlers(c.answer);
    int slot = register_signal_cleanup(write_cleaned, nullptr);
    if (c.cleanup_released) release_signal_cleanup(slot);
    for (int signal_number : c.raised) ::raise(signal_number);
    // Survived: say what was recorded.
    ::_exit(caught_terminating_signal());
  }
  ::close(ends[1]);
  std::string marks;
  char mark = 0;
  while (::read(ends[0], &mark, 1) == 1) marks += mark;
  ::close(ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (c.ending_signal != 0) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.ending_signal) << status;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.recorded) << status;
  }
  EXPECT_EQ(marks, c.cleanup_runs ? "c" : "");
}

const SignalCase signal_cases[] = {
    {"at_once_term", SignalAnswer::end_at_once, 0, false, {SIGTERM}, SIGTERM, 0, true},
    {"at_once_xfsz", SignalAnswer::end_at_once, 0, false, {SIGXFSZ}, SIGXFSZ, 0, true},
    {"at_once_pipe", SignalAnswer::end_at_once, 0, false, {SIGPIPE}, SIGPIPE, 0, true},
    {"at_once_abort", SignalAnswer::end_at_once, 0, false, {SIGABRT}, SIGABRT, 0, true},
    {"at_once_ignored_hup", SignalAnswer::end_at_once, SIGHUP, false, {SIGHUP}, 0, 0, false},
    {"at_once_released", SignalAnswer::end_at_once, 0, true, {SIGINT}, SIGINT, 0, false},
    {"orderly_first_recorded", SignalAnswer::end_orderly, 0, false, {SIGUSR1}, 0, SIGUSR1, false},
    {"orderly_second_ends", SignalAnswer::end_orderly, 0, false, {SIGUSR1, SIGTERM}, SIGTERM, 0, true},
    {"orderly_pipe_ignored", SignalAnswer::end_orderly, 0, false, {SIGPIPE}, 0, 0, false},
    {"orderly_abort", SignalAnswer::end_orderly, 0, false, {SIGABRT}, SIGABRT, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProcessSignals, ::testing::ValuesIn(signal_cases),
                         [](const ::testing::TestParamInfo<SignalCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace vexmorine
