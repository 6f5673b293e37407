#pragma once
// Whether a PulseAudio-protocol sound server (PulseAudio, or PipeWire's
// PulseAudio server) still answers, asked on a connection of our own.
//
// A capture source tells nothing when its server hangs: the audio library's
// device stays open and simply delivers no samples, as a quiet source may.
// The probe asks the server for its details every server_probe_interval and
// counts it as hung once a question (or the connection itself) went
// unanswered for server_answer_limit. It connects where the audio library's
// PulseAudio driver does ($PULSE_SERVER, else the user's server), never
// starts a server, and prints nothing.
//
// The questions are asked on the probe's own thread (the client library's
// threaded main loop); hung() and stop() never wait for the server.
#include <chrono>
#include <memory>

namespace vexmorine {

inline constexpr std::chrono::milliseconds server_probe_interval{500};
inline constexpr std::chrono::milliseconds server_answer_limit{2000};

class ServerProbe {
 public:
  ServerProbe();
  ~ServerProbe();  // stop()
  ServerProbe(const ServerProbe&) = delete;
  ServerProbe& operator=(const ServerProbe&) = delete;

  // Starts asking; false, and nothing started, when the client library
  // cannot even begin a connection.
  bool start();
  // Whether a question went unanswered for server_answer_limit. A server
  // that closed the connection (it ended) is not hung: its end shows
  // elsewhere, as a lost device.
  bool hung() const;
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vexmorine
