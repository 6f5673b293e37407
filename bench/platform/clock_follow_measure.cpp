// How far the music heard falls behind the picture, as the live show keeps
// them: the music player on SDL's disk driver, which writes what the device
// plays to a file in real time, and the show clock of the terminal front end
// (ShowSteering) read 60 times a second, following the music heard or, with
// --free, running by itself (as it did before it followed the music).
//
//   clock_follow_measure MUSIC SECONDS [--free]
//
// Prints, once a second, the show time, the music the device has played by
// then (the frames in the file) and the difference: how far the music is
// behind the picture. Run it on a loaded core to see the music fall behind:
//   taskset -c 1 clock_follow_measure music.ogg 20 (beside busy loops on core 1)
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "analysis/auto_level.h"
#include "process/clock.h"
#include "sound/music_player.h"
#include "terminal_show/terminal_platform.h"

int main(int argc, char** argv) {
  using namespace vexmorine;
  if (argc < 3) {
    std::fputs("usage: clock_follow_measure MUSIC SECONDS [--free]\n", stderr);
    return 2;
  }
  const std::string music = argv[1];
  const double seconds = std::atof(argv[2]);
  const bool free_clock = argc > 3 && std::string(argv[3]) == "--free";
  char heard_file[] = "/tmp/vexmorine-heard-XXXXXX";
  const int made = mkstemp(heard_file);
  if (made < 0) return 1;
  close(made);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", heard_file, 1);

  MusicPlayer player;
  std::string reason;
  if (!player.start_music(std::vector<std::string>{music}, reason)) {
    std::fprintf(stderr, "clock_follow_measure: %s\n", reason.c_str());
    return 1;
  }
  ShowSteering steering(default_level_knob, 0);
  const auto start = static_cast<float>(read_clock_milliseconds());
  const auto begin = std::chrono::steady_clock::now();
  int reported = 0;
  for (;;) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (elapsed > seconds) break;
    const std::optional<double> heard = free_clock ? std::nullopt : player.heard_seconds();
    const float show_time = steering.show_time(start, read_clock_milliseconds(), heard);
    if (elapsed >= reported + 1) {
      reported = static_cast<int>(elapsed);
      struct stat status {};
      stat(heard_file, &status);
      const double played = static_cast<double>(status.st_size) / (2 * sizeof(float)) / 44100.0;
      std::printf("%5.1f s  show %7.3f s  music played %7.3f s  music behind the picture %+.3f s\n", elapsed,
                  static_cast<double>(show_time), played, static_cast<double>(show_time) - played);
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(16'667));
  }
  player.stop_music();
  unlink(heard_file);
  return 0;
}
