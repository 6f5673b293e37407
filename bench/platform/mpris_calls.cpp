// How soon a show on the session bus answers the desktop's play/pause key,
// measured from one connection kept open (no program started per call):
// PlayPause is called COUNT times, 0.2 s apart; for each call, the time
// until its reply (the show replies once it has paused or resumed), and the
// time until PlaybackStatus reads the change. A Ping answered by the bus
// itself gives the bus's own round trip beside them. Prints the median and
// the largest of each, in milliseconds.
//
//   mpris_calls [COUNT]     (run by bench/platform/mpris_playpause.sh)
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* player_name = "org.mpris.MediaPlayer2.vexmorine";
constexpr const char* player_path = "/org/mpris/MediaPlayer2";
constexpr const char* player_interface = "org.mpris.MediaPlayer2.Player";

double milliseconds_of(const std::function<bool()>& step) {
  const auto start = std::chrono::steady_clock::now();
  if (!step()) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool call(sd_bus* bus, const char* destination, const char* path, const char* interface, const char* method) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int result = sd_bus_call_method(bus, destination, path, interface, method, &error, &reply, "");
  if (result < 0) std::fprintf(stderr, "mpris_calls: %s: %s\n", method, error.message ? error.message : "failed");
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return result >= 0;
}

std::string playback_status(sd_bus* bus) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  char* status = nullptr;
  const int result =
      sd_bus_get_property_string(bus, player_name, player_path, player_interface, "PlaybackStatus", &error, &status);
  sd_bus_error_free(&error);
  std::string text = result >= 0 && status != nullptr ? status : "";
  std::free(status);
  return text;
}

void print_summary(const char* what, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  std::printf("%-26s median %.1f ms, max %.1f ms\n", what, median, values.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 40;
  if (count < 1) {
    std::fprintf(stderr, "usage: mpris_calls [COUNT]\n");
    return 2;
  }
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) {
    std::fprintf(stderr, "mpris_calls: no session bus\n");
    return 1;
  }
  std::vector<double> pings, replies, changes;
  for (int i = 0; i < count; ++i) {
    const std::string before = playback_status(bus);
    const std::string expected = before == "Playing" ? "Paused" : "Playing";
    const auto start = std::chrono::steady_clock::now();
    const double reply =
        milliseconds_of([bus] { return call(bus, player_name, player_path, player_interface, "PlayPause"); });
    if (reply < 0) return 1;
    while (playback_status(bus) != expected) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
        std::fprintf(stderr, "mpris_calls: PlaybackStatus stayed %s\n", before.c_str());
        return 1;
      }
    }
    replies.push_back(reply);
    changes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    pings.push_back(milliseconds_of([bus] {
      return call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping");
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  sd_bus_flush_close_unref(bus);
  std::printf("%d PlayPause calls\n", count);
  print_summary("the bus alone (Ping):", pings);
  print_summary("PlayPause's reply:", replies);
  print_summary("PlaybackStatus reads it:", changes);
  return 0;
}
