#pragma once
// Whether the desktop's session bus answers, asked once before the program
// starts any thread, and what to do when it does not.
//
// Why: SDL's audio thread raises its own priority when it starts. When
// setpriority() is refused (any user but root), SDL asks RealtimeKit on the
// system bus, and first joins the session bus through libdbus, which waits
// with no time limit in dbus_bus_register(). A session bus whose daemon is
// stopped (SIGSTOP, a debugger, a hung desktop) then holds the audio thread
// for good: the picture goes on and the music is never heard.
//
// probe_session_bus() connects to the bus of sd-bus's choosing
// (DBUS_SESSION_BUS_ADDRESS, else the user's bus under XDG_RUNTIME_DIR) and
// waits for the answer to its Hello for at most `deadline`; the connection
// is then abandoned without flushing. silent_session_bus_address is what
// keep_off_silent_session_bus() puts in DBUS_SESSION_BUS_ADDRESS: an address
// of no known transport, which libdbus and sd-bus both refuse at once, so
// that SDL leaves D-Bus alone and its audio thread plays at normal priority.
// The trade-off: with a silent bus the music loses RealtimeKit's priority
// (it may break up on a loaded machine) rather than all of its sound, and
// the show is no media player on that bus. With a bus that answers, or
// none, nothing changes.
//
// keep_off_silent_session_bus() calls setenv(): call it from the main thread
// before any other thread starts.
#include <chrono>

namespace vexmorine {

enum class SessionBusAnswer {
  none,      // no session bus to reach: nothing waits on it
  answered,  // Hello answered within the deadline
  silent,    // connected, and no answer within the deadline
};

// The time a session bus gets to answer before it counts as silent.
inline constexpr std::chrono::milliseconds session_bus_deadline{1000};

inline constexpr const char* silent_session_bus_address = "disabled:";

SessionBusAnswer probe_session_bus(std::chrono::milliseconds deadline);

// Points DBUS_SESSION_BUS_ADDRESS at silent_session_bus_address.
void keep_off_silent_session_bus();

}  // namespace vexmorine
