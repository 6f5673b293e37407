// The session bus on a private dbus-daemon started by each test: whether
// it answers (bus/session_bus_probe.h), and what the show reads of another
// media player's Metadata (bus/media_keys.h), field by field.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "bus/media_keys.h"
#include "bus/session_bus_probe.h"
#include "eventually.h"

namespace vexmorine {
namespace {

// A dbus-daemon of the test's own, its address in DBUS_SESSION_BUS_ADDRESS
// while it lives; ended with the test.
class PrivateBus {
 public:
  PrivateBus() {
    if (std::string_view(DBUS_DAEMON_PROGRAM).empty()) return;
    const std::string command = std::string(DBUS_DAEMON_PROGRAM) + " --session --fork --print-address=1 --print-pid=1";
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
      char address[512] = {}, pid[32] = {};
      if (std::fgets(address, sizeof address, pipe) != nullptr && std::fgets(pid, sizeof pid, pipe) != nullptr) {
        address_ = std::string(address, std::string_view(address).find('\n'));
        pid_ = std::atoi(pid);
      }
      pclose(pipe);
    }
    if (pid_ > 0) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~PrivateBus() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    kill(pid_, SIGCONT);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool available() const { return pid_ > 0; }
  const std::string& address() const { return address_; }
  void freeze() const { kill(pid_, SIGSTOP); }

 private:
  std::string address_;
  int pid_ = -1;
};

TEST(SessionBusProbe, ABusThatAnswersIsAnswered) {
  PrivateBus bus;
  if (!bus.available()) GTEST_SKIP() << "dbus-daemon is not installed";
  EXPECT_EQ(probe_session_bus(session_bus_deadline), SessionBusAnswer::answered);
}

// Stopped (SIGSTOP): it accepts the connection and never answers. The
// probe gives up after its deadline.
TEST(SessionBusProbe, AFrozenBusIsSilent) {
  PrivateBus bus;
  if (!bus.available()) GTEST_SKIP() << "dbus-daemon is not installed";
  bus.freeze();
  EXPECT_EQ(probe_session_bus(std::chrono::milliseconds(200)), SessionBusAnswer::silent);
}

// No bus to reach, and the address that keeps libraries off a silent one:
// nothing to wait on.
TEST(SessionBusProbe, NoBusIsNone) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vexmorine-test-bus", 1);
  EXPECT_EQ(probe_session_bus(session_bus_deadline), SessionBusAnswer::none);
  keep_off_silent_session_bus();
  EXPECT_STREQ(getenv("DBUS_SESSION_BUS_ADDRESS"), silent_session_bus_address);
  EXPECT_EQ(probe_session_bus(session_bus_deadline), SessionBusAnswer::none);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// How another player writes its xesam:artist, and what the show then reads
// from its Metadata (its xesam:title is always a valid string).
struct MetadataCase {
  const char* name;
  char artist_type;  // 's' a string (wrong), 'i' a number (wrong), 'a' a list of strings (right)
  const char* read;
};

void PrintTo(const MetadataCase& metadata_case, std::ostream* out) { *out << metadata_case.name; }

// The other player: PlaybackStatus "Playing" and a Metadata of two fields,
// the artist first.
struct OtherPlayer {
  char artist_type = 'a';

  static int property(sd_bus*, const char*, const char*, const char* name, sd_bus_message* reply, void* userdata,
                      sd_bus_error*) {
    if (std::string_view(name) == "PlaybackStatus") return sd_bus_message_append(reply, "s", "Playing");
    const char type = static_cast<OtherPlayer*>(userdata)->artist_type;
    int result = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (result >= 0) {
      result = type == 's'   ? sd_bus_message_append(reply, "{sv}", "xesam:artist", "s", "A Band")
               : type == 'i' ? sd_bus_message_append(reply, "{sv}", "xesam:artist", "i", 7)
                             : sd_bus_message_append(reply, "{sv}", "xesam:artist", "as", 1, "A Band");
    }
    if (result >= 0) result = sd_bus_message_append(reply, "{sv}", "xesam:title", "s", "A Title");
    return result >= 0 ? sd_bus_message_close_container(reply) : result;
  }
};

const sd_bus_vtable other_player_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", OtherPlayer::property, 0, 0),
    SD_BUS_PROPERTY("Metadata", "a{sv}", OtherPlayer::property, 0, 0),
    SD_BUS_VTABLE_END,
};

class OtherPlayerMetadata : public ::testing::TestWithParam<MetadataCase> {};

// A field of the wrong type is passed over; the others are kept.
TEST_P(OtherPlayerMetadata, ABadFieldLeavesTheOthers) {
  PrivateBus bus;
  if (!bus.available()) GTEST_SKIP() << "dbus-daemon is not installed";
  OtherPlayer player{GetParam().artist_type};
  sd_bus* other = nullptr;
  ASSERT_GE(sd_bus_open_user(&other), 0);
  ASSERT_GE(sd_bus_add_object_vtable(other, nullptr, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player",
                                     other_player_vtable, &player),
            0);
  ASSERT_GE(sd_bus_request_name(other, "org.mpris.MediaPlayer2.otherplayer", 0), 0);
  MediaKeys keys;
  ASSERT_TRUE(keys.start());
  // Each look asks anew; both sides answer what has arrived.
  int looks = 0;
  EXPECT_TRUE(testing::eventually([&] {
    if (looks++ % 10 == 0) keys.look_for_players();
    while (sd_bus_process(other, nullptr) > 0) {
    }
    keys.answer();
    return keys.playing_elsewhere() == GetParam().read;
  })) << keys.playing_elsewhere();
  sd_bus_flush_close_unref(other);
}

INSTANTIATE_TEST_SUITE_P(Fields, OtherPlayerMetadata,
                         ::testing::Values(MetadataCase{"artist_as_a_string", 's', "A Title"},
                                           MetadataCase{"artist_as_a_number", 'i', "A Title"},
                                           MetadataCase{"artist_as_a_list", 'a', "A Band - A Title"}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace vexmorine
