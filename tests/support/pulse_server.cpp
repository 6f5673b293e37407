/*
 * Runs a private pulseaudio daemon as a child process and plays sounds into it with paplay. The
 * constructor makes a temporary directory, builds an environment that points every daemon path
 * into it, spawns the daemon with a null sink and a unix socket there, and polls until the socket
 * accepts or the child ends; pid_ is set only on success, so available() follows it. play() writes
 * the sound to a WAV file in that directory and spawns paplay with client_environment(), keeping
 * one player in player_pid_. The destructor ends the player, then the daemon, then removes the
 * directory.
 */
#include "pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "eventually.h"

// The process environment, read when building the children's envp, since posix_spawn passes a
// child only the envp it is given.
extern char** environ;

// ThreadSanitizer: the PulseAudio client library hands its buffers between
// its threads with its own atomic operations, which the sanitizer cannot see
// in an uninstrumented library, and so reports its copies as races. Those
// reports are about the library's insides: a program linking this file (a
// test of the sound server) leaves them out. Read by the sanitizer at start;
// unused otherwise.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libpulsecommon\n"; }

namespace vexmorine::testing {
namespace {

// Paths set by the build; an empty one is taken as the program being absent, and the constructor
// or play() then fails with a reason.
constexpr const char* pulseaudio_program = PULSEAUDIO_PROGRAM;
constexpr const char* paplay_program = PAPLAY_PROGRAM;

// `mono` as a 16-bit mono WAV file at 44100 Hz.
void write_wav(const std::string& path, const std::vector<float>& mono) {
  std::ofstream out(path, std::ios::binary);
  // Writes the low `bytes` bytes of value least significant first, the byte order WAV uses.
  const auto put = [&out](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  // Two bytes per 16-bit sample; the RIFF size is this plus the 36 header bytes after it, e.g.
  // 44100 samples give 88200 data bytes and a RIFF size of 88236.
  const auto data_bytes = static_cast<std::uint32_t>(2 * mono.size());
  out << "RIFF";
  put(36 + data_bytes, 4);
  out << "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(44100, 4);
  // Byte rate: 44100 frames of 2 bytes each; then the block size of 2 and 16 bits per sample.
  put(2 * 44100, 4);
  put(2, 2);
  put(16, 2);
  out << "data";
  put(data_bytes, 4);
  for (const float sample : mono) {
    // Clamping makes out-of-range samples saturate rather than wrap in int16; e.g. 0.5 gives
    // lround(16383.5) = 16384.
    const auto value = static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    put(static_cast<std::uint16_t>(value), 2);
  }
}

// A successful connect, not just the socket file existing, shows the daemon is listening.
bool socket_accepts(const std::string& path) {
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool accepted = connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(socket_fd);
  return accepted;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether every thread of the process is stopped (state T in its stat, the
// letter after the parenthesised name): a SIGSTOP takes effect only once
// each thread has been scheduled to take it.
bool all_threads_stopped(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
  // A task directory that cannot be read counts as not stopped, so the caller's eventually keeps
  // looking.
  if (error) return false;
  for (const std::filesystem::directory_entry& task : tasks) {
    const std::string stat = read_text((task.path() / "stat").string());
    // Searching from the last ')' skips a process name that itself holds ')' or spaces; the state
    // letter comes after one space.
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] != 'T') return false;
  }
  return true;
}

}  // namespace

PulseServer::PulseServer() {
  if (std::string_view(pulseaudio_program).empty()) {
    failure_ = "pulseaudio is not installed (scripts/setup.sh installs it)";
    return;
  }
  // mkdtemp replaces the XXXXXX in place, making a fresh directory that no other run shares.
  char pattern[] = "/tmp/vexmorine-pulse-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    failure_ = "no temporary directory";
    return;
  }
  directory_ = pattern;
  for (const char* sub : {"/home", "/runtime", "/state"}) std::filesystem::create_directories(directory_ + sub);
  // Clients given this configuration do not autospawn a daemon of their own.
  std::ofstream(directory_ + "/client.conf") << "autospawn = no\n";

  // The machine's variables, but every path the daemon looks at is private.
  std::vector<std::string> variables;
  const std::vector<std::pair<std::string, std::string>> own = {
      {"HOME", directory_ + "/home"},
      {"XDG_RUNTIME_DIR", directory_ + "/runtime"},
      {"XDG_CONFIG_HOME", directory_ + "/home/.config"},
      {"XDG_STATE_HOME", directory_ + "/state"},
      {"PULSE_RUNTIME_PATH", directory_ + "/runtime/pulse"},
      {"PULSE_STATE_PATH", directory_ + "/state"},
      {"PULSE_CLIENTCONFIG", directory_ + "/client.conf"},
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string name(text.substr(0, text.find('=')));
    // The session bus address and PULSE_SERVER are dropped outright; each name in own is dropped
    // here and appended with its private value below, so no name appears twice.
    bool replaced = name == "DBUS_SESSION_BUS_ADDRESS" || name == "PULSE_SERVER";
    for (const auto& [own_name, value] : own) replaced = replaced || own_name == name;
    if (!replaced) variables.emplace_back(text);
  }
  for (const auto& [name, value] : own) variables.push_back(name + "=" + value);

