#pragma once
// A private PulseAudio server for the tests: a user-level daemon with its own
// runtime, state and home directories and its own socket, one null sink, and
// nothing from the machine's or a user's configuration. It also runs as root
// (as in CI), where the daemon only warns. Clients reach it through the
// environment that client_environment() gives; they never autospawn another
// daemon.
//
// freeze() stops the daemon (SIGSTOP) as a hung sound server would be:
// connections stay open and the socket still accepts, but nothing answers.
// stop() ends it, as a server that goes away.
//
// play() sends a sound into the null sink, the default output, with paplay
// (pulseaudio-utils), so that its monitor, the default source, hears it.
//
// Every wait here is for an event (the socket accepts, every thread of the
// daemon is stopped, a process ended), bounded by testing::generous_bound.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace vexmorine::testing {

class PulseServer {
 public:
  // Starts the daemon and waits until its socket accepts. When it cannot
  // start, available() is false and failure() says why.
  PulseServer();
  ~PulseServer();  // thaws and ends the daemon, removes its directory
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool available() const { return pid_ > 0; }
  const std::string& failure() const { return failure_; }

  // Name and value of each variable a client needs: SDL's driver choice,
  // the server's address, a client configuration without autospawn.
  std::vector<std::pair<std::string, std::string>> client_environment() const;
  // Sets client_environment() in this process.
  void use_in_this_process() const;

  // Returns once every thread of the daemon has stopped; false when it did
  // not stop (or is not running).
  [[nodiscard]] bool freeze();
  void thaw();
  void stop();

  // Starts playing `mono` (44100 Hz, -1..1) into the null sink and returns
  // at once; false, with the reason in failure(), when paplay is missing or
  // cannot start. wait_played() waits until it has finished: paplay ends
  // once the server has played the whole sound. stop_playing() ends it now.
  bool play(const std::vector<float>& mono);
  void wait_played();
  void stop_playing();

 private:
  std::string directory_;
  std::string failure_;
  pid_t pid_ = -1;
  pid_t player_pid_ = -1;
};

}  // namespace vexmorine::testing
