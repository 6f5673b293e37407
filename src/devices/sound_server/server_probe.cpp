// The probe's connection lives on the client library's threaded main loop:
// every callback below runs on its thread, with the loop's lock held.
#include "sound_server/server_probe.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <signal.h>

#include <atomic>
#include <cstdint>

namespace vexmorine {
namespace {

std::int64_t steady_milliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct ServerProbe::State {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_time_event* timer = nullptr;
  // Since when a question (or the connection) waits for its answer; 0 when
  // none waits. Written on the loop's thread, read anywhere.
  std::atomic<std::int64_t> waiting_since{0};
  bool closed = false;  // the loop's thread's: the connection ended

  static void on_state(pa_context* context, void* user) {
    auto& s = *static_cast<State*>(user);
    switch (pa_context_get_state(context)) {
      case PA_CONTEXT_READY: s.waiting_since.store(0); break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        s.closed = true;
        s.waiting_since.store(0);
        break;
      default: break;
    }
  }

  static void on_answer(pa_context*, const pa_server_info*, void* user) {
    static_cast<State*>(user)->waiting_since.store(0);
  }

  static void on_timer(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* user) {
    auto& s = *static_cast<State*>(user);
    if (!s.closed && s.waiting_since.load() == 0 && pa_context_get_state(s.context) == PA_CONTEXT_READY) {
      if (pa_operation* asked = pa_context_get_server_info(s.context, on_answer, &s); asked != nullptr) {
        s.waiting_since.store(steady_milliseconds());
        pa_operation_unref(asked);
      }
    }
    struct timeval next;
    api->time_restart(event,
                      pa_timeval_add(pa_gettimeofday(&next), std::chrono::microseconds(server_probe_interval).count()));
  }
};

ServerProbe::ServerProbe() : state_(std::make_unique<State>()) {}

ServerProbe::~ServerProbe() { stop(); }

bool ServerProbe::start() {
  stop();
  State& s = *state_;
  s.closed = false;
  s.loop = pa_threaded_mainloop_new();
  if (s.loop == nullptr) return false;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(s.loop);
  s.context = pa_context_new(api, "vexmorine probe");
  if (s.context == nullptr) {
    stop();
    return false;
  }
  pa_context_set_state_callback(s.context, State::on_state, &s);
  // Until the connection is made, it is the question that waits.
  s.waiting_since.store(steady_milliseconds());
  if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    stop();
    return false;
  }
  struct timeval first;
  s.timer = api->time_new(
      api, pa_timeval_add(pa_gettimeofday(&first), std::chrono::microseconds(server_probe_interval).count()),
      State::on_timer, &s);
  // The loop's thread leaves every signal to the program's own threads.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  const int started = pa_threaded_mainloop_start(s.loop);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (started < 0) {
    stop();
    return false;
  }
  return true;
}

bool ServerProbe::hung() const {
  const std::int64_t since = state_->waiting_since.load();
  return since != 0 && steady_milliseconds() - since >= server_answer_limit.count();
}

void ServerProbe::stop() {
  State& s = *state_;
  if (s.loop == nullptr) return;
  // Stopping the loop wakes its thread from any wait; nothing here waits
  // for the server.
  pa_threaded_mainloop_stop(s.loop);
  if (s.context != nullptr) {
    if (s.timer != nullptr) pa_threaded_mainloop_get_api(s.loop)->time_free(s.timer);
    pa_context_set_state_callback(s.context, nullptr, nullptr);
    pa_context_disconnect(s.context);
    pa_context_unref(s.context);
  }
  pa_threaded_mainloop_free(s.loop);
  s.loop = nullptr;
  s.context = nullptr;
  s.timer = nullptr;
  s.waiting_since.store(0);
}

}  // namespace vexmorine
