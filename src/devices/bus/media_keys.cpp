/*
 * Offers the program on the session bus through sd-bus as an MPRIS player and watches other
 * players. Bus holds the connection, its slots, a queue of commands and the last state set. The
 * vtables send method calls to command() or ignored() and property reads to constant() or
 * changing(). answer() runs the handlers for messages that have arrived, and next_command() takes
 * the queued commands in order. look_for_players() starts a chain of asynchronous calls:
 * ListNames, then PlaybackStatus of each player, then Metadata of those playing. Every answer in
 * the chain is tagged with its round so that late replies are dropped.
 */
#include "bus/media_keys.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <string_view>

namespace vexmorine {
namespace {

constexpr const char* object_path = "/org/mpris/MediaPlayer2";
constexpr const char* root_interface = "org.mpris.MediaPlayer2";
constexpr const char* player_interface = "org.mpris.MediaPlayer2.Player";
constexpr const char* own_name = "org.mpris.MediaPlayer2.vexmorine";
// The most messages handled at one call: the show's frame never waits on a
// flood of them.
constexpr int messages_per_call = 16;

// `text` with every byte that is not part of valid UTF-8 left out: the bus
// takes nothing else.
std::string valid_utf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte sets the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
    // 11110xxx four, and anything else (a stray continuation byte or 0xF8 and up) is invalid.
    const std::size_t length = lead < 0x80         ? 1
                               : (lead >> 5) == 6  ? 2
                               : (lead >> 4) == 14 ? 3
                               : (lead >> 3) == 30 ? 4
                                                   : 0;
    // A multi-byte lead below 0xC2 is refused, and so is a sequence that runs past the end of the
    // text.
    bool valid = length > 0 && i + length <= text.size() && (length == 1 || lead >= 0xC2);
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // A NUL byte is dropped as well, because the result is passed on as a C string. After a bad
    // lead only one byte is skipped, so the next byte is tried as a new lead. Example: "a\xC3("
    // becomes "a(".
    if (valid && lead != 0) out.append(text.substr(i, length));
    i += valid ? length : 1;
  }
  return out;
}

}  // namespace

// The pointers point into the owning MediaKeys: position to position_ and bus_name to bus_name_,
// both set in start().
struct MediaKeys::Bus {
  sd_bus* bus = nullptr;
  sd_bus_slot* root_slot = nullptr;
  sd_bus_slot* player_slot = nullptr;
  sd_bus_slot* name_slot = nullptr;
  sd_bus_slot* signal_slot = nullptr;
  std::deque<MediaCommand> commands;
  MediaState state;
  const std::int64_t* position = nullptr;
  std::string* bus_name = nullptr;

  // The slots are released before the connection they belong to is closed.
  ~Bus() {
    sd_bus_slot_unref(signal_slot);
    sd_bus_slot_unref(name_slot);
    sd_bus_slot_unref(player_slot);
    sd_bus_slot_unref(root_slot);
    // No flush: a frozen bus would hold the end of the show.
    sd_bus_close_unref(bus);
  }

  // Handles the method calls in both vtables. The member name chooses the command, so the root
  // interface's Quit arrives here as stop.
  static int command(sd_bus_message* message, void* userdata, sd_bus_error*) {
    static_cast<Bus*>(userdata)->take_command(sd_bus_message_get_member(message));
    return handled(message);
  }

  // `dbus-send --dest=... PlayPause` without --type sends a signal to the
  // show rather than a call, and key bindings are often written so: the
  // player's methods sent as signals to the show act as the calls do.
  static int command_signal(sd_bus_message* message, void* userdata, sd_bus_error*) {
    // This filter sees every incoming message. Returning 0 lets messages that are not player
    // signals addressed to our object go on to normal dispatch, and method calls are among those.
    if (!sd_bus_message_is_signal(message, player_interface, nullptr) ||
        sd_bus_message_get_destination(message) == nullptr || sd_bus_message_get_path(message) == nullptr ||
        std::string_view(sd_bus_message_get_path(message)) != object_path) {
      return 0;
    }
    static_cast<Bus*>(userdata)->take_command(sd_bus_message_get_member(message));
    return 1;
  }