  // No default script and no system-wide mode: just a null sink and a
  // socket that takes any client of this machine.
  const std::vector<std::string> arguments = {
      pulseaudio_program,
      "--daemonize=no",
      "--system=false",
      "--exit-idle-time=-1",
      "--use-pid-file=no",
      "--realtime=no",
      "--high-priority=no",
      "--disable-shm=yes",
      "-n",
      "--log-target=file:" + directory_ + "/log",
      "--load=module-null-sink sink_name=silent",
      "--load=module-native-protocol-unix auth-anonymous=1 socket=" + directory_ + "/socket",
  };
  std::vector<char*> argv;
  // argv and envp point into arguments and variables, which must outlive the posix_spawn call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The daemon's standard streams go to /dev/null so its output stays out of the test's; its log
  // goes to the file in the directory.
  for (int descriptor : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, pulseaudio_program, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    failure_ = std::string("cannot start pulseaudio: ") + std::strerror(spawned);
    return;
  }
  int status = 0;
  bool ended = false;
  // Reaping with WNOHANG sets ended, so a daemon that exits early ends the wait at once instead of
  // after the bound.
  const bool started = eventually([&] {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended || socket_accepts(directory_ + "/socket");
  });
  // If the child still runs it is killed and reaped, and the daemon's log becomes the reason; pid_
  // stays -1.
  if (!started || ended) {
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    failure_ = "pulseaudio did not start:\n" + read_text(directory_ + "/log");
    return;
  }
  pid_ = pid;
}

// The player is ended first, while the daemon still runs; stop() resumes a frozen daemon before
// ending it.
PulseServer::~PulseServer() {
  stop_playing();
  stop();
  if (!directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

void PulseServer::stop() {
  if (pid_ > 0) {
    // SIGCONT first: a stopped daemon would leave SIGTERM pending and never exit.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    int status = 0;
    // A nonzero waitpid (reaped, or an error) ends the wait; after the bound the daemon is killed
    // and reaped.
    if (!eventually([&] { return waitpid(pid_, &status, WNOHANG) != 0; })) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
}

bool PulseServer::play(const std::vector<float>& mono) {
  // Earlier playback is waited for first, so only one paplay runs and tune.wav is not rewritten
  // under it.
  wait_played();
  if (std::string_view(paplay_program).empty()) {
    failure_ = "paplay is not installed (scripts/setup.sh --tests installs pulseaudio-utils)";
    return false;
  }
  const std::string tune = directory_ + "/tune.wav";
  write_wav(tune, mono);
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  for (const auto& [name, value] : client_environment()) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const std::vector<std::string> arguments = {paplay_program, tune};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int descriptor : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // posix_spawn writes player_pid_; it is reset on failure so that wait_played() then does
  // nothing.
  const int spawned = posix_spawn(&player_pid_, paplay_program, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    player_pid_ = -1;
    failure_ = std::string("cannot start paplay: ") + std::strerror(spawned);
    return false;
  }
  return true;
}

void PulseServer::wait_played() {
  if (player_pid_ <= 0) return;
  int status = 0;
  // Blocks until paplay exits and reaps it; the exit status is not examined.
  waitpid(player_pid_, &status, 0);
  player_pid_ = -1;
}

void PulseServer::stop_playing() {
  // SIGTERM asks paplay to end; the wait then reaps it and clears player_pid_.
  if (player_pid_ > 0) kill(player_pid_, SIGTERM);
  wait_played();
}

std::vector<std::pair<std::string, std::string>> PulseServer::client_environment() const {
  return {{"SDL_AUDIODRIVER", "pulseaudio"},
          {"PULSE_SERVER", "unix:" + directory_ + "/socket"},
          {"PULSE_CLIENTCONFIG", directory_ + "/client.conf"}};
}

void PulseServer::use_in_this_process() const {
  // The third argument 1 overwrites any value already set.
  for (const auto& [name, value] : client_environment()) setenv(name.c_str(), value.c_str(), 1);
}

bool PulseServer::freeze() {
  // A successful kill only means the signal was sent; each thread stops when scheduled, so their
  // states are polled.
  if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0) return false;
  return eventually([this] { return all_threads_stopped(pid_); });
}

void PulseServer::thaw() {
  // SIGCONT to a daemon that is not stopped has no effect.
  if (pid_ > 0) kill(pid_, SIGCONT);
}

}  // namespace vexmorine::testing
