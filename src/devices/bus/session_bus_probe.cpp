#include "bus/session_bus_probe.h"

#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <cstdint>

namespace vexmorine {

SessionBusAnswer probe_session_bus(std::chrono::milliseconds deadline) {
  sd_bus* bus = nullptr;
  // Opening connects without waiting; the Hello waits to be answered.
  if (sd_bus_open_user(&bus) < 0) return SessionBusAnswer::none;
  const auto end = std::chrono::steady_clock::now() + deadline;
  SessionBusAnswer answer = SessionBusAnswer::silent;
  for (;;) {
    const int ready = sd_bus_is_ready(bus);
    if (ready != 0) {
      answer = ready > 0 ? SessionBusAnswer::answered : SessionBusAnswer::none;
      break;
    }
    const int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) {
      answer = SessionBusAnswer::none;  // refused or closed: nothing to wait on
      break;
    }
    if (processed > 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    sd_bus_wait(bus, static_cast<std::uint64_t>(left.count()));
  }
  // No flush: a silent bus would hold it.
  sd_bus_close_unref(bus);
  return answer;
}

void keep_off_silent_session_bus() { setenv("DBUS_SESSION_BUS_ADDRESS", silent_session_bus_address, 1); }

}  // namespace vexmorine