  // A member name with no match queues nothing.
  void take_command(std::string_view member) {
    if (member == "PlayPause") commands.push_back(MediaCommand::play_pause);
    if (member == "Play") commands.push_back(MediaCommand::play);
    if (member == "Pause") commands.push_back(MediaCommand::pause);
    if (member == "Stop" || member == "Quit") commands.push_back(MediaCommand::stop);
    if (member == "Next") commands.push_back(MediaCommand::next);
    if (member == "Previous") commands.push_back(MediaCommand::previous);
  }

  // Raise, Seek, SetPosition and OpenUri: taken, and nothing done.
  static int ignored(sd_bus_message* message, void*, sd_bus_error*) { return handled(message); }

  // The empty reply, when one is wanted. A call sent without wanting one
  // gets none (sd_bus_reply_method_return gives 0 then), and must still
  // count as handled: a handler's 0 would send the call on as unknown.
  static int handled(sd_bus_message* message) {
    const int replied = sd_bus_reply_method_return(message, "");
    return replied < 0 ? replied : 1;
  }

  static int constant(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
                      sd_bus_error*) {
    const std::string_view name = property;
    // The empty arrays are appended with a count of 0. Every name not listed gives false, so
    // CanRaise, HasTrackList and CanSeek read as false.
    if (name == "Identity") return sd_bus_message_append(reply, "s", "vexmorine");
    if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") return sd_bus_message_append(reply, "as", 0);
    if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate" || name == "Volume") {
      return sd_bus_message_append(reply, "d", 1.0);
    }
    const bool yes = name == "CanQuit" || name == "CanPlay" || name == "CanPause" || name == "CanControl";
    return sd_bus_message_append(reply, "b", yes ? 1 : 0);
  }

  static int changing(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
                      sd_bus_error*) {
    auto& self = *static_cast<Bus*>(userdata);
    const std::string_view name = property;
    // PlaybackStatus reads the state stored by set_state(), and Position reads position_ through
    // the pointer, so nothing is signalled for it.
    if (name == "PlaybackStatus") return sd_bus_message_append(reply, "s", self.state.playing ? "Playing" : "Paused");
    if (name == "Position") return sd_bus_message_append(reply, "x", *self.position);
    // Both properties take their value from can_go_next.
    if (name == "CanGoNext" || name == "CanGoPrevious") {
      return sd_bus_message_append(reply, "b", self.state.can_go_next ? 1 : 0);
    }
    // Metadata is the only other property in the vtables that uses this handler.
    return self.metadata(reply);
  }

  int metadata(sd_bus_message* reply) const {
    // Each append runs only if every earlier step succeeded, and the container is closed only
    // then; otherwise the first error is returned.
    int result = sd_bus_message_open_container(reply, 'a', "{sv}");
    // For example, track 3 gives the object path /org/vexmorine/track/3.
    const std::string track = "/org/vexmorine/track/" + std::to_string(state.track);
    if (result >= 0) result = sd_bus_message_append(reply, "{sv}", "mpris:trackid", "o", track.c_str());
    if (result >= 0 && !state.title.empty()) {
      result = sd_bus_message_append(reply, "{sv}", "xesam:title", "s", valid_utf8(state.title).c_str());
    }
    if (result >= 0 && !state.artist.empty()) {
      // xesam:artist is a list of strings, sent here with one element.
      result = sd_bus_message_append(reply, "{sv}", "xesam:artist", "as", 1, valid_utf8(state.artist).c_str());
    }
    if (result >= 0 && state.length_microseconds > 0) {
      result = sd_bus_message_append(reply, "{sv}", "mpris:length", "x", state.length_microseconds);
    }
    return result >= 0 ? sd_bus_message_close_container(reply) : result;
  }

  // The name's answer: taken, or else the name of this instance.
  static int name_answered(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto& self = *static_cast<Bus*>(userdata);
    std::uint32_t answer = 0;
    // RequestName answers 1 when we became the primary owner and 4 when we already owned the name;
    // both count as taken.
    if (!sd_bus_message_is_method_error(message, nullptr) && sd_bus_message_read(message, "u", &answer) >= 0 &&
        (answer == 1 || answer == 4)) {
      *self.bus_name = self.asked_name;
      return 0;
    }
    const std::string instance = std::string(own_name) + ".instance" + std::to_string(getpid());
    // The instance name was already refused as well, so the request stops there and bus_name stays
    // empty.
    if (self.asked_name == instance) return 0;
    self.asked_name = instance;
    sd_bus_slot_unref(self.name_slot);
    self.name_slot = nullptr;
    // The first reply's slot is released before the second request, which reuses name_slot and
    // comes back to this handler.
    sd_bus_request_name_async(self.bus, &self.name_slot, instance.c_str(), 0, name_answered, &self);
    return 0;
  }

  // The name last requested. names_answered() also skips it so that the program never asks itself.
  std::string asked_name = own_name;

  // look_for_players: the round of questions under way, and whether a
  // player that plays was found in the one before.
  std::uint64_t round = 0;
  bool found_in_round = false;
  // Set to &MediaKeys::playing_elsewhere_ by look_for_players() before the first question is sent.
  std::string* playing_elsewhere = nullptr;

  struct Question {
    Bus* bus;
    std::uint64_t round;
    std::string name;
  };
  void ask(const std::string& name, const char* property, sd_bus_message_handler_t answered) {
    // The current round is stored with the question, so answers arriving after look_for_players()
    // has started a newer round are dropped.
    auto* question = new Question{this, round, name};
    sd_bus_slot* slot = nullptr;
    if (sd_bus_call_method_async(bus, &slot, name.c_str(), object_path, "org.freedesktop.DBus.Properties", "Get",
                                 answered, question, "ss", player_interface, property) < 0) {
      delete question;
      return;
    }
    // The slot lives until the answer (or the bus's end): then it frees the
    // question. Floating, the bus owns it; our own reference goes.
    sd_bus_slot_set_destroy_callback(slot, [](void* userdata) { delete static_cast<Question*>(userdata); });
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
  }

  static int names_answered(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto& self = *static_cast<Bus*>(userdata);
    // An error reply or an unreadable list leaves this round with no questions.
    if (sd_bus_message_is_method_error(message, nullptr)) return 0;
    char** names = nullptr;
    if (sd_bus_message_read_strv(message, &names) < 0 || names == nullptr) return 0;
    for (char** name = names; *name != nullptr; ++name) {
      const std::string_view text = *name;
      // The prefix is own_name up to and including its last dot, so every MPRIS player name
      // matches it.
      if (text.starts_with(std::string(own_name).substr(0, std::string_view(own_name).rfind('.') + 1)) &&
          text != self.asked_name) {
        self.ask(*name, "PlaybackStatus", status_answered);
      }
      // read_strv hands over the strings and the array, so each one is freed here, whether it
      // matched or not.
      free(*name);
    }
    free(names);
    return 0;
  }

  static int status_answered(sd_bus_message* message, void* userdata, sd_bus_error*) {
    const auto& question = *static_cast<Question*>(userdata);
    const char* status = nullptr;
    // A stale round, an error reply or any status other than Playing ends the chain for that
    // player.
    if (question.round != question.bus->round || sd_bus_message_is_method_error(message, nullptr) ||
        sd_bus_message_read(message, "v", "s", &status) < 0 || std::string_view(status) != "Playing") {
      return 0;
    }
    // The round is marked as found before the metadata arrives, so a player with no title still
    // keeps the last text from being cleared.
    question.bus->found_in_round = true;
    question.bus->ask(question.name, "Metadata", metadata_answered);
    return 0;
  }

  static int metadata_answered(sd_bus_message* message, void* userdata, sd_bus_error*) {
    const auto& question = *static_cast<Question*>(userdata);
    if (question.round != question.bus->round || sd_bus_message_is_method_error(message, nullptr)) return 0;
    std::string title, artist;
    // Get wraps the dictionary in a variant, so that variant is entered first and then the array.
    if (sd_bus_message_enter_container(message, 'v', "a{sv}") < 0 ||
        sd_bus_message_enter_container(message, 'a', "{sv}") < 0) {
      return 0;
    }
    // Field by field: a value of the wrong type is passed over, the others
    // kept.
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
      const char* key = nullptr;
      if (sd_bus_message_read(message, "s", &key) < 0) return 0;
      const std::string_view name = key;
      const bool read = name == "xesam:title"    ? read_text(message, title)
                        : name == "xesam:artist" ? read_first_text(message, artist)
                                                 : false;
      // A field that was not read, whether its key is unknown or its value has the wrong type, is
      // skipped as a whole variant. Any read failure drops the answer before anything is written.
      if ((!read && sd_bus_message_skip(message, "v") < 0) || sd_bus_message_exit_container(message) < 0) return 0;
    }
    // Every answer that has a title overwrites the text, so when several players are playing the
    // last answer wins. Example: artist A and title T give "A - T".
    if (!title.empty()) *question.bus->playing_elsewhere = artist.empty() ? title : artist + " - " + title;
    return 0;
  }

  // A variant holding a string, into `text`; false, the variant left
  // unread, when it holds something else.
  static bool read_text(sd_bus_message* message, std::string& text) {
    const char* value = nullptr;
    // Entering with "s" fails when the variant holds another type, which leaves the message where
    // it was for the caller's skip.
    if (sd_bus_message_enter_container(message, 'v', "s") < 0) return false;
    if (sd_bus_message_read(message, "s", &value) >= 0) text = value;
    return sd_bus_message_exit_container(message) >= 0;
  }

  // A variant holding a list of strings, its first into `text`; false, the
  // variant left unread, when it holds something else.
  static bool read_first_text(sd_bus_message* message, std::string& text) {
    char** values = nullptr;
    if (sd_bus_message_enter_container(message, 'v', "as") < 0) return false;
    if (sd_bus_message_read_strv(message, &values) >= 0 && values != nullptr) {
      // Every string is freed, but only the first is kept, and only when text is still empty.
      for (char** one = values; *one != nullptr; ++one) {
        if (text.empty()) text = *one;
        free(*one);
      }
      free(values);
    }
    return sd_bus_message_exit_container(message) >= 0;
  }
};

namespace {

// The flags below are sd-bus vtable flags. CONST marks a value that never changes; EMITS_CHANGE
// means PropertiesChanged carries the new value.
constexpr std::uint64_t unprivileged = SD_BUS_VTABLE_UNPRIVILEGED;
constexpr std::uint64_t constant_property = SD_BUS_VTABLE_PROPERTY_CONST;
constexpr std::uint64_t changing_property = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

const sd_bus_vtable root_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", MediaKeys::Bus::ignored, unprivileged),
    SD_BUS_METHOD("Quit", "", "", MediaKeys::Bus::command, unprivileged),
    SD_BUS_PROPERTY("CanQuit", "b", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("CanRaise", "b", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("HasTrackList", "b", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("Identity", "s", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_VTABLE_END,
};

// Position has flags of 0: it is read on demand and never sent in PropertiesChanged.
const sd_bus_vtable player_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", MediaKeys::Bus::command, unprivileged),
    SD_BUS_METHOD("Previous", "", "", MediaKeys::Bus::command, unprivileged),
    SD_BUS_METHOD("Pause", "", "", MediaKeys::Bus::command, unprivileged),
    SD_BUS_METHOD("PlayPause", "", "", MediaKeys::Bus::command, unprivileged),
    SD_BUS_METHOD("Stop", "", "", MediaKeys::Bus::command, unprivileged),
    SD_BUS_METHOD("Play", "", "", MediaKeys::Bus::command, unprivileged),
    SD_BUS_METHOD("Seek", "x", "", MediaKeys::Bus::ignored, unprivileged),
    SD_BUS_METHOD("SetPosition", "ox", "", MediaKeys::Bus::ignored, unprivileged),
    SD_BUS_METHOD("OpenUri", "s", "", MediaKeys::Bus::ignored, unprivileged),
    SD_BUS_PROPERTY("PlaybackStatus", "s", MediaKeys::Bus::changing, 0, changing_property),
    SD_BUS_PROPERTY("Rate", "d", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("Metadata", "a{sv}", MediaKeys::Bus::changing, 0, changing_property),
    SD_BUS_PROPERTY("Volume", "d", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("Position", "x", MediaKeys::Bus::changing, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("MaximumRate", "d", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("CanGoNext", "b", MediaKeys::Bus::changing, 0, changing_property),
    SD_BUS_PROPERTY("CanGoPrevious", "b", MediaKeys::Bus::changing, 0, changing_property),
    SD_BUS_PROPERTY("CanPlay", "b", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("CanPause", "b", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("CanSeek", "b", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_PROPERTY("CanControl", "b", MediaKeys::Bus::constant, 0, constant_property),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

// Both are defined here because Bus is complete only in this file, and the unique_ptr<Bus> member
// needs that.
MediaKeys::MediaKeys() = default;
MediaKeys::~MediaKeys() = default;

bool MediaKeys::start() {
  auto bus = std::make_unique<Bus>();
  bus->position = &position_;
  bus->bus_name = &bus_name_;
  // On any failure the unique_ptr frees Bus on return, releasing whatever was opened, and bus_
  // stays null, so the other methods do nothing.
  if (sd_bus_open_user(&bus->bus) < 0) return false;
  // The objects and the filter are added before the name is asked for, so calls that come once the
  // name is held find them.
  if (sd_bus_add_object_vtable(bus->bus, &bus->root_slot, object_path, root_interface, root_vtable, bus.get()) < 0 ||
      sd_bus_add_object_vtable(bus->bus, &bus->player_slot, object_path, player_interface, player_vtable, bus.get()) <
          0 ||
      sd_bus_add_filter(bus->bus, &bus->signal_slot, Bus::command_signal, bus.get()) < 0 ||
      sd_bus_request_name_async(bus->bus, &bus->name_slot, own_name, 0, Bus::name_answered, bus.get()) < 0) {
    return false;
  }
  bus_ = std::move(bus);
  return true;
}

bool MediaKeys::answer() {
  if (!bus_) return false;
  // sd_bus_process gives 0 when nothing is left to do, so the loop stops early on a quiet bus; the
  // loop needs no body.
  for (int handled = 0; handled < messages_per_call && sd_bus_process(bus_->bus, nullptr) > 0; ++handled) {
  }
  return !bus_->commands.empty();
}

bool MediaKeys::next_command(MediaCommand& command) {
  if (!bus_ || bus_->commands.empty()) return false;
  // Commands come out in the order they were queued.
  command = bus_->commands.front();
  bus_->commands.pop_front();
  return true;
}

void MediaKeys::look_for_players() {
  if (!bus_) return;
  Bus& bus = *bus_;
  // Nothing played during the round before: nothing plays elsewhere.
  if (bus.round > 0 && !bus.found_in_round) playing_elsewhere_.clear();
  // A new round number makes every pending answer from earlier rounds stale.
  ++bus.round;
  bus.found_in_round = false;
  bus.playing_elsewhere = &playing_elsewhere_;
  // With no slot given, the call is owned by the bus until it is answered.
  sd_bus_call_method_async(bus.bus, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ListNames", Bus::names_answered, &bus, "");
}

void MediaKeys::seeked(std::int64_t microseconds) {
  // position_ is updated first so that a Position read after the signal matches it.
  position_ = microseconds;
  if (bus_) sd_bus_emit_signal(bus_->bus, object_path, player_interface, "Seeked", "x", microseconds);
}

void MediaKeys::set_state(const MediaState& state) {
  // Nothing is emitted when no field has changed, because the comparison is the defaulted
  // operator==.
  if (!bus_ || state == bus_->state) return;
  bus_->state = state;
  sd_bus_emit_properties_changed(bus_->bus, object_path, player_interface, "PlaybackStatus", "Metadata", "CanGoNext",
                                 "CanGoPrevious", nullptr);
}

}  // namespace vexmorine
